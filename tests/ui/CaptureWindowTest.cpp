// The capture menu and the capture loader with the simulated devices: the live camera, the
// camcorder and its tape commands, a device pulled out, and the intervalometer's live run.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>

#include "tests/ui/CaptureFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/intervallo.h"

namespace automation {
namespace {

class CaptureWindowTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    catalog = makeCatalog(true);
  }

  TGrabForm& makeCaptureForm() {
    makeForm();
    form->SetCaptureDevices(catalog.get());
    return *form;
  }

  QStringList menuTexts() const {
    QStringList texts;
    for (QAction* item : controls::CaptureMenu(*form)->actions()) texts << item->text();
    return texts;
  }

  SimulatedTape& tape() { return catalog->Simulated()->Tape(); }
  // The deck takes commands and answers from its own thread: wait until it has caught up.
  void settle() { ASSERT_TRUE(catalog->Simulated()->SettleCamcorder()); }

  int shownIndex() const { return ReadFrameIndex(controls::VideoWindow1(*form)->CurrentFrame()); }
};

TEST_F(CaptureWindowTest, MenuEmptiesTheWindowAndListsTheDevices) {
  makeCaptureForm();
  load("frames25.avi");
  form->CaptureMenuPopup();
  EXPECT_EQ(form->session().CurrentSource()->Kind(), SourceKind::Empty);
  EXPECT_EQ(menuTexts(), QStringList({"Simulated camera", "Simulated DV camcorder"}));

  // Nothing to offer: one item that does nothing.
  auto none = makeCatalog(false);
  form->SetCaptureDevices(none.get());
  form->CaptureMenuPopup();
  EXPECT_EQ(menuTexts(), QStringList({"[No video source available]"}));
  EXPECT_FALSE(controls::CaptureMenu(*form)->actions().first()->isEnabled());

  // One device: loaded at once, the menu left empty.
  form->SetCaptureDevices(catalog.get());
  catalog->Simulated()->Unplug(SimulatedDeviceSet::CamcorderName);
  form->CaptureMenuPopup();
  EXPECT_TRUE(menuTexts().isEmpty());
  ASSERT_TRUE(WaitUntil([&] { return capture() != nullptr; }, 10000));
  EXPECT_EQ(form->session().CurrentSource()->Description, "Simulated camera");
}

TEST_F(CaptureWindowTest, CameraIsALiveStreamWithTheDateAndNothingToStep) {
  makeCaptureForm();
  loadDevice(SimulatedDeviceSet::CameraName);
  EXPECT_TRUE(SourceReady);
  EXPECT_EQ(controls::EnCoursLab(*form)->text(), "Simulated camera");
  EXPECT_EQ(controls::DureeLab(*form)->text(), "Live video stream");
  EXPECT_TRUE(controls::Timer1(*form)->isActive());
  EXPECT_TRUE(controls::tb(*form)->isHidden());
  EXPECT_FALSE(controls::nav_videframe1(*form)->isHidden());
  EXPECT_TRUE(controls::nav_captureframe1(*form)->isHidden());
  EXPECT_TRUE(controls::SettingsBtn(*form)->isEnabled());
  EXPECT_EQ(form->session().CurrentSource()->GetState(), 0);
  EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d{4} - \d\d:\d\d:\d\d$)")
                  .match(controls::CurrentEdit(*form)->text())
                  .hasMatch())
      << controls::CurrentEdit(*form)->text().toStdString();

  // Steps and tape commands find no tape: the stream goes on.
  for (TAction* command : {form->AvanceLowAction, form->AvancehighAction, form->ReculeLowAction,
                           form->VCRPlayAction, form->VCRStopAction})
    command->Execute();
  EXPECT_EQ(capture()->GetState(), 0);

  ASSERT_TRUE(WaitUntil([&] { return shownIndex() >= 2; }, 10000));
  const int before = shownIndex();
  form->GrabAction->Execute();
  const int grabbed = ReadFrameIndex(form->session().FrameBitmap());
  EXPECT_GE(grabbed, before);
  ASSERT_TRUE(WaitUntil([&] { return shownIndex() >= grabbed; }, 10000));
}

