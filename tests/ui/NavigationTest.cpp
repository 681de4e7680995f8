// Position display and navigation on a generated clip whose frames carry their own index: steps,
// the timecode edit, the slider, the scene callback, the bars, the sound and full screen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <thread>

#include "tests/ui/CommandFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/nav/nav_capture.h"
#include "ui/nav/nav_file.h"
#include "ui/widgets/NeedleGauge.h"

namespace {

using window::CommandWindowTest;

// Ctrl+Right updates the edit, the slider and the name synchronously, before the decoded frame
// arrives, and leaves the refresh timer off.
TEST_F(CommandWindowTest, CtrlRightStepsOneFrameAndTheDisplayFollowsAtOnce) {
  TGrabForm& w = makeForm();
  // Timecode naming makes the bar's name show the position after the step.
  w.AjouterTimecodeActionExecute();  // names follow the timecode
  load("frames25.avi");
  ASSERT_EQ(heldFrameIndex(), 0);

  press(&w, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_FALSE(controls::Timer1(w)->isActive());
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:01");
  // The clip has 250 frames (10 s at 25 fps). A slider range of 1,000,000 gives 4000 per frame,
  // and the same scale puts 500'000 at 5 s and 200'000 at 2 s further down.
  EXPECT_EQ(controls::tb(w)->value(), 4000);  // one frame of ten seconds
  EXPECT_TRUE(controls::DestLab(w)->text().endsWith("frames25_0.00.00.01.bmp"))
      << controls::DestLab(w)->text().toStdString();
  // The held frame lags the texts, so it is awaited rather than checked at once.
  EXPECT_TRUE(waitForHeldFrame(1));

  press(&w, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:00");
  EXPECT_TRUE(waitForHeldFrame(0));
}

// Keys pressed faster than the frames come, on long-GOP video where a step back decodes from a
// key frame: the commands run one after another in the order pressed, and the grab pressed last
// takes the frame the moves lead to, not one they passed on their way.
TEST_F(CommandWindowTest, QuickKeysRunInTheOrderPressedAndTheLastGrabTakesWhereTheyLead) {
  TGrabForm& w = makeForm();
  load("frames25.mp4");
  ASSERT_EQ(heldFrameIndex(), 0);
  // The name announced before any key is where the grab will write, so it is captured now.
  const QString announced = controls::DestLab(w)->text();
  // Keys typed ahead: each press posted reaches the window as one from the system does, its
  // shortcut override first (a command run there may see the next keys meanwhile), then the press.
  // Each with its own time stamp, as the system gives them.
  ulong stamp = 1000;
  // Posting rather than sending queues the events. They run only as the loop processes them, as
  // real type-ahead does. Time stamps are 5 apart.
  const auto typeAhead = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, int times) {
    for (int i = 0; i < times; ++i) {
      auto* press = new QKeyEvent(QEvent::KeyPress, key, modifiers);
      press->setTimestamp(stamp += 5);
      // postEvent takes ownership of each event, which is why they are allocated and never deleted
      // here.
      QCoreApplication::postEvent(&w, press);
    }
  };
  // Trace: 12 steps forward reach frame 12, 2 back reach 10, F12 grabs at 10, and 3 more forward
  // end at 13.
  typeAhead(Qt::Key_Right, Qt::ControlModifier, 12);
  typeAhead(Qt::Key_Left, Qt::ControlModifier, 2);
  typeAhead(Qt::Key_F12, Qt::NoModifier, 1);
  typeAhead(Qt::Key_Right, Qt::ControlModifier, 3);

  // The grab's file appearing at the announced name marks that the grab ran; the test allows it up
  // to 15 seconds.
  ASSERT_TRUE(WaitUntil([&] { return QFileInfo(announced).isFile(); }, 15000));
  // The index is read back from the written picture's pixels, so it proves which frame was taken,
  // not only what the texts claim.
  EXPECT_EQ(ReadFrameIndex(w.session().Picture().Picture), 10);
  EXPECT_EQ(controls::SnapLab(w)->text(), "0:00:00:10");
  // Where the moves typed after the grab lead, and no further: no key runs twice.
  EXPECT_TRUE(waitForHeldFrame(13)) << heldFrameIndex();
  // The extra half second would reveal any key that ran twice and moved past 13.
  QTest::qWait(500);
  EXPECT_EQ(heldFrameIndex(), 13);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:13");
}

struct StepCase {
  const char* name;
  Qt::Key key;
  // Each expected timecode is reached from frame 125, which is 5 s × 25.
  const char* expected;  // the timecode after the step, from 0:00:05:00
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class StepTest : public CommandWindowTest, public ::testing::WithParamInterface<StepCase> {};

// The start position is reached through the edit and Return, and its frame is awaited before the
// step key is pressed.
TEST_P(StepTest, EachNavigationKeyMovesByItsStep) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  controls::CurrentEdit(w)->setText("0:00:05:00");
  w.CurrentEditKeyPress(Qt::Key_Return);
  ASSERT_TRUE(waitForHeldFrame(125));
  press(&w, GetParam().key, Qt::ControlModifier);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), GetParam().expected);
}

