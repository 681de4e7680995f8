// The next picture's name as the window shows it: its forms, its colour when the file exists,
// the naming commands, the folder choices and a click on the name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "tests/ui/PicturesFixture.h"
#include "tests/ui/WindowControls.h"

namespace {

using pictures::patternFrame;
using pictures::PicturesTest;

// One row of the next-name table: the video to load (an empty string keeps the window empty),
// whether the root length limit is on, the extension choice, the suffix form, an optional position
// to seek, and the file name expected after the pictures folder.
struct NameCase {
  const char* name;
  QString video;  // empty: the empty window
  bool limit;
  // Only 1 changes anything: it runs the JPEG command. Any other value leaves the default
  // extension, which the cases show to be bmp.
  int extension;
  int suffix;        // 1 numbered, 0 timecode
  QString timecode;  // where the video stands
  QString expected;  // after the pictures folder
};

// Lets gtest print a failing case by its name alone instead of dumping the QString fields.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class NextNameTest : public PicturesTest, public ::testing::WithParamInterface<NameCase> {};

// Each case is set up through the window's own commands and checkboxes. The test then checks that
// the session's next name and the bottom bar text agree.
TEST_P(NextNameTest, BottomBarShowsTheNextName) {
  const NameCase& c = GetParam();
  TGrabForm& window = makeForm();
  // The root comes from this path. For example, "/v/holiday_2007.avi" gives holiday_2007 when the
  // limit is off and holiday_ when it is on.
  if (!c.video.isEmpty()) loadFakeFile(patternFrame(16, 16), c.video);
  controls::cbLimiterLongueur(options())->setChecked(c.limit);
  if (c.extension == 1) window.JpegActionExecute();
  // The timecode command runs only for suffix 0. Otherwise the default running number stays.
  if (c.suffix == 0) window.AjouterTimecodeActionExecute();
  // The name follows where the video stands, not what a field reads.
  if (!c.timecode.isEmpty()) {
    // The case stops here if the seek fails, because the expected timecode name would then mean
    // nothing.
    ASSERT_TRUE(window.session().GoTo(c.timecode));
  }
  // The name is read only after this explicit recompute, once every setting above is in place.
  window.UpdateNextName();
  EXPECT_EQ(window.session().NextName().FileName, path("Pictures/") + c.expected);
  EXPECT_EQ(controls::DestLab(window)->text(), window.session().NextName().FileName);
}

// Traces: "VideoRootCut" joins the cut root holiday_ to _0000, so the underscore appears twice.
// "Timecode" turns 0:01:05:12 into 0.01.05.12. "EmptyWindowTimecode" keeps the root Pictorel and
// the literal {timecode}. "NameWithoutDot" with the limit on leaves an empty root, so the name
// starts with _0000.
INSTANTIATE_TEST_SUITE_P(
    Names, NextNameTest,
    ::testing::Values(
        NameCase{"VideoRootCut", "/v/holiday_2007.avi", true, 0, 1, "", "holiday__0000.bmp"},
        NameCase{"VideoRootWhole", "/v/holiday_2007.avi", false, 0, 1, "", "holiday_2007_0000.bmp"},
        NameCase{"Jpeg", "/v/holiday_2007.avi", false, 1, 1, "", "holiday_2007_0000.jpg"},
        NameCase{"Timecode", "/v/holiday_2007.avi", false, 0, 0, "0:01:05:12",
                 "holiday_2007_0.01.05.12.bmp"},
        NameCase{"EmptyWindowTimecode", "", true, 0, 0, "", "Pictorel_{timecode}.bmp"},
        NameCase{"NameWithoutDot", "/v/clip", true, 0, 1, "", "_0000.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// By default the bar panel uses the button face and the label is dark red (128, 0, 0). While the
// announced file exists, the two colours swap.
TEST_F(PicturesTest, BottomBarTurnsDarkRedWhileTheNextFileExists) {
  TGrabForm& window = makeForm();
  // The application palette's button colour is the face colour that both widgets swap to.
  const QColor face = QApplication::palette().color(QPalette::Button);
  EXPECT_EQ(controls::Panel2(window)->palette().color(QPalette::Window), face);
  EXPECT_EQ(controls::DestLab(window)->palette().color(QPalette::WindowText), QColor(128, 0, 0));

  // Creating an empty file at the announced name is enough for it to count as existing.
  QFile existing(window.session().NextName().FileName);
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  // The window is not told when the file appears outside it, so the name is recomputed by hand.
  window.UpdateNextName();
  EXPECT_EQ(controls::Panel2(window)->palette().color(QPalette::Window), QColor(128, 0, 0));
  EXPECT_EQ(controls::DestLab(window)->palette().color(QPalette::WindowText), face);

  // Editing the number re-derives the name without an explicit update. No file _0001 exists, so
  // the face colour returns.
  controls::numEdit(options())->setText("0001");  // another name: free again
  EXPECT_EQ(controls::Panel2(window)->palette().color(QPalette::Window), face);
}

// The grab starts from 0041 and moves the number to 0042. That file was made beforehand, so the
// newly announced name already exists and the bar turns dark red.
TEST_F(PicturesTest, AfterAWriteTheNumberMovesOnAndTheBarWarnsOfTheNextFile) {
  TGrabForm& window = makeForm();
  controls::numEdit(options())->setText("0041");
  // The root holiday_ is the one the default fake file yields under the fixture's settings, the
  // same root the fixed-root test sees.
  QFile existing(path("Pictures/holiday__0042.bmp"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  loadFakeFile(patternFrame(16, 16));
  window.GrabActionExecute();
  EXPECT_EQ(controls::numEdit(options())->text(), "0042");
  EXPECT_EQ(controls::DestLab(window)->text(), path("Pictures/holiday__0042.bmp"));
  EXPECT_EQ(controls::Panel2(window)->palette().color(QPalette::Window), QColor(128, 0, 0));
}

// The timecode suffix hides the digits field and its label. With no video, the name ends in a
// literal {timecode} placeholder.
TEST_F(PicturesTest, NamingCommandsSwitchTheFormTheChoiceAndTheDigitsField) {
  TGrabForm& window = makeForm();
  window.AjouterTimecodeActionExecute();
  EXPECT_EQ(Prefs.NameSuffixKind, SuffixTimecode);
  EXPECT_TRUE(controls::rbTimecode(options())->isChecked());
  EXPECT_TRUE(controls::DigitsEdit(options())->isHidden());
  EXPECT_TRUE(controls::LabDigits(options())->isHidden());
  EXPECT_TRUE(window.session().NextName().FileName.endsWith("_{timecode}.bmp"));

  controls::rbNumero(options())->click();  // the choice runs the command
  // Clicking the radio button runs the same command the menu runs, so both Prefs and the name
  // follow.
  EXPECT_EQ(Prefs.NameSuffixKind, SuffixRunningNumber);
  EXPECT_FALSE(controls::DigitsEdit(options())->isHidden());
  EXPECT_TRUE(window.session().NextName().FileName.endsWith("_0000.bmp"));

  controls::rbTimecode(options())->click();
  EXPECT_EQ(Prefs.NameSuffixKind, SuffixTimecode);
}

// The typed root is always stored in Prefs.Root. CurrentRoot uses it only while no video name
// applies: in an empty window, or once the use-video-name box is unticked.
TEST_F(PicturesTest, FixedRootAppliesOnlyWhereTheVideoNameDoesNot) {
  TGrabForm& window = makeForm();
  controls::NomRacineEdit(options())->setText("Trip");  // empty window: the fixed root
  EXPECT_EQ(Prefs.Root, "Trip");
  EXPECT_EQ(window.session().CurrentRoot(), "Trip");
  EXPECT_EQ(window.session().NextName().FileName, path("Pictures/Trip_0000.bmp"));

  loadFakeFile(patternFrame(16, 16));
  controls::NomRacineEdit(options())->setText("Other");  // a video file with its name used
  // The typed "Other" is stored, but the video-derived root holiday_ wins while the box stays
  // ticked.
  EXPECT_EQ(window.session().CurrentRoot(), "holiday_");

  // Unticking the box makes the stored "Other" the root at once, with no retyping.
  controls::cbUtiliserNomVideo(options())->setChecked(false);
  EXPECT_EQ(window.session().CurrentRoot(), "Other");
  EXPECT_EQ(window.session().NextName().FileName, path("Pictures/Other_0000.bmp"));
}

// A length of 3 keeps the first three characters of the video root: holiday becomes hol.
TEST_F(PicturesTest, RootLengthFieldCutsTheVideoRoot) {
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(16, 16));
  controls::RacineLengthEdit(options())->setValue(3);
  EXPECT_EQ(Prefs.RootLength, 3);
  EXPECT_EQ(window.session().NextName().FileName, path("Pictures/hol_0000.bmp"));
}

// Only the folder of the save dialog's path is used. It is created and stored with a trailing
// slash. The typed file name is dropped, the counter stays 0007, and the root stays Pictorel
// because no video is loaded.
TEST_F(PicturesTest, FolderCommandTakesTheChosenFolderAndKeepsTheNumber) {
  TGrabForm& window = makeForm();
  controls::numEdit(options())->setText("0007");
  // One scripted path: the first command takes it, and the second finds none left, which the test
  // treats as a cancel.
  dialogs.paths = {path("chosen/deeper/typed name.bmp")};
  window.DossierSaveActionExecute();

  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::SaveFile);
  EXPECT_EQ(dialogs.shown[0].text, "Save the picture");
  EXPECT_EQ(Prefs.PicturesFolder, path("chosen/deeper/"));
  // The folder did not exist before; the command creates the whole chain.
  EXPECT_TRUE(QFileInfo(path("chosen/deeper")).isDir());
  EXPECT_EQ(controls::deDossierSave(options())->text(), path("chosen/deeper/"));
  EXPECT_EQ(controls::numEdit(options())->text(), "0007");
  EXPECT_EQ(window.session().NextName().FileName, path("chosen/deeper/Pictorel_0007.bmp"));

  window.DossierSaveActionExecute();  // cancelled: nothing changes
  EXPECT_EQ(Prefs.PicturesFolder, path("chosen/deeper/"));
}

// The folder browser returns a path without a trailing slash, and one is appended when stored:
// browsed/new becomes browsed/new/. The counter is left at its default, 0000.
TEST_F(PicturesTest, FolderBrowserOfTheOptionsSetsTheFolderAndTheName) {
  TGrabForm& window = makeForm();
  dialogs.paths = {path("browsed/new")};
  controls::deDossierSaveButton(options())->click();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::Folder);
  EXPECT_EQ(dialogs.shown[0].text, "Choose the folder where the pictures will be saved:");
  EXPECT_EQ(Prefs.PicturesFolder, path("browsed/new/"));
  EXPECT_TRUE(QFileInfo(path("browsed/new")).isDir());
  EXPECT_EQ(controls::deDossierSave(options())->text(), path("browsed/new/"));
  EXPECT_EQ(window.session().NextName().FileName, path("browsed/new/Pictorel_0000.bmp"));
}

// One click target: whether the next file and its folder exist, and whether the click should show
// the file or open the folder.
struct DestLabCase {
  const char* name;
  bool fileExists;
  bool folderExists;
  bool showsFile;
  bool opensFolder;
};

void PrintTo(const DestLabCase& c, std::ostream* out) { *out << c.name; }

class DestLabClickTest : public PicturesTest, public ::testing::WithParamInterface<DestLabCase> {};

// The click shows the file when it exists, otherwise opens the folder when it exists, otherwise
// does nothing. The shell fixture records each request.
TEST_P(DestLabClickTest, ClickShowsTheFileOrOpensItsFolder) {
  const DestLabCase& c = GetParam();
  TGrabForm& window = makeForm();
  if (c.fileExists) {
    QFile existing(window.session().NextName().FileName);
    // The QFile closes as the block ends, leaving an empty file on disk.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  }
  if (!c.folderExists) {
    ASSERT_TRUE(QDir(path("Pictures")).removeRecursively());
  }
  // Recomputing after the disk changes lets the label's state reflect them before the click.
  window.UpdateNextName();
  QTest::mouseClick(controls::DestLab(window), Qt::LeftButton);
  // At most one request of each kind is allowed, and only the kind the case names.
  EXPECT_EQ(shell.shownFiles, c.showsFile ? QStringList{window.session().NextName().FileName} : QStringList{});
  EXPECT_EQ(shell.openedFolders, c.opensFolder ? QStringList{path("Pictures/")} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Targets, DestLabClickTest,
                         ::testing::Values(DestLabCase{"FileThere", true, true, true, false},
                                           DestLabCase{"FolderOnly", false, true, false, true},
                                           DestLabCase{"Nothing", false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