TEST_F(CaptureWindowTest, CamcorderShowsItsTapeAndItsBarDrivesIt) {
  makeCaptureForm();
  loadDevice(SimulatedDeviceSet::CamcorderName);
  EXPECT_EQ(controls::DureeLab(*form)->text(), "DV tape");
  EXPECT_FALSE(controls::nav_captureframe1(*form)->isHidden());
  EXPECT_EQ(controls::CurrentEdit(*form)->text(), "0:00:00:00");
  // Mid-tape, so that no reverse mode meets the start of the tape (where a deck stops itself)
  // however slowly a loaded machine runs the steps below.
  tape().Place(25 * 600);

  struct Case {
    TAction* command;
    int mode;
    bool playOn, pauseOn, stopOn;
  };
  const Case cases[] = {
      {form->VCRPlayAction, TapeMode::Play, false, true, true},
      {form->VCRPauseAction, TapeMode::Freeze, true, false, true},
      {form->VCRStopAction, TapeMode::Stop, true, true, false},
      {form->AvanceLowAction, TapeMode::PlaySlowestFwd, true, true, true},
      {form->AvanceMediumAction, TapeMode::PlayFastestFwd, true, true, true},
      {form->ReculeLowAction, TapeMode::PlaySlowestRev, true, true, true},
      {form->ReculeMediumAction, TapeMode::PlayFastestRev, true, true, true},
  };
  for (const Case& c : cases) {
    c.command->Execute();
    settle();
    form->Timer1Timer();  // the refresh reads the deck's mode back
    EXPECT_EQ(tape().Mode(), c.mode) << c.command->objectName().toStdString();
    EXPECT_EQ(form->VCRPlayAction->isEnabled(), c.playOn) << c.mode;
    EXPECT_EQ(form->VCRPauseAction->isEnabled(), c.pauseOn) << c.mode;
    EXPECT_EQ(form->VCRStopAction->isEnabled(), c.stopOn) << c.mode;
  }
  // A minute forward winds a stopped tape and plays a moving one fastest.
  form->VCRStopAction->Execute();
  settle();
  form->AvancehighAction->Execute();
  settle();
  EXPECT_EQ(tape().Mode(), TapeMode::FastForward);
  form->VCRPlayAction->Execute();
  settle();
  form->AvancehighAction->Execute();
  settle();
  EXPECT_EQ(tape().Mode(), TapeMode::PlayFastestFwd);
  // Space plays and pauses the tape through the same operations.
  form->VCRPauseAction->Execute();
  settle();
  form->TogglePlayAction->Execute();
  settle();
  EXPECT_EQ(tape().Mode(), TapeMode::Play);

  // Leaving the camcorder stops its tape (the deck sends the stop before it lets go).
  form->ViderAction->Execute();
  EXPECT_EQ(tape().Mode(), TapeMode::Stop);
}

TEST_F(CaptureWindowTest, CamcorderLoadsStoppedPlaysOnItsButtonAndFollowsABusReset) {
  makeCaptureForm();
  tape().Place(25 * 600);
  loadDevice(SimulatedDeviceSet::CamcorderName);
  ASSERT_TRUE(controls::Timer1(*form)->isActive());
  // Loaded with its tape stopped: the bar says so, and no picture comes.
  EXPECT_TRUE(form->VCRPlayAction->isEnabled());
  EXPECT_FALSE(form->VCRStopAction->isEnabled());
  EXPECT_TRUE(
      WaitUntil([&] { return controls::CurrentEdit(*form)->text() == "0:10:00:00"; }, 10000));
  EXPECT_FALSE(WaitUntil([&] { return shownIndex() >= 0; }, 300));
  // With no picture yet, a grab has nothing to take.
  form->GrabAction->Execute();
  EXPECT_TRUE(form->session().FrameBitmap().IsEmpty());

  form->VCRPlayAction->Execute();
  ASSERT_TRUE(WaitUntil([&] { return shownIndex() >= 0; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return !form->VCRPlayAction->isEnabled(); }, 10000));

  // A disk plugged into the bus takes the camcorder's node id: its bar still drives it.
  const std::vector<uint64_t> nodesBefore = catalog->Simulated()->FireWireBus().NodeOrder();
  catalog->Simulated()->ResetFireWireBus();
  ASSERT_NE(catalog->Simulated()->FireWireBus().NodeOrder().front(), nodesBefore.front());
  form->VCRPauseAction->Execute();
  settle();
  EXPECT_EQ(tape().Mode(), TapeMode::Freeze);
  ASSERT_TRUE(WaitUntil([&] { return !form->VCRPauseAction->isEnabled(); }, 10000));
}

