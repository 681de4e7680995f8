// The capture settings menu with the simulated camera: its entries and Tags, the "Video Input"
// submenu routing the camera's inputs, a control, a format and their effect on the pictures the
// camera sends; the camcorder and an empty window offering nothing; and the dialogs themselves.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

#include "core/devices/CaptureSettings.h"
#include "media/devices/FramePainter.h"
#include "media/devices/V4l2Device.h"
#include "tests/support/TwinV4l2Card.h"
#include "tests/ui/CaptureFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/CaptureFormatDialog.h"
#include "ui/panels/DeviceControlsDialog.h"

namespace automation {
namespace {

class CaptureSettingsTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    catalog = makeSettingsCatalog();
    makeForm();
    form->SetCaptureDevices(catalog.get());
  }

  // The simulated devices, their formats kept in the test's own file.
  std::unique_ptr<DeviceCatalog> makeSettingsCatalog() {
    return makeCatalog(true, path("config/CaptureFormats.conf"));
  }

  SimulatedCameraState& camera() { return catalog->Simulated()->CameraState(); }

  QStringList entries(QMenu* menu) const {
    QStringList texts;
    for (QAction* item : menu->actions()) texts << (item->isSeparator() ? "-" : item->text());
    return texts;
  }
  QMenu* inputMenu() const { return controls::SettingsMenu(*form)->findChild<QMenu*>("VideoInputMenu"); }
  QAction* inputItem(int index) const { return inputMenu()->actions().value(index); }

  // The frame the camera sends next.
  Bitmap nextFrame() {
    std::atomic<bool>& arrived = dm->Superposer().Arrivals().RenderFrameArrived;
    arrived = false;
    EXPECT_TRUE(WaitUntil([&] { return arrived.load(); }, 10000));
    Bitmap held;
    dm->Superposer().CopyHeldFrame(held);
    return held;
  }

  // True when the caption rows of `frame` show `text` exactly as the camera paints it.
  static bool showsCaption(const Bitmap& frame, const QString& text) {
    if (frame.Width() <= 0) return false;
    Bitmap painted(frame.Width(), frame.Height(), Bitmap::Format::BGRx32);
    PaintTarget target{painted.MutableRow(0), frame.Width(), frame.Height(),
                       Bitmap::StrideFor(frame.Width(), Bitmap::Format::BGRx32)};
    const int top = SimulatedInputCaptionTop(target);
    PaintText(target, text, top);
    // The caption's black box, as PaintText lays it out.
    const int dot = std::max(2, frame.Height() / 60);
    const int width = int(text.size()) * 4 * dot + dot;
    const int left = std::max(0, (frame.Width() - width) / 2);
    for (int y = top; y < top + 7 * dot; ++y)
      for (int x = left; x < std::min(left + width, frame.Width()); ++x) {
        const bool white = painted.Row(y)[x * 4 + 1] > 128;
        const uint8_t* pixel = frame.Row(y) + x * frame.BytesPerPixel();
        if ((pixel[1] > 128) != white) return false;
      }
    return true;
  }

  // The mean green level of the picture's lower half, left of the captions.
  static double meanLevel(const Bitmap& frame) {
    double sum = 0;
    int count = 0;
    for (int y = frame.Height() / 2; y < frame.Height() * 2 / 3; ++y)
      for (int x = 0; x < frame.Width() / 8; ++x, ++count)
        sum += frame.Row(y)[x * frame.BytesPerPixel() + 1];
    return count ? sum / count : 0;
  }

};

