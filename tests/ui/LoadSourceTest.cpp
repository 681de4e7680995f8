// Loading a video file: the open dialog, drop and paste, the indicators, and the report of a
// failed load with its wait on the error panel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMimeData>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "media/scenes.h"
#include "tests/ui/CommandFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/Erreur_unit.h"
#include "ui/widgets/VideoWidget.h"

namespace {

using window::CommandWindowTest;

// Counts the shown dialogs whose text is exactly this one, so a test can tell a warning given once
// from one given twice or never.
int asked(const ScriptedDialogs& dialogs, const QString& text) {
  return int(std::count_if(dialogs.shown.begin(), dialogs.shown.end(),
                           [&](const auto& shown) { return shown.text == text; }));
}

// Ctrl+F opens exactly one open-file dialog, whose scripted answer is the clip; the labels then
// show its path, its duration of 10 seconds and position zero, the file bar takes the video bar's
// place, and the slider appears.
TEST_F(CommandWindowTest, OpeningAClipShowsItsNameDurationBarAndSlider) {
  TGrabForm& w = makeForm();
  dialogs.paths = {TestMedia("frames25.avi")};
  press(&w, Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Kind::OpenFile);

  EXPECT_TRUE(SourceReady);
  EXPECT_EQ(controls::EnCoursLab(w)->text(), TestMedia("frames25.avi"));
  EXPECT_EQ(controls::DureeLab(w)->text(), "0:00:10:00");
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:00");
  EXPECT_TRUE(controls::nav_fileframe1(w)->isVisible());
  EXPECT_FALSE(controls::nav_videframe1(w)->isVisible());
  EXPECT_TRUE(controls::tb(w)->isVisible());
  EXPECT_EQ(controls::EnCoursLab(w)->toolTip(),
            "Current video loaded in Pictorel\nClick to open the parent folder.");
  EXPECT_EQ(controls::Image(w)->toolTip(), "Click to return the video file to this position");
  EXPECT_FALSE(controls::Timer1(w)->isActive());  // loading does not start the refresh
  // The frame held after the load is the clip's first.
  EXPECT_EQ(heldFrameIndex(), 0);
}

TEST_F(CommandWindowTest, WindowShowsWhileTheMediaFrameworkStartsAndALoadWaitsForIt) {
  // As the program starts on a new account: the window first, the graph module seconds later.
  if (!dm) dm = std::make_unique<Tdm>();
  form = std::make_unique<TGrabForm>();
  form->SetPrefsLocations(where);
  form->SetServices(&dialogs, &shell);
  // After ExpectGraphModule the form shows the preparing text instead of the empty source's label,
  // and holds back its start-up check.
  form->ExpectGraphModule();
  form->show();
  EXPECT_EQ(controls::EnCoursLab(*form)->text(), "Preparing the video decoders...");
  EXPECT_FALSE(controls::Erreur_Frame1(*form)->isVisible());  // no start-up check ran yet

  // A command line's list: its load waits, then it goes on to its grab.
  const QString out = path("out");
  // The list's grab writes into out, which the wait below counts files in.
  form->SetPendingCommandList(
      ParseCommandLine({"/S=" + out, "-C", "/F=" + TestMedia("frames25.avi"), "/G"}));
  // FormActivate runs from the event loop, so the list's load starts inside the WaitUntil below,
  // not before it.
  QTimer::singleShot(0, form.get(), [&] { form->FormActivate(); });  // runs the list
  // The framework is ready a moment later, while the load waits (inside its wait, as it is);
  // the program makes its media modules then.
  std::unique_ptr<Tsm> scenes;
  // At 150 ms the load must still be waiting: the current source is still the empty TGrab and no
  // error panel is up; only then are the scene and graph modules handed over, and the waiting load
  // has to go on with them.
  QTimer::singleShot(150, form.get(), [&] {
    EXPECT_EQ(typeid(*form->session().CurrentSource()), typeid(TGrab)) << "loaded without one";
    EXPECT_FALSE(controls::Erreur_Frame1(*form)->isVisible()) << "the load failed";
    // scenes is declared outside the lambda so the module outlives the callback and the form that
    // uses it.
    scenes = std::make_unique<Tsm>(dialogs);
    form->SetSceneModule(scenes.get());
    form->SetGraphModule(dm.get());
  });
  // The grab must have written exactly one file within 10 s, which only happens once the load
  // finished.
  EXPECT_TRUE(WaitUntil([&] { return QDir(out).entryList(QDir::Files).size() == 1; }, 10000))
      << "the list did not go on to its grab";
  EXPECT_NE(dynamic_cast<TgrabFile*>(form->session().CurrentSource()), nullptr);
  EXPECT_EQ(controls::EnCoursLab(*form)->text(), TestMedia("frames25.avi"));
  // The form is destroyed while the scene module it was given still exists.
  form.reset();
}

// No path is scripted here, so the dialog ends without one: the empty source stays and SourceReady
// stays false.
TEST_F(CommandWindowTest, CancellingTheOpenDialogLoadsNothing) {
  TGrabForm& w = makeForm();
  w.OuvrirFichierActionExecute();
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
  EXPECT_FALSE(SourceReady);
}

// After play the action reads Pause; loading a second clip must leave the new source in state 2
// and both the action and the file bar's PlayBtn reading Play.
TEST_F(CommandWindowTest, LoadingWhilePlayingPausesAndThePlayCommandReadsPlay) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  w.TogglePlayActionExecute();
  ASSERT_EQ(w.TogglePlayAction->text(), "Pause");
  load("frames25_silent.avi");
  EXPECT_EQ(w.session().CurrentSource()->GetState(), 2);
  EXPECT_EQ(w.TogglePlayAction->text(), "Play");
  EXPECT_EQ(w.navFile()->findChild<QPushButton*>("PlayBtn")->text(), "Play");
}