// The last frame is 0:00:09:24, frame 249. The minute steps clamp: 5 s minus 60 stops at the
// start, and 5 s plus 60 stops at the last frame.
INSTANTIATE_TEST_SUITE_P(
    Keys, StepTest,
    ::testing::Values(StepCase{"Home", Qt::Key_Home, "0:00:00:00"},
                      StepCase{"End", Qt::Key_End, "0:00:09:24"},
                      StepCase{"SecondBack", Qt::Key_Up, "0:00:04:00"},
                      StepCase{"SecondForward", Qt::Key_Down, "0:00:06:00"},
                      StepCase{"MinuteBackStopsAtTheStart", Qt::Key_PageUp, "0:00:00:00"},
                      StepCase{"MinuteForwardStopsAtTheEnd", Qt::Key_PageDown, "0:00:09:24"}),
    [](const auto& info) { return std::string(info.param.name); });

// Entering the edit stops the timer. Return seeks to exactly the typed frame, 6 × 25 + 13 = 163,
// and the timer stays off.
TEST_F(CommandWindowTest, TypedTimecodeAndReturnShowsExactlyThatFrame) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  controls::Timer1(w)->start();
  controls::CurrentEdit(w)->setFocus();
  // The focus event is delivered directly, so the edit's handler has run before the next check.
  QFocusEvent enter(QEvent::FocusIn, Qt::MouseFocusReason);
  QApplication::sendEvent(controls::CurrentEdit(w), &enter);
  EXPECT_FALSE(controls::Timer1(w)->isActive());  // entering the edit holds the display

  controls::CurrentEdit(w)->selectAll();
  QTest::keyClicks(controls::CurrentEdit(w), "0:00:06:13");
  press(controls::CurrentEdit(w), Qt::Key_Return);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:06:13");
  EXPECT_TRUE(waitForHeldFrame(6 * 25 + 13));
  EXPECT_FALSE(controls::Timer1(w)->isActive());

  // Leaving the edit goes there again; the display then stays still.
  w.ReculeHomeActionExecute();
  ASSERT_TRUE(waitForHeldFrame(0));
  controls::CurrentEdit(w)->setText("0:00:02:05");
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(controls::CurrentEdit(w), &leave);
  // Leaving the edit seeks to 0:00:02:05, which is 2 × 25 + 5 = 55.
  EXPECT_TRUE(waitForHeldFrame(55));
  EXPECT_FALSE(controls::Timer1(w)->isActive());
}

// The unreadable "xx" counts as 0, so frame 7 is shown and the edit is rewritten in its normal
// form.
TEST_F(CommandWindowTest, UnreadableTimecodeCountsItsNonNumbersAsZero) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  controls::CurrentEdit(w)->setText("0:00:xx:07");
  w.CurrentEditKeyPress(Qt::Key_Return);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:07");
  EXPECT_TRUE(waitForHeldFrame(7));
}

