// Saving the picture: the overwrite question and its answers, the file's contents and format,
// the running number, and a write that fails.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "core/text/restext.h"
#include "tests/ui/PicturesFixture.h"
#include "tests/ui/WindowControls.h"

namespace {

using pictures::patternFrame;
using pictures::PicturesTest;

// Returns an empty array when the file cannot be opened, so a comparison with "old" then simply
// fails.
QByteArray contents(const QString& file) {
  QFile in(file);
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The picture a saved file decodes to, as 24-bit rows.
Bitmap decoded(const QString& file) {
  // Converted to BGR888 so each line matches a BGR24 Bitmap row; copying width * 3 bytes per line
  // leaves out QImage's scanline padding.
  const QImage image = QImage(file).convertToFormat(QImage::Format_BGR888);
  Bitmap picture(image.width(), image.height(), Bitmap::Format::BGR24);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(picture.MutableRow(y), image.constScanLine(y), size_t(image.width()) * 3);
  return picture;
}

TEST_F(PicturesTest, SavedBmpHoldsThePictureExactlyAndTheNumberMovesOn) {
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(352, 288));
  // The 4:3 ratio turns 352 x 288 into 352 x 264, since 352 * 3 / 4 = 264, which the decoded
  // height checks.
  window.Ratio4x3ActionExecute();
  window.SnapPicture();
  const QString file = window.session().Picture().FileName;
  window.SavePicture();

  EXPECT_TRUE(pictures::samePixels(decoded(file), window.session().Picture().Picture));
  EXPECT_EQ(decoded(file).Height(), 264);
  // Once saved, the tooltip and the green button colour mark the picture as saved, the counter is
  // 0001, and DestLab already shows the next name.
  EXPECT_EQ(controls::labsnapname(window)->toolTip(), "This picture has already been saved");
  EXPECT_EQ(controls::labsnapname(window)->palette().color(QPalette::Button), QColor(192, 220, 192));
  EXPECT_EQ(controls::numEdit(options())->text(), "0001");
  EXPECT_EQ(window.session().PictureCounter(), 1);
  EXPECT_EQ(controls::DestLab(window)->text(), path("Pictures/holiday__0001.bmp"));
  EXPECT_TRUE(dialogs.shown.empty()) << "a new file needs no question";
}

TEST_F(PicturesTest, JpegChosenAfterTheSnapWritesJpegUnderTheBmpName) {
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(160, 120));
  window.SnapPicture();
  ASSERT_TRUE(window.session().Picture().FileName.endsWith(".bmp"));
  window.JpegActionExecute();
  window.SavePicture();

  const QByteArray bytes = contents(window.session().Picture().FileName);
  ASSERT_GE(bytes.size(), 3);
  // Every JPEG file starts with FF D8 FF, the start-of-image marker followed by the next marker.
  EXPECT_EQ(bytes.left(3), QByteArray("\xFF\xD8\xFF", 3)) << "JPEG data";
  // The picture already taken keeps its .bmp name but is written as JPEG; only later names take
  // .jpg.
  EXPECT_TRUE(controls::DestLab(window)->text().endsWith("_0001.jpg")) << "later names take the format";
}

// One answer to the overwrite question and what must follow: the file replaced, the run stopped
// through StopRequested, and confirmation still on.
struct OverwriteCase {
  const char* name;
  DialogButton answer;
  bool written;
  bool aborted;
  bool stillConfirming;
};

void PrintTo(const OverwriteCase& c, std::ostream* out) { *out << c.name; }

class OverwriteTest : public PicturesTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, AnswerDecidesWhetherTheExistingFileIsReplaced) {
  const OverwriteCase& c = GetParam();
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(64, 48));
  window.SnapPicture();
  const QString file = window.session().Picture().FileName;
  {
    // A three-byte "old" file at the picture's name forces the question; the block closes it
    // before the save.
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
  }
  dialogs.answers = {c.answer};
  window.SavePicture();

  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            "The file " + file +
                " exists already .Do you want to overwrite it?\r\n\r\nClick on \"Yes to All\" if "
                "you do no more want to be prompted for confirmation.");
  EXPECT_EQ(dialogs.shown[0].buttons,
            (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::Cancel,
                                       DialogButton::YesToAll}));
  EXPECT_EQ(contents(file) != "old", c.written);
  EXPECT_EQ(StopRequested.load(), c.aborted);
  EXPECT_EQ(Prefs.ConfirmOverwrite, c.stillConfirming);
  EXPECT_EQ(controls::cbConfirm(options())->isChecked(), c.stillConfirming);
  // The counter only moves when a file was actually written.
  EXPECT_EQ(controls::numEdit(options())->text(), c.written ? "0001" : "0000");

  // Saving the same picture again asks again only while confirmation is on.
  dialogs.shown.clear();
  // The second save answers No; after YesToAll confirmation is off, so no question is asked and
  // the file is replaced again.
  dialogs.answers = {DialogButton::No};
  window.SavePicture();
  EXPECT_EQ(dialogs.shown.size(), c.stillConfirming ? 1u : 0u);
}