// One case of side files: whether a .scn and a .srt with the clip's base name lie in the clip's
// folder.
struct IndicatorCase {
  const char* name;
  bool scnBeside;
  bool srtBeside;
};

// Lets gtest print the case by its name in failure messages.
void PrintTo(const IndicatorCase& c, std::ostream* out) { *out << c.name; }

class IndicatorTest : public CommandWindowTest,
                      public ::testing::WithParamInterface<IndicatorCase> {};

// The clip is copied into a folder of its own so its side files can be made beside it, before the
// form loads it. Clicking the scene label asks the shell to show the .scn file, and clicking the
// name label shows the video; shownFiles is cleared in between so the last check sees only the
// name label's request.
TEST_P(IndicatorTest, IndicatorsShowWhichFilesStandBesideTheVideo) {
  const IndicatorCase& c = GetParam();
  const QString clip = copyClip("frames25_silent.avi", "videos/clip.avi");
  if (c.scnBeside) touch(path("videos/clip.scn"));
  if (c.srtBeside) touch(path("videos/clip.srt"));
  TGrabForm& w = makeForm();
  w.LoadVideoFile(clip);
  EXPECT_EQ(controls::scnLab(w)->isVisible(), c.scnBeside);
  EXPECT_EQ(controls::srtlab(w)->isVisible(), c.srtBeside);

  if (c.scnBeside) {
    QTest::mouseClick(controls::scnLab(w), Qt::LeftButton);
    EXPECT_EQ(shell.shownFiles, QStringList{path("videos/clip.scn")});
  }
  shell.shownFiles.clear();
  QTest::mouseClick(controls::EnCoursLab(w), Qt::LeftButton);
  EXPECT_EQ(shell.shownFiles, QStringList{clip});
}