TEST_F(CaptureWindowTest, TypedTimecodeShuttlesTheTapeThere) {
  makeCaptureForm();
  loadDevice(SimulatedDeviceSet::CamcorderName);
  tape().Place(25 * 60 - 5);  // 0:00:59:20, a second of creeping from the target
  form->CurrentEditEnter();
  EXPECT_FALSE(controls::Timer1(*form)->isActive());
  controls::CurrentEdit(*form)->setText("0:01:00:00");
  form->CurrentEditKeyPress(Qt::Key_Return);
  EXPECT_TRUE(capture()->TapeSeekPending);
  EXPECT_TRUE(controls::Timer1(*form)->isActive());  // the refresh drives the shuttle
  form->CurrentEditExit();  // leaving the edit does not send the tape to the reading shown
  EXPECT_EQ(capture()->TapeTarget, (TTimecode{0, 1, 0, 0}));
  ASSERT_TRUE(WaitUntil([&] { return !capture()->TapeSeekPending; }, 60000));
  EXPECT_EQ(controls::CurrentEdit(*form)->text(), "0:01:00:00");
  EXPECT_EQ(tape().Mode(), TapeMode::Freeze);
}

TEST_F(CaptureWindowTest, LostDeviceEmptiesTheWindow) {
  makeCaptureForm();
  loadDevice(SimulatedDeviceSet::CameraName);
  catalog->Simulated()->Unplug(SimulatedDeviceSet::CameraName);
  ASSERT_TRUE(WaitUntil([&] { return form->session().CurrentSource()->Kind() == SourceKind::Empty; }, 10000));
  EXPECT_FALSE(controls::Timer1(*form)->isActive());
  EXPECT_NE(controls::EnCoursLab(*form)->text(), "Simulated camera");
  EXPECT_NE(controls::DureeLab(*form)->text(), "Live video stream");
}

TEST_F(CaptureWindowTest, IntervalometerSavesLivePicturesAtItsIntervalWithItsBeep) {
  makeCaptureForm();
  loadDevice(SimulatedDeviceSet::CameraName);
  controls::RxSpinEdit7(*form)->setValue(10);
  controls::cboxIntervallo(*form)->setCurrentIndex(UnitFrames);  // 400 ms: no countdown, no short beeps
  runList({"/S=" + pictures, "-C"});
  Prefs.BeepOn = true;
  form->IntervalloShowAction->Execute();
  EXPECT_FALSE(controls::cbBeep(*form)->isHidden());

  controls::RxSwitch1(*form)->click();
  ASSERT_TRUE(WaitUntil([&] { return saved().size() >= 3; }, 20000));
  controls::RxSwitch1(*form)->click();  // off
  const QList<int> indexes = savedIndexes();
  for (qsizetype i = 0; i < indexes.size(); ++i) {
    EXPECT_GE(indexes[i], 0);
    // Later pictures show later frames (the index band wraps at 1024).
    if (i > 0) {
      EXPECT_GT((indexes[i] - indexes[i - 1] + 1024) % 1024, 0) << i;
    }
  }
  EXPECT_TRUE(shell.sounds.contains("BEEP1"));
  EXPECT_FALSE(shell.sounds.contains("BEEP0"));
}

}  // namespace
}  // namespace automation
