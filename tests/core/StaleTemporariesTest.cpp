#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/formats/Bitmap.h"
#include "core/formats/PictureFile.h"
#include "core/formats/StaleTemporaries.h"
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
  makeFile(dir, ".clip_0004.png.Qq1Ww2", hour);  // a killed PNG save: removed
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

// The name a save gives its temporary, with mkstemp's six characters filled in.
QString temporaryFor(const QString& pictureName) {
  QByteArray name = PictureTemporaryTemplate(QFile::encodeName(pictureName));
  name.replace("XXXXXX", "k3Z9qA");
  return QFile::decodeName(name);
}

// Whatever the picture's name, its temporary is one the clean-up recognises, and a valid name
// that lists back as the same bytes (else it could not be removed by its listed name).
TEST(StaleTemporariesTest, EveryPictureTemporaryMatchesThePatternEvenWhenItsNameIsCut) {
  const QString longRoot(250, u'a');
  // Characters of three bytes each: the cut falls inside one unless it steps back.
  const QString longWide = QString(100, QChar(0x6771)) + QStringLiteral("_0001");
  const QString names[] = {
      "clip_0001.bmp",   "clip_0001.jpg",    "clip_0001.jpeg",  "clip_0001.png",   "CLIP_0001.PNG",
      longRoot + ".png", longRoot + ".jpeg", longRoot + ".bmp", longWide + ".png",
  };
  const QRegularExpression pattern = PictureTemporaryPattern();
  for (const QString& name : names) {
    const QString temporary = temporaryFor(name);
    SCOPED_TRACE(temporary.toStdString());
    EXPECT_TRUE(pattern.match(temporary).hasMatch());
    EXPECT_LE(QFile::encodeName(temporary).size(), 255);
    EXPECT_FALSE(temporary.contains(QChar::ReplacementCharacter));
  }
  EXPECT_EQ(temporaryFor("clip_0001.png"), ".clip_0001.png.k3Z9qA") << "a short name stays whole";

  // A user's own files never match.
  const QString others[] = {"clip_0001.png",         ".clip_0001.png",  "clip_0001.png.k3Z9qA",
                            ".clip_0001.txt.k3Z9qA", ".clip.png.k3Z9q", ".clip.png.k3Z9qA.bak",
                            ".png.k3Z9qA",           ".clip.png.k3_9qA"};
  for (const QString& name : others)
    EXPECT_FALSE(pattern.match(name).hasMatch()) << name.toStdString();
}

TEST(StaleTemporariesTest, ALeftoverOfALongPictureNameIsRemovedToo) {
  QTemporaryDir pictures;
  const QDir dir(pictures.path());
  const QString name = QString(240, u'x') + ".png";
  makeFile(dir, temporaryFor(name), 3600);
  Bitmap picture(4, 4, Bitmap::Format::BGR24);
  ASSERT_TRUE(WritePictureFile(picture, dir.filePath(name), PictureFormat::PNG, 90).ok);
  EXPECT_EQ(namesIn(dir), QStringList{name});
}

}  // namespace