// Only Cancel stops the run, and only YesToAll turns off confirmation and its checkbox.
INSTANTIATE_TEST_SUITE_P(
    Answers, OverwriteTest,
    ::testing::Values(OverwriteCase{"Yes", DialogButton::Yes, true, false, true},
                      OverwriteCase{"No", DialogButton::No, false, false, true},
                      OverwriteCase{"Cancel", DialogButton::Cancel, false, true, true},
                      OverwriteCase{"YesToAll", DialogButton::YesToAll, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PicturesTest, ExistingFileIsReplacedWithoutAQuestionWhenConfirmationIsOff) {
  TGrabForm& window = makeForm();
  controls::cbConfirm(options())->setChecked(false);
  EXPECT_FALSE(Prefs.ConfirmOverwrite);
  loadFakeFile(patternFrame(64, 48));
  window.SnapPicture();
  QFile existing(window.session().Picture().FileName);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  // An empty file is left at the picture's name, so the save must replace it without asking.
  existing.close();
  window.SavePicture();
  EXPECT_TRUE(dialogs.shown.empty());
  // A BMP's file and info headers take 14 + 40 = 54 bytes, so a larger file holds pixel data.
  EXPECT_GT(QFileInfo(window.session().Picture().FileName).size(), 54);
}

TEST_F(PicturesTest, FailedWriteIsReportedAndLosesNothing) {
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(64, 48));
  window.SnapPicture();
  const Bitmap picture = window.session().Picture().Picture;
  const QString file = window.session().Picture().FileName;
  // With the folder removed, the write fails with the system's "No such file or directory".
  ASSERT_TRUE(QDir(path("Pictures")).removeRecursively());  // the folder is gone

  window.SavePicture();

  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::ErrorBox);
  EXPECT_TRUE(dialogs.shown[0].text.contains(file)) << dialogs.shown[0].text.toStdString();
  EXPECT_TRUE(dialogs.shown[0].text.contains("No such file or directory"))
      << dialogs.shown[0].text.toStdString();
  // A failed write keeps the counter at 0000, marks the picture as unsaved, and keeps both the
  // picture and its display.
  EXPECT_EQ(controls::numEdit(options())->text(), "0000");
  EXPECT_EQ(window.session().PictureCounter(), 0);
  EXPECT_EQ(controls::labsnapname(window)->toolTip(), "This picture has not yet been saved");
  EXPECT_TRUE(pictures::samePixels(window.session().Picture().Picture, picture));
  EXPECT_FALSE(controls::Image(window)->pixmap().isNull());

  // Once the folder is back, the same picture saves under the same name.
  ASSERT_TRUE(QDir().mkpath(path("Pictures")));
  // With the folder back, the same picture is written under the name chosen at the snap.
  window.SavePicture();
  EXPECT_TRUE(pictures::samePixels(decoded(file), picture));
  EXPECT_EQ(controls::numEdit(options())->text(), "0001");
}

TEST_F(PicturesTest, NothingIsSavedBeforeAnySourceOrAnySnap) {
  TGrabForm& window = makeForm();
  window.SavePicture();  // no source ever loaded
  loadFakeFile(patternFrame(64, 48));
  window.SavePicture();  // loaded, but nothing taken yet
  EXPECT_TRUE(dialogs.shown.empty());
  // Neither save did anything: no question or error, no file, no count.
  EXPECT_TRUE(QDir(path("Pictures")).isEmpty());
  EXPECT_EQ(controls::numEdit(options())->text(), "0000");
}

TEST_F(PicturesTest, NumberWrapsAroundToItsDigitCount) {
  TGrabForm& window = makeForm();
  // The number has four digits, so after 9999 it wraps to 0000.
  controls::numEdit(options())->setText("9999");
  loadFakeFile(patternFrame(32, 24));
  window.GrabActionExecute();
  EXPECT_TRUE(QFileInfo::exists(path("Pictures/holiday__9999.bmp")));
  EXPECT_EQ(controls::numEdit(options())->text(), "0000");
  EXPECT_EQ(window.session().PictureCounter(), 0);
}

TEST_F(PicturesTest, TimecodeNamesCarryTheTimecodeOfThePictureTaken) {
  TGrabForm& window = makeForm();
  window.AjouterTimecodeActionExecute();
  // 65 s plus 12 frames gives a file name of 0.01.05.12. The edit is set to 0:00:00:00 so that the
  // name has to come from the picture taken, not from the display.
  dm.graph.position = 65 * UnitsPerSecond + 12 * 400'000;
  loadFakeFile(patternFrame(32, 24));
  controls::CurrentEdit(window)->setText("0:00:00:00");  // a display that has not caught up yet
  window.GrabActionExecute();
  EXPECT_EQ(window.session().Picture().FileName, path("Pictures/holiday__0.01.05.12.bmp"));
  EXPECT_TRUE(QFileInfo::exists(window.session().Picture().FileName));
  EXPECT_EQ(controls::numEdit(options())->text(), "0000") << "the number only moves with numbered names";
}

TEST_F(PicturesTest, CopyPutsThePictureOnTheClipboard) {
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(48, 32));
  window.SnapPicture();
  // The fake shell counts each copy to the clipboard and keeps the last picture copied.
  window.CopierActionExecute();
  EXPECT_EQ(shell.copies, 1);
  EXPECT_TRUE(pictures::samePixels(shell.clipboardPicture, window.session().Picture().Picture));
}

}  // namespace