// Pressing the slider stops the timer. Releasing it restarts the timer and seeks to the value:
// 500'000 of 1,000,000 is 5 s, frame 125.
TEST_F(CommandWindowTest, ReleasingTheSliderSeeksWhereItStandsAndKeyboardMovesDoNot) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  controls::Timer1(w)->start();
  QTest::mousePress(controls::tb(w), Qt::LeftButton, {}, QPoint(5, 20));
  EXPECT_FALSE(controls::Timer1(w)->isActive());
  controls::tb(w)->setValue(500'000);
  QTest::mouseRelease(controls::tb(w), Qt::LeftButton, {}, QPoint(5, 20));
  EXPECT_TRUE(controls::Timer1(w)->isActive());
  EXPECT_TRUE(waitForHeldFrame(125));
  controls::Timer1(w)->stop();
  // With the timer stopped, the refresh is run once by hand so the edit's text is checked
  // deterministically.
  w.Timer1Timer();
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:05:00");

  // Keys move the slider but the video stays.
  controls::tb(w)->setFocus();
  // The keyboard changes the slider's value, but with no mouse release no seek follows, and the
  // held frame stays 125.
  press(controls::tb(w), Qt::Key_PageUp);
  EXPECT_NE(controls::tb(w)->value(), 500'000);
  QTest::qWait(100);
  EXPECT_EQ(heldFrameIndex(), 125);
}

// SeekFromScene is called from a plain thread, and join makes sure the call has returned before
// waiting. 200'000 maps to 2 s, frame 50, and the window restarts its timer.
TEST_F(CommandWindowTest, SceneProgressFromAnotherThreadMovesTheVideoOnTheWindowsThread) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  std::thread scanner([&] { w.SeekFromScene(200'000); });  // a fifth of ten seconds
  scanner.join();
  EXPECT_TRUE(waitForHeldFrame(50));
  EXPECT_TRUE(controls::Timer1(w)->isActive());
}

TEST_F(CommandWindowTest, PlayRunsTheRefreshAndPauseKeepsItRunning) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  press(&w, Qt::Key_Space);
  EXPECT_TRUE(controls::Timer1(w)->isActive());
  // The edit's text is compared as a string against "0:00:00:10" until play passes that point.
  ASSERT_TRUE(WaitUntil([&] { return controls::CurrentEdit(w)->text() > "0:00:00:10"; }, 5000));
  press(&w, Qt::Key_Space);
  EXPECT_EQ(w.session().CurrentSource()->GetState(), 2);
  EXPECT_TRUE(controls::Timer1(w)->isActive());  // pausing does not stop it
  // Ctrl+X empties the source, which does stop the timer.
  press(&w, Qt::Key_X, Qt::ControlModifier);
  EXPECT_FALSE(controls::Timer1(w)->isActive());  // emptying does
}

// With no file, the step keys and F9 leave both the position and duration texts empty.
TEST_F(CommandWindowTest, NavigationOnTheEmptySourceShowsEmptyTexts) {
  TGrabForm& w = makeForm();
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_End, Qt::Key_Home, Qt::Key_Down})
    press(&w, key, Qt::ControlModifier);
  press(&w, Qt::Key_F9);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "");
  EXPECT_EQ(controls::DureeLab(w)->text(), "");
}

// --- Bars ----------------------------------------------------------------------------------------

TEST_F(CommandWindowTest, FileBarButtonsCarryTheirHintsAndFollowThePlayCommand) {
  // Hints, captions and exact geometry of the file bar are pinned. The one-frame-back button has
  // no caption.
  TGrabForm& w = makeForm();
  Tnav_fileframe* bar = w.navFile();
  EXPECT_EQ(bar->ReculeTrackBtn->toolTip(), "Previous scene.");
  EXPECT_EQ(bar->ReculeHighBtn->toolTip(), "backwards of a minute.");
  EXPECT_EQ(bar->AvanceLowBtn->toolTip(), "advance of a frame.");
  EXPECT_EQ(bar->AvanceTrackBtn->toolTip(), "Next scene.");
  EXPECT_EQ(bar->ReculeLowBtn->text(), "");
  EXPECT_EQ(bar->PlayBtn->text(), "Play");
  EXPECT_EQ(bar->PlayBtn->toolTip(), "Play the video.");
  EXPECT_EQ(bar->PlayBtn->geometry(), QRect(180, 3, 72, 26));
  EXPECT_EQ(bar->AvanceHighBtn->geometry(), QRect(350, 5, 23, 22));

  // Play alternates the button's caption and hint between Play and Pause.
  load("frames25.avi");
  bar->PlayBtn->click();
  EXPECT_EQ(bar->PlayBtn->text(), "Pause");
  EXPECT_EQ(bar->PlayBtn->toolTip(), "Pause");
  bar->PlayBtn->click();
  EXPECT_EQ(bar->PlayBtn->text(), "Play");

  // Its forward-one-frame button runs the step itself, whatever the command's state; the others
  // follow their command.
  w.ReculeHomeActionExecute();
  ASSERT_TRUE(waitForHeldFrame(0));
  // With both actions disabled, the forward button stays enabled because it is not tied to its
  // action, while the back button follows its action.
  w.AvanceLowAction->setEnabled(false);
  w.ReculeLowAction->setEnabled(false);
  EXPECT_TRUE(bar->AvanceLowBtn->isEnabled());
  EXPECT_FALSE(bar->ReculeLowBtn->isEnabled());
  bar->AvanceLowBtn->click();
  EXPECT_TRUE(waitForHeldFrame(1));
}