// The lambda names each instance after its case, so results read as Neither, SceneFile, Subtitles
// and Both.
INSTANTIATE_TEST_SUITE_P(Beside, IndicatorTest,
                         ::testing::Values(IndicatorCase{"Neither", false, false},
                                           IndicatorCase{"SceneFile", true, false},
                                           IndicatorCase{"Subtitles", false, true},
                                           IndicatorCase{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the empty source, a click on the name label asks the shell to show nothing.
TEST_F(CommandWindowTest, ClickOnTheEmptySourcesNameOpensNothing) {
  TGrabForm& w = makeForm();
  QTest::mouseClick(controls::EnCoursLab(w), Qt::LeftButton);
  EXPECT_TRUE(shell.shownFiles.isEmpty());
}

// --- Drop and paste ------------------------------------------------------------------------------

TEST_F(CommandWindowTest, DroppingThreeFilesLoadsTheFirstAndWarnsOnce) {
  TGrabForm& w = makeForm();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(TestMedia("frames25_silent.avi")),
                QUrl::fromLocalFile(TestMedia("frames25.avi")),
                QUrl::fromLocalFile(TestMedia("clip.wmv"))});
  // The point lies inside the window; the same QMimeData serves the enter and the drop, and the
  // enter must be accepted for a drop to count.
  const QPoint inside(300, 200);
  QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  EXPECT_TRUE(drop.isAccepted());

  // The test waits up to 10 s for SourceReady before checking the labels. Only the first of the
  // three URLs is loaded, and the single-file warning comes exactly once, not once per extra file.
  ASSERT_TRUE(WaitUntil([&] { return SourceReady.load(); }, 10000));
  EXPECT_EQ(controls::EnCoursLab(w)->text(), TestMedia("frames25_silent.avi"));
  EXPECT_EQ(asked(dialogs, "Only one file is activated."), 1);
  EXPECT_TRUE(w.acceptDrops());
}

// Data holding only text has no URLs, so the drag is refused at its enter.
TEST_F(CommandWindowTest, DraggingSomethingElseThanFilesIsRefused) {
  TGrabForm& w = makeForm();
  QMimeData data;
  data.setText("just words");
  QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// Ctrl+V with two files loads the first and warns once. dialogs.shown is cleared so the second
// count covers only the next paste, which goes through the action with one file and must load it
// without a warning.
TEST_F(CommandWindowTest, PastingAFileListLoadsTheFirstFile) {
  TGrabForm& w = makeForm();
  shell.clipboardFiles = {TestMedia("frames25_silent.avi"), TestMedia("frames25.avi")};
  press(&w, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(controls::EnCoursLab(w)->text(), TestMedia("frames25_silent.avi"));
  EXPECT_EQ(asked(dialogs, "Only one file is activated."), 1);

  dialogs.shown.clear();
  shell.clipboardFiles = {TestMedia("frames25.avi")};
  w.PasteActionExecute();
  EXPECT_EQ(controls::EnCoursLab(w)->text(), TestMedia("frames25.avi"));
  EXPECT_EQ(asked(dialogs, "Only one file is activated."), 0);
}

// AppEvents1Activate reads the clipboard again and enables PasteBtn only while it holds a file
// list. A paste that finds no list disables the button but keeps PasteAction enabled, and loads
// nothing.
TEST_F(CommandWindowTest, PasteButtonFollowsTheClipboardWhileThePasteCommandStaysEnabled) {
  TGrabForm& w = makeForm();
  shell.clipboardFiles = {TestMedia("frames25.avi")};
  w.AppEvents1Activate();
  EXPECT_TRUE(controls::PasteBtn(w)->isEnabled());
  shell.clipboardFiles.clear();
  w.AppEvents1Activate();
  EXPECT_FALSE(controls::PasteBtn(w)->isEnabled());

  shell.clipboardFiles = {TestMedia("frames25.avi")};
  w.AppEvents1Activate();
  shell.clipboardFiles.clear();
  w.PasteActionExecute();  // finds no file list
  EXPECT_FALSE(controls::PasteBtn(w)->isEnabled());
  EXPECT_TRUE(w.PasteAction->isEnabled());
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
}

// --- Enabled states by source --------------------------------------------------------------------

TEST_F(CommandWindowTest, ControlsFollowTheSourceKind) {
  // The same form is walked through each kind of source in turn, so each check also shows what the
  // previous load left behind.
  TGrabForm& w = makeForm();
  // Empty.
  EXPECT_FALSE(controls::SettingsBtn(w)->isEnabled());
  EXPECT_FALSE(controls::ScnBtn(w)->isEnabled());
  EXPECT_FALSE(controls::tb(w)->isVisible());
  EXPECT_TRUE(controls::nav_videframe1(w)->isVisible());

  // A file with sound, whose frames carry no recording dates.
  load("frames25.avi");
  EXPECT_FALSE(controls::ScnBtn(w)->isEnabled());
  // The mute box is enabled for a file with sound and disabled for the silent one below.
  EXPECT_TRUE(controls::cbMuteVideo(w)->isEnabled());
  EXPECT_TRUE(controls::tb(w)->isVisible());
  EXPECT_TRUE(controls::nav_fileframe1(w)->isVisible());
  EXPECT_FALSE(controls::SettingsBtn(w)->isEnabled());

  // A silent file.
  load("frames25_silent.avi");
  EXPECT_FALSE(controls::cbMuteVideo(w)->isEnabled());

  // A DV file can have its scenes found; emptying the window keeps the button as it is.
  load("dv_type1.avi");
  // Ctrl+X then empties the window: the slider and file bar go, the empty source's text returns
  // with no hint, but the scene button keeps the state the DV file gave it.
  EXPECT_TRUE(controls::ScnBtn(w)->isEnabled());
  press(&w, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
  EXPECT_TRUE(controls::ScnBtn(w)->isEnabled());
  EXPECT_FALSE(controls::tb(w)->isVisible());
  EXPECT_TRUE(controls::nav_videframe1(w)->isVisible());
  EXPECT_EQ(controls::EnCoursLab(w)->text(), "Click on a button to load a video");
  EXPECT_EQ(controls::EnCoursLab(w)->toolTip(), "");
  EXPECT_TRUE(SourceReady);  // emptying does not forget that a source was loaded

  // After emptying, every action of ActionList1 is enabled.
  for (TAction* action : w.ActionList1.Actions()) EXPECT_TRUE(action->isEnabled());
}

// A transport mode code with the enabled state expected of the play, pause and stop commands.
struct TapeCase {
  const char* name;
  int mode;
  bool play, pause, stop;
};

void PrintTo(const TapeCase& c, std::ostream* out) { *out << c.name; }

class TapeModeTest : public CommandWindowTest, public ::testing::WithParamInterface<TapeCase> {};

// ApplyTransportMode sets the three tape actions from the code, and the capture bar's PlayBtn must
// follow the play action.
TEST_P(TapeModeTest, TapeCommandsFollowTheTransportMode) {
  const TapeCase& c = GetParam();
  TGrabForm& w = makeForm();
  w.ApplyTransportMode(c.mode);
  EXPECT_EQ(w.VCRPlayAction->isEnabled(), c.play);
  EXPECT_EQ(w.VCRPauseAction->isEnabled(), c.pause);
  EXPECT_EQ(w.VCRStopAction->isEnabled(), c.stop);
  EXPECT_EQ(w.navCapture()->findChild<QPushButton*>("PlayBtn")->isEnabled(), c.play);
}

// Each named code disables the one command for the state it names; the last code matches none of
// them and leaves all three enabled.
INSTANTIATE_TEST_SUITE_P(Modes, TapeModeTest,
                         ::testing::Values(TapeCase{"Play", 4296, false, true, true},
                                           TapeCase{"Stop", 4297, true, true, false},
                                           TapeCase{"Freeze", 4298, true, false, true},
                                           TapeCase{"Other", 4299, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A failed load -------------------------------------------------------------------------------

struct CloserCase {
  const char* name;
  bool byEscape;
};

void PrintTo(const CloserCase& c, std::ostream* out) { *out << c.name; }

class FailedLoadTest : public CommandWindowTest,
                       public ::testing::WithParamInterface<CloserCase> {};

// whenErrorShown runs its callback while LoadVideoFile waits on the error panel, so its checks see
// the state mid-wait: the panel is up, the failed file source with its missing path is still
// current, and F10 still toggles the options panel, pressed twice to close it again. Closing the
// panel ends the wait; only after it does the window empty to TGrab.
TEST_P(FailedLoadTest, FailureIsReportedAndTheWindowEmptiesOnlyOnceThePanelIsClosed) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  bool checkedDuringWait = false;
  whenErrorShown([&] {
    // The message is up, the failed source still current, the window still answering.
    EXPECT_TRUE(controls::Erreur_Frame1(w)->isVisible());
    EXPECT_NE(dynamic_cast<TgrabFile*>(w.session().CurrentSource()), nullptr);
    EXPECT_EQ(w.session().CurrentSource()->Description, "/v/x.avi");
    press(&w, Qt::Key_F10);
    EXPECT_TRUE(controls::OptionsFrame1(w)->isVisible());
    press(&w, Qt::Key_F10);
    checkedDuringWait = true;
    if (GetParam().byEscape)
      press(&w, Qt::Key_Escape);
    else
      w.errorPanel()->OkBtn->click();
  });
  w.LoadVideoFile("/v/x.avi");

  // Proves the callback ran, so the checks inside it were not skipped.
  EXPECT_TRUE(checkedDuringWait);
  EXPECT_TRUE(w.errorPanel()->Memo2->toPlainText().contains(
      "/v/x.avi cannot be read: No such file or directory."));
  EXPECT_FALSE(controls::Erreur_Frame1(w)->isVisible());
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
  EXPECT_EQ(controls::EnCoursLab(w)->text(), "Click on a button to load a video");
}

INSTANTIATE_TEST_SUITE_P(Closers, FailedLoadTest,
                         ::testing::Values(CloserCase{"OkButton", false},
                                           CloserCase{"Escape", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that exists but is no media fails with the code 3 text, which names the file.
TEST_F(CommandWindowTest, FileThatIsNotMediaFailsWithCode3) {
  TGrabForm& w = makeForm();
  whenErrorShown([&] { w.errorPanel()->OkBtn->click(); });
  w.LoadVideoFile(TestMedia("not_video.avi"));
  EXPECT_TRUE(w.errorPanel()->Memo2->toPlainText().contains("needed to render the file " +
                                                            TestMedia("not_video.avi")));
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
}

// The first argument is put into each code's text; the name holding %s must come out unchanged,
// not read as a format.
TEST(LoadErrorTextTest, EachCodeHasItsMessage) {
  EXPECT_EQ(TGrabForm::LoadErrorText("the file /v/x.avi", 1), "An unknown error occured.");
  EXPECT_EQ(TGrabForm::LoadErrorText("the file /v/x.avi", 2),
            "The filters (or codecs) available on your computer can read the file /v/x.avi but "
            "cannot open it in Pictorel.");
  EXPECT_EQ(TGrabForm::LoadErrorText("the file /v/100%s.avi", 3),
            "The filters (or codecs) needed to render the file /v/100%s.avi have not been found on "
            "your computer. You should look for them on the Internet.");
}

// A load started inside the failure wait succeeds; OK is clicked through a 0 ms timer so it runs
// after that load has returned, back in the wait. The failed load that then ends must not empty
// the window over the newer source.
TEST_F(CommandWindowTest, FileLoadedWhileAFailureIsShownStaysLoaded) {
  TGrabForm& w = makeForm();
  whenErrorShown([&] {
    w.LoadVideoFile(TestMedia("frames25.avi"));
    QTimer::singleShot(0, &w, [&] { w.errorPanel()->OkBtn->click(); });
  });
  w.LoadVideoFile("/v/x.avi");
  ASSERT_NE(dynamic_cast<TgrabFile*>(w.session().CurrentSource()), nullptr);
  EXPECT_EQ(w.session().CurrentSource()->Description, TestMedia("frames25.avi"));
}

// Closing the window inside the wait, with SaveOnQuit on, ends it: LoadVideoFile returns to a
// hidden window whose session has no current source.
TEST_F(CommandWindowTest, ClosingTheWindowDuringTheFailureWaitEndsIt) {
  TGrabForm& w = makeForm();
  Prefs.SaveOnQuit = true;
  whenErrorShown([&] { w.close(); });
  w.LoadVideoFile("/v/x.avi");
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.session().CurrentSource(), nullptr);
}

// The open command's key starts a load that fails; the user dismisses the message with Escape.
// The key that opened the dialog must not open it a second time once the wait is over.
TEST_F(CommandWindowTest, KeyThatStartedAFailedLoadDoesNotRunAgainAfterTheMessage) {
  // The first scripted path is the missing file; if the Ctrl+F key ran again after the wait, a
  // second dialog would open and load the second path, so the count must stay 1 and the window
  // empty.
  TGrabForm& w = makeForm();
  dialogs.paths = {"/v/x.avi", TestMedia("frames25.avi")};
  whenErrorShown([&] { press(&w, Qt::Key_Escape); });
  press(&w, Qt::Key_F, Qt::ControlModifier);
  const auto opened = std::count_if(dialogs.shown.begin(), dialogs.shown.end(), [](const auto& s) {
    return s.kind == ScriptedDialogs::Kind::OpenFile;
  });
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
}

}  // namespace