TEST_F(CaptureSettingsTest, MenuOffersWhatTheDeviceHas) {
  // Nothing loaded, then a file: nothing to set.
  form->SettingsMenuPopup();
  EXPECT_EQ(entries(controls::SettingsMenu(*form)), QStringList({"[No settings available]"}));
  load("frames25.avi");
  form->SettingsMenuPopup();
  EXPECT_EQ(entries(controls::SettingsMenu(*form)), QStringList({"[No settings available]"}));

  // The camcorder's DV stream has nothing to set either, and it keeps running once its tape
  // plays.
  loadDevice(SimulatedDeviceSet::CamcorderName);
  form->VCRPlayAction->Execute();
  form->SettingsMenuPopup();
  EXPECT_EQ(entries(controls::SettingsMenu(*form)), QStringList({"[No settings available]"}));
  EXPECT_GT(nextFrame().Width(), 0);

  loadDevice(SimulatedDeviceSet::CameraName);
  for (int popup = 0; popup < 2; ++popup) {  // rebuilt, not added to
    form->SettingsMenuPopup();
    EXPECT_EQ(entries(controls::SettingsMenu(*form)),
              QStringList({"Video Capture Filter...", "Video Capture Pin...", "Video Crossbar...",
                           "TV Tuner...", "-", "Video Input"}));
  }
  QList<int> tags;
  for (QAction* item : controls::SettingsMenu(*form)->actions()) tags << item->data().toInt();
  EXPECT_EQ(tags, QList<int>({0, 1, 2, 3, 4, 5}));
  const auto& ids = form->SettingsIds;
  EXPECT_EQ(
      QList<int>({ids.captureFilter, ids.capturePin, ids.crossbar, ids.tvTuner, ids.videoInput}),
      QList<int>({0, 1, 2, 3, 4}));
  for (int absent : {ids.format, ids.source, ids.display, ids.previewPin, ids.secondCrossbar,
                     ids.audioCapturePin, ids.tvAudio})
    EXPECT_EQ(absent, -1);
  ASSERT_NE(inputMenu(), nullptr);
  EXPECT_EQ(entries(inputMenu()), QStringList({"Video Tuner", "Video Composite", "Video SVideo"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(inputItem(i)->data().toInt(), i);
    EXPECT_EQ(inputItem(i)->isChecked(), i == 0);
  }
}

TEST_F(CaptureSettingsTest, ChosenInputIsRoutedShownAndKept) {
  loadDevice(SimulatedDeviceSet::CameraName);
  EXPECT_TRUE(showsCaption(nextFrame(), "TELEVISION"));
  form->SettingsMenuPopup();
  form->InputItemClick(inputItem(1));
  EXPECT_EQ(camera().input.load(), 1);
  EXPECT_TRUE(inputItem(1)->isChecked());
  EXPECT_FALSE(inputItem(0)->isChecked());
  // The camera runs again, on its new input.
  ASSERT_TRUE(WaitUntil([&] { return showsCaption(nextFrame(), "COMPOSITE"); }, 10000));

  // The next popup checks the input routed now and routes nothing.
  form->SettingsMenuPopup();
  EXPECT_TRUE(inputItem(1)->isChecked());
  EXPECT_EQ(camera().input.load(), 1);

  // An input that cannot be routed leaves the check mark where it was.
  QAction* stray = inputMenu()->addAction("stray");
  stray->setCheckable(true);
  stray->setData(7);
  inputItem(0)->actionGroup()->addAction(stray);
  stray->trigger();  // the group moves the mark as the user clicks; the click puts it back
  form->InputItemClick(stray);
  EXPECT_TRUE(inputItem(1)->isChecked());
  EXPECT_FALSE(stray->isChecked());
  EXPECT_EQ(camera().input.load(), 1);
}

TEST_F(CaptureSettingsTest, ControlChangeShowsInTheNextPicture) {
  loadDevice(SimulatedDeviceSet::CameraName);
  const double before = meanLevel(nextFrame());
  dialogs.onCaptureSettings = [](CaptureDialog which, CaptureSettings& settings) {
    ASSERT_EQ(which, CaptureDialog::Controls);
    EXPECT_TRUE(settings.SetControl(SimulatedCameraState::Brightness, 128 + 60));
  };
  form->SettingsMenuPopup();
  form->SettingsItemClick(form->SettingsIds.captureFilter);
  EXPECT_EQ(dialogs.captureDialogs, std::vector<CaptureDialog>({CaptureDialog::Controls}));
  EXPECT_EQ(capture()->Description, "Simulated camera");
  EXPECT_NEAR(meanLevel(nextFrame()) - before, 60, 6);

  // A dialog that changes nothing still brings the camera back running.
  dialogs.onCaptureSettings = nullptr;
  form->SettingsMenuPopup();
  form->SettingsItemClick(form->SettingsIds.tvTuner);
  EXPECT_EQ(dialogs.captureDialogs.back(), CaptureDialog::Tuner);
  EXPECT_TRUE(showsCaption(nextFrame(), "TELEVISION"));
}

TEST_F(CaptureSettingsTest, FormatTakesEffectOnRebuildAndOutlivesAReload) {
  loadDevice(SimulatedDeviceSet::CameraName);
  EXPECT_EQ(nextFrame().Width(), 640);
  const CaptureFormat wide{"MJPG", 1280, 720, 15, 1};
  dialogs.onCaptureSettings = [&](CaptureDialog which, CaptureSettings& settings) {
    ASSERT_EQ(which, CaptureDialog::Format);
    EXPECT_TRUE(settings.Formats().contains(wide));
    settings.ChooseFormat(wide);
  };
  form->SettingsMenuPopup();
  form->SettingsItemClick(form->SettingsIds.capturePin);
  Bitmap frame = nextFrame();
  EXPECT_EQ(frame.Width(), 1280);
  EXPECT_EQ(frame.Height(), 720);

  // Emptied and loaded again, by this window or by the next run of the program.
  form->ViderAction->Execute();
  loadDevice(SimulatedDeviceSet::CameraName);
  EXPECT_EQ(nextFrame().Width(), 1280);
  auto nextRun = makeSettingsCatalog();
  auto device = nextRun->FindFilter({SimulatedDeviceSet::CameraName, "simulated:camera"});
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->Settings(), nullptr);
  EXPECT_EQ(device->Settings()->ChosenFormat(), wide);
}

TEST(CaptureSettingsDialogTest, ControlsApplyAsTheyMoveAndDefaultsRestore) {
  auto state = std::make_shared<SimulatedCameraState>();
  SimulatedCameraSettings settings(state, nullptr, "simulated:camera");
  DeviceControlsDialog dialog(settings, false);
  auto* brightness = qobject_cast<QSlider*>(dialog.editorOf(SimulatedCameraState::Brightness));
  auto* powerLine =
      qobject_cast<QComboBox*>(dialog.editorOf(SimulatedCameraState::PowerLineFrequency));
  ASSERT_NE(brightness, nullptr);
  ASSERT_NE(powerLine, nullptr);
  EXPECT_EQ(powerLine->count(), 3);
  brightness->setValue(200);
  powerLine->setCurrentIndex(2);
  EXPECT_EQ(state->brightness.load(), 200);
  EXPECT_EQ(state->powerLineFrequency.load(), 2);
  dialog.defaultsButton()->click();
  EXPECT_EQ(state->brightness.load(), 128);
  EXPECT_EQ(state->powerLineFrequency.load(), 1);
  EXPECT_EQ(brightness->value(), 128);

  // The camera has no sound controls.
  DeviceControlsDialog sound(settings, true);
  EXPECT_EQ(sound.editorOf(SimulatedCameraState::Brightness), nullptr);
}

TEST(CaptureSettingsDialogTest, ControlsTheDeviceTakesNoValueForAreShownDisabled) {
  auto twin = std::make_shared<TwinV4l2Card>();
  auto settings = V4l2Settings::Open("/dev/video7", {}, nullptr, "video:/dev/video7", twin);
  ASSERT_NE(settings, nullptr);
  DeviceControlsDialog dialog(*settings, false);
  const std::pair<uint32_t, bool> cases[] = {
      {V4L2_CID_BRIGHTNESS, true},       {V4L2_CID_AUTOGAIN, true},           {V4L2_CID_HUE, false},
      {TwinV4l2Card::ReadOnlyId, false}, {V4L2_CID_EXPOSURE_ABSOLUTE, false},
  };
  for (const auto& [id, enabled] : cases) {
    QWidget* editor = dialog.editorOf(id);
    ASSERT_NE(editor, nullptr) << std::hex << id;
    EXPECT_EQ(editor->isEnabled(), enabled) << std::hex << id;
  }
  // Defaults leave them as they are.
  dialog.defaultsButton()->click();
  ASSERT_FALSE(twin->Writes().isEmpty());
  for (const auto& [id, enabled] : cases) {
    if (enabled) continue;
    for (const auto& written : twin->Writes()) EXPECT_NE(written.first, id) << std::hex << id;
  }
}

TEST(CaptureSettingsDialogTest, FormatListsHoldOnlyWhatTheDeviceOffers) {
  auto state = std::make_shared<SimulatedCameraState>();
  SimulatedCameraSettings settings(state, nullptr, "simulated:camera");
  CaptureFormatDialog dialog(settings);
  EXPECT_EQ(dialog.pixelFormats()->count(), 2);
  EXPECT_EQ(dialog.selectedFormat(), SimulatedCameraDefaultFormat());
  dialog.pixelFormats()->setCurrentText("MJPG");
  dialog.sizes()->setCurrentText("1280 x 720");
  EXPECT_EQ(dialog.sizes()->count(), 2);
  EXPECT_EQ(dialog.rates()->count(), 2);
  dialog.rates()->setCurrentText("15 fps");
  dialog.accept();
  EXPECT_EQ(settings.ChosenFormat(), (CaptureFormat{"MJPG", 1280, 720, 15, 1}));
}

}  // namespace
}  // namespace automation