TEST_F(CommandWindowTest, CaptureBarKeepsItsShortCaptionsOverTheTapeCommands) {
  TGrabForm& w = makeForm();
  // The capture bar keeps its own short captions and its Times New Roman font.
  Tnav_captureframe* bar = w.navCapture();
  EXPECT_EQ(bar->PlayBtn->text(), "Play");
  EXPECT_EQ(bar->PauseBtn->text(), "Pause");
  EXPECT_EQ(bar->StopBtn->text(), "Stop");
  EXPECT_EQ(bar->StopBtn->toolTip(), "Stop the camcorder.");
  EXPECT_EQ(bar->ReculemediumBtn->toolTip(), "fast rewind.");
  EXPECT_EQ(bar->PlayBtn->font().family(), "Times New Roman");
  int stops = 0;
  // The handler is replaced by a counter, so a click can be checked to run VCRStopAction exactly
  // once without a camcorder.
  w.VCRStopAction->OnExecute = [&] { ++stops; };
  bar->StopBtn->click();
  EXPECT_EQ(stops, 1);
}

// --- Sound ---------------------------------------------------------------------------------------

struct VolumeCase {
  // The volume is 0..100 in Prefs, moved by 10 per command. The source is given 100 times that
  // value, or 0 while muted.
  const char* name;
  int start;
  bool increase;
  bool muted;
  int expectedPrefs;
  int expectedSource;  // what the source was given, 0..10000
};

void PrintTo(const VolumeCase& c, std::ostream* out) { *out << c.name; }

class VolumeTest : public CommandWindowTest, public ::testing::WithParamInterface<VolumeCase> {};

// Traces: 40 up gives 50 and 5000. At 100, up stays at 100. Muted at 40, up stores 50 but the
// source gets 0.
TEST_P(VolumeTest, VolumeStaysWithinItsBoundsAndMuteKeepsTheSourceSilent) {
  const VolumeCase& c = GetParam();
  TGrabForm& w = makeForm();
  load("frames25.avi");
  // Prefs are set directly rather than through a control, so the command reads them at run time.
  Prefs.SoundVolume = c.start;
  Prefs.MuteSound = c.muted;
  if (c.increase)
    w.incVolumeActionExecute();
  else
    w.decVolumeActionExecute();
  EXPECT_EQ(Prefs.SoundVolume, c.expectedPrefs);
  // The gauge mirrors the Prefs value, not what the source was given.
  EXPECT_EQ(controls::GaugeVolume(w)->Progress(), c.expectedPrefs);
  EXPECT_EQ(w.session().CurrentSource()->Volume, c.expectedSource);
  EXPECT_EQ(w.session().CurrentSource()->GetVolume(), c.expectedSource);
}

INSTANTIATE_TEST_SUITE_P(Bounds, VolumeTest,
                         ::testing::Values(VolumeCase{"UpAtTheTop", 100, true, false, 100, 10000},
                                           VolumeCase{"DownAtTheBottom", 0, false, false, 0, 0},
                                           VolumeCase{"Up", 40, true, false, 50, 5000},
                                           VolumeCase{"Down", 40, false, false, 30, 3000},
                                           VolumeCase{"UpWhileMuted", 40, true, true, 50, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+M and the checkbox share one state. Unmuting restores the source to 70 × 100 = 7000.
TEST_F(CommandWindowTest, MuteCommandAndBoxStayTogether) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  Prefs.SoundVolume = 70;
  press(&w, Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(Prefs.MuteSound);
  EXPECT_TRUE(controls::cbMuteVideo(w)->isChecked());
  EXPECT_EQ(w.session().CurrentSource()->Volume, 0);
  controls::cbMuteVideo(w)->click();
  EXPECT_FALSE(Prefs.MuteSound);
  EXPECT_EQ(w.session().CurrentSource()->Volume, 7000);
}

// --- Full screen ---------------------------------------------------------------------------------

TEST_F(CommandWindowTest, FullScreenCommandSwitchesBackAndForthAndRestoresThePlace) {
  // The video window's geometry is saved first, so that leaving full screen can be checked to
  // return it unchanged.
  TGrabForm& w = makeForm();
  const QRect place = controls::VideoWindow1(w)->geometry();
  // Full screen makes the video window full screen and stay on top, and renames the action.
  controls::FullscreenBtn(w)->click();
  EXPECT_TRUE(controls::VideoWindow1(w)->isFullScreen());
  EXPECT_EQ(w.FullscreenAction->text(), "Quit fullscreen");
  EXPECT_TRUE(controls::VideoWindow1(w)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Keys given in full screen reach the commands.
  press(controls::VideoWindow1(w), Qt::Key_Return, Qt::AltModifier);
  EXPECT_FALSE(w.IsFullscreen());
  EXPECT_EQ(w.FullscreenAction->text(), "Fullscreen");
  EXPECT_EQ(controls::VideoWindow1(w)->geometry(), place);
  EXPECT_TRUE(controls::VideoWindow1(w)->isVisible());
}

}  // namespace
