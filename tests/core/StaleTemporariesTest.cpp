#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/formats/Bitmap.h"
#include "core/formats/PictureFile.h"
#include "core/settings/IniFile.h"

namespace {

void makeFile(const QDir& dir, const QString& name, qint64 ageSeconds) {
  QFile file(dir.filePath(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("partial");
  file.close();
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                               QFileDevice::FileModificationTime));
}

QStringList namesIn(const QDir& dir) {
  return dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A save killed before its rename leaves its temporary; the next save into that folder removes
// such leftovers of ours once they are old, and nothing else.
TEST(StaleTemporariesTest, ASaveRemovesOldLeftoversOfOurSavesAndNothingElse) {
  const qint64 hour = 3600;
  QTemporaryDir pictures;
  const QDir dir(pictures.path());
  makeFile(dir, ".clip_0001.jpg.Ab12Cd", hour);  // a killed picture save: removed
  makeFile(dir, ".clip_0002.bmp.Zz9yX8", 10);    // a save that may be running: kept
  makeFile(dir, ".notes.txt.abcdef", hour);      // not a picture's temporary: kept
  makeFile(dir, "clip_0000.jpg", hour);          // a picture: kept
  Bitmap picture(8, 8, Bitmap::Format::BGR24);
  ASSERT_TRUE(WritePictureFile(picture, dir.filePath("clip_0003.bmp"), PictureFormat::BMP, 90).ok);
  EXPECT_EQ(namesIn(dir), (QStringList{".clip_0002.bmp.Zz9yX8", ".notes.txt.abcdef",
                                       "clip_0000.jpg", "clip_0003.bmp"}));

  QTemporaryDir settings;
  const QDir conf(settings.path());
  makeFile(conf, "Pictorel.conf.Qw3rTy", hour);  // a killed settings save: removed
  makeFile(conf, "Other.conf.Qw3rTy", hour);     // someone else's: kept
  IniFile ini;
  ini.setValue("S", "k", "v");
  ASSERT_TRUE(ini.save(conf.filePath("Pictorel.conf")));
  EXPECT_EQ(namesIn(conf), (QStringList{"Other.conf.Qw3rTy", "Pictorel.conf"}));
}

}  // namespace
