// The simulated devices through the real pipeline: the tape's speeds and timecodes, the live
// camera's frames, the shuttle against the simulated camcorder, and a device pulled out.
#include <gtest/gtest.h>

#include <mutex>

#include "core/graph/VideoWindow.h"
#include "core/sources/grabcapture.h"
#include "media/devices/DeviceCatalog.h"
#include "media/devices/FireWireDevices.h"
#include "media/devices/GstSourceDevice.h"
#include "tests/media/PlaybackHelpers.h"
#include "tests/support/FrameIndex.h"

namespace {

// A clock the test moves itself: the tape moves only when told.
struct ManualClock {
  // The count sits behind a shared_ptr so every clock function handed out reads the same value
  // that advance() moves, even after the function is copied into a tape or a catalog's options.
  std::shared_ptr<int64_t> nowMs = std::make_shared<int64_t>(0);
  SimulatedTape::Clock clock() const {
    // The lambda captures the shared_ptr by value, so it keeps the count alive as long as whatever
    // holds the clock, and each call reports the milliseconds advanced so far.
    return [now = nowMs] { return *now; };
  }
  void advance(int64_t ms) { *nowMs += ms; }
};

// Stands in for the display. It records the index drawn into each shown frame and how many frames
// arrived, so tests can poll them with WaitUntil.
class CountingWindow : public VideoWindow {
 public:
  void ShowFrame(const Bitmap& frame) override {
    // Every access takes m_lock, so the test can poll the index and the count while frames are
    // being shown.
    std::lock_guard lock(m_lock);
    lastIndex = ReadFrameIndex(frame);
    ++framesShown;
  }
  void SetVideoVisible(bool) override {}
  int shownIndex() {
    std::lock_guard lock(m_lock);
    return lastIndex;
  }
  int shownCount() {
    std::lock_guard lock(m_lock);
    return framesShown;
  }

 private:
  std::mutex m_lock;
  // -1 means no frame has been shown yet; tests wait for shownIndex() >= 0 as the sign that the
  // first frame arrived.
  int lastIndex = -1;
  int framesShown = 0;
};

}  // namespace

// Each mode runs from frame 10000 for two simulated seconds. Play's 50 frames are 25 a second, and
// the reverse modes give negative moves.
TEST(SimulatedTape, ModesMoveTheTapeAtTheirSpeedsAndStopAtTheEnds) {
  struct Case {
    int mode;
    int64_t framesInTwoSeconds;
  };
  const Case cases[] = {
      {TapeMode::Play, 50},
      {TapeMode::PlaySlowestFwd, 12},
      {TapeMode::PlayFastestFwd, 200},
      {TapeMode::FastForward, 1000},
      {TapeMode::PlaySlowestRev, -13},
      {TapeMode::PlayFastestRev, -200},
      {TapeMode::Rewind, -1000},
      {TapeMode::Freeze, 0},
      {TapeMode::Stop, 0},
  };
  // A fresh clock and tape for each case, so no mode inherits the movement of the one before it.
  for (const Case& c : cases) {
    ManualClock clock;
    SimulatedTape tape(SimulatedTape::SixtyMinutes, clock.clock());
    tape.Place(10000);
    tape.SetMode(c.mode);
    clock.advance(2000);
    EXPECT_EQ(tape.Frame() - 10000, c.framesInTwoSeconds) << c.mode;
    EXPECT_EQ(tape.Mode(), c.mode);
  }

  ManualClock clock;
  SimulatedTape tape(SimulatedTape::SixtyMinutes, clock.clock());
  tape.Place(100);
  tape.SetMode(TapeMode::Rewind);
  // Sixty seconds of Rewind would carry the tape far past frame 100, so it must clamp at frame 0
  // and not go negative.
  clock.advance(60000);
  EXPECT_EQ(tape.Frame(), 0);
  EXPECT_EQ(tape.Mode(), TapeMode::Stop);  // a deck stops at the start of the tape
  tape.SetMode(12345);                     // a mode no deck knows changes nothing
  EXPECT_EQ(tape.Mode(), TapeMode::Stop);
}

TEST(SimulatedTape, TimecodeCountsAreBinaryCodedDecimal) {
  EXPECT_EQ(SimulatedTape::TimecodeCount(0), 0u);
  // 18000 frames at 25 a second are 720 seconds, so 0:12:00:00. Each field's two decimal digits
  // become one byte: 0x00120000.
  EXPECT_EQ(SimulatedTape::TimecodeCount(18000), 0x00120000u);  // 0:12:00:00
  // Traced: 1 h 23 min 45 s is 5025 s; times 25 gives 125625 frames; plus 12 gives 125637, packed
  // as 01 23 45 12.
  EXPECT_EQ(SimulatedTape::TimecodeCount(((3600 + 23 * 60 + 45) * 25) + 12), 0x01234512u);
  // The last frame of a sixty-minute tape reads 0:59:59:24, frame 24 being the 25th of its second;
  // the text drops the hours' leading zero.
  EXPECT_EQ(TapeTimecodeText(SimulatedTape::TimecodeCount(SimulatedTape::SixtyMinutes - 1)),
            "0:59:59:24");
}

// What can be checked of the real FireWire path without a camcorder: the deck's answers as the
// capture source reads them.
TEST(FireWireDeck, TransportStatesBecomeTransportModes) {
  // The status quadlet: opcode (play 0xC3, wind 0xC4, load medium 0xC1) and first operand.
  const std::pair<uint32_t, int> cases[] = {
      {0x0000C375, TapeMode::Play},
      {0x0000C338, TapeMode::Play},
      {0x0000C37D, TapeMode::Freeze},
      {0x0000C36D, TapeMode::Freeze},
      {0x0000C33F, TapeMode::PlayFastestFwd},
      {0x0000C331, TapeMode::PlaySlowestFwd},
      {0x0000C34F, TapeMode::PlayFastestRev},
      {0x0000C341, TapeMode::PlaySlowestRev},
      {0x0000C460, TapeMode::Stop},
      {0x0000C475, TapeMode::FastForward},
      {0x0000C465, TapeMode::Rewind},
      {0x0000C445, TapeMode::Rewind},
      {0x0000C160, TapeMode::Stop},
      {0x0000C275, 0},  // recording: no mode of ours
      {0x0000C33A, 0},
  };
  // Each status must give the mode the table pairs with it; 0 marks a status with no mode.
  for (auto [status, mode] : cases) EXPECT_EQ(firewire::ModeFromStatus(status), mode) << status;
}

TEST(FireWireDeck, TimecodeTextsBecomeBinaryCodedCounts) {
  uint32_t count = 0;
  // The parse wants two digits in every one of the four fields, while the printed text drops the
  // hours' leading zero.
  ASSERT_TRUE(firewire::CountFromTimecodeText("01:23:45:12", count));
  EXPECT_EQ(count, 0x01234512u);
  EXPECT_EQ(TapeTimecodeText(count), "1:23:45:12");
  // Seeded with 7 so the final check proves that failed parses leave the output untouched.
  count = 7;
  for (const char* none : {"ff:ff:ff:ff", "", "01:23:45", "1:23:45:12", "0a:00:00:00"})
    EXPECT_FALSE(firewire::CountFromTimecodeText(none, count)) << none;
  EXPECT_EQ(count, 7u);  // left as it was
}

// Builds a catalog of simulated devices only, whose tape runs on the fixture's manual clock, plus
// a graph manager and a counting window.
class SimulatedCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeviceCatalog::Options options;
    options.realDevices = false;
    options.simulatedDevices = true;
    options.tapeClock = clock.clock();
    catalog = std::make_unique<DeviceCatalog>(options);
  }

  // Builds a capture source for the listed device whose name matches exactly; with no match it
  // records a test failure and returns nullptr.
  std::unique_ptr<TGrabCapture> open(const QString& name) {
    QList<CaptureDeviceEntry> devices;
    EXPECT_TRUE(catalog->ListCaptureDevices(devices));
    for (const auto& device : devices)
      if (device.name == name) return std::make_unique<TGrabCapture>(device, catalog.get(), dm);
    ADD_FAILURE() << "no device " << name.toStdString();
    return nullptr;
  }

  // Reads the index of the frame the superposer holds, which may differ from the last one the
  // window showed.
  int heldIndex() {
    Bitmap held;
    dm.Superposer().CopyHeldFrame(held);
    return ReadFrameIndex(held);
  }

  ManualClock clock;
  std::unique_ptr<DeviceCatalog> catalog;
  Tdm dm;
  CountingWindow window;
};

TEST_F(SimulatedCaptureTest, CatalogListsTheTwoDevicesAndFindsThemByName) {
  QList<CaptureDeviceEntry> devices;
  ASSERT_TRUE(catalog->ListCaptureDevices(devices));
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[0].name, "Simulated camera");
  EXPECT_EQ(devices[1].name, "Simulated DV camcorder");
  EXPECT_NE(devices[0].id, devices[1].id);
  // Known by its name only (letter case aside), the device is still found.
  auto byName = catalog->FindFilter({"SIMULATED DV CAMCORDER", "gone"});
  // The id "gone" matches nothing, yet the device is found by its name written in capitals.
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->DeviceType(), DeviceTypeVcr);
  EXPECT_EQ(catalog->FindFilter({"No such device", "none"}), nullptr);
}

TEST_F(SimulatedCaptureTest, LiveCameraRunsAndAGrabHoldsAFrameBetweenTheShownOnes) {
  auto camera = open("Simulated camera");
  ASSERT_EQ(camera->Render(&window), RenderOk);
  EXPECT_FALSE(camera->IsTape);
  EXPECT_EQ(camera->GetState(), 0);
  EXPECT_EQ(dm.fg().GetState(), GraphState::Running);
  // Waiting until index 3 has been shown ensures the live stream is flowing before the grab.
  ASSERT_TRUE(WaitUntil([&] { return window.shownIndex() >= 3; }, 10000));
  const int before = window.shownIndex();
  Bitmap grabbed;
  camera->GrabFrame(grabbed);
  const int index = ReadFrameIndex(grabbed);
  // A later shown index, together with the check below, places the grabbed frame between frames
  // shown before and after it.
  ASSERT_TRUE(WaitUntil([&] { return window.shownIndex() > index; }, 10000));
  EXPECT_GE(index, before);
  EXPECT_EQ(grabbed.Width(), 640);
  EXPECT_EQ(grabbed.Height(), 480);
}

TEST_F(SimulatedCaptureTest, ShuttleFromTenToTwelveMinutesEndsPausedOnTheTargetFrame) {
  auto camcorder = open("Simulated DV camcorder");
  ASSERT_EQ(camcorder->Render(&window), RenderOk);
  ASSERT_TRUE(camcorder->IsTape);
  // 10*60*25 = 15000 frames, two minutes short of the 18000-frame target.
  catalog->Simulated()->Tape().Place(10 * 60 * 25);  // 0:10:00:00

  TGrabCapturePosition position;
  position.SetText("0:12:00:00");
  // With false the call returns with the seek still pending, as the next assertion checks; the
  // loop below drives the seek to its end.
  camcorder->SetPosition(position, false);
  ASSERT_TRUE(camcorder->TapeSeekPending);
  // The window's refresh every 25 ms, on the tape's own clock.
  std::vector<int> modes;
  // Each tick moves the tape clock 25 ms. The cap of 100000 ticks bounds the loop at 2500
  // simulated seconds if the seek never ends.
  for (int tick = 0; tick < 100000 && camcorder->TapeSeekPending; ++tick) {
    clock.advance(25);
    // The deck answers from its own thread: what it reads is of this tick's tape.
    ASSERT_TRUE(catalog->Simulated()->SettleCamcorder());
    camcorder->GetPosition(position);
    // Only changes are recorded, so modes holds the distinct transport modes in the order the
    // shuttle used them.
    if (modes.empty() || modes.back() != camcorder->TransportMode)
      modes.push_back(camcorder->TransportMode);
  }
  ASSERT_FALSE(camcorder->TapeSeekPending);
  // The shuttle read each mode one tick after setting it.
  EXPECT_EQ(modes,
            std::vector<int>({TapeMode::Stop, TapeMode::FastForward, TapeMode::PlayFastestFwd,
                              TapeMode::PlaySlowestFwd, TapeMode::Freeze}));
  EXPECT_EQ(position.GetText(), "0:12:00:00");
  EXPECT_EQ(camcorder->GetState(), 2);

  // 12*60*25 = 18000; the picture carries its index modulo 1024, so the held frame must read 18000
  // % 1024 = 592.
  const int target = 12 * 60 * 25;
  ASSERT_TRUE(WaitUntil([&] { return heldIndex() == target % 1024; }, 10000))
      << "held " << heldIndex() << ", shown " << window.shownIndex() << " ("
      << window.shownCount() << " frames)";
  Bitmap grabbed;
  camcorder->GrabFrame(grabbed);
  EXPECT_EQ(ReadFrameIndex(grabbed), target % 1024);
}

TEST_F(SimulatedCaptureTest, CamcorderLoadsWithItsTapeStoppedAndPlayingStartsThePicture) {
  catalog->Simulated()->Tape().Place(25 * 60);
  auto camcorder = open("Simulated DV camcorder");
  ASSERT_EQ(camcorder->Render(&window), RenderOk);
  EXPECT_EQ(camcorder->GetState(), 1);  // stopped
  EXPECT_EQ(dm.fg().GetState(), GraphState::Running);
  // A stopped deck sends nothing: no frame may be shown while it stands.
  ASSERT_TRUE(catalog->Simulated()->SettleCamcorder());
  // This 300 ms wait must time out: any frame shown here would mean a stopped deck sent a picture.
  EXPECT_FALSE(WaitUntil([&] { return window.shownCount() > 0; }, 300));

  camcorder->Play();
  ASSERT_TRUE(WaitUntil([&] { return window.shownIndex() >= 0; }, 10000));
  // The manual clock has not advanced, so the first frame is still frame 1500, read as 1500 % 1024
  // = 476.
  EXPECT_EQ(window.shownIndex(), 25 * 60 % 1024);  // the tape's own clock has not moved
  ASSERT_TRUE(catalog->Simulated()->SettleCamcorder());
  EXPECT_EQ(camcorder->GetState(), 3);
}

TEST_F(SimulatedCaptureTest, UnpluggedDeviceIsReportedLost) {
  auto camera = open("Simulated camera");
  ASSERT_EQ(camera->Render(&window), RenderOk);
  bool lost = false;
  camera->SetDeviceLostHandler([&] { lost = true; });
  catalog->Simulated()->Unplug("Simulated camera");
  EXPECT_TRUE(WaitUntil([&] { return lost; }, 10000));
  QList<CaptureDeviceEntry> devices;
  catalog->ListCaptureDevices(devices);
  EXPECT_EQ(devices.size(), 1);  // gone from the list too
}

TEST_F(SimulatedCaptureTest, UnpluggedDeviceCannotBeRendered) {
  catalog->Simulated()->Unplug("Simulated camera");
  // The entry names the unplugged device with an id no listing gave, and Render must not succeed.
  auto again = std::make_unique<TGrabCapture>(CaptureDeviceEntry{"Simulated camera", "x"},
                                              catalog.get(), dm);
  EXPECT_NE(again->Render(&window), RenderOk);
}

TEST_F(SimulatedCaptureTest, DvFileTapeIsSentAsDvWithItsPictureAndSound) {
  // Replaces the fixture's catalog with one whose tape is a DV file, so open() searches the new
  // catalog.
  DeviceCatalog::Options options;
  options.realDevices = false;
  options.simulatedDevices = true;
  options.tapeClock = clock.clock();
  options.tapeFile = playback::media("dv_one_take.dv");
  catalog = std::make_unique<DeviceCatalog>(options);
  // A tape read from the file is shorter than the sixty-minute default.
  EXPECT_LT(catalog->Simulated()->Tape().Length(), SimulatedTape::SixtyMinutes);
  auto camcorder = open("Simulated DV camcorder");
  ASSERT_EQ(camcorder->Render(&window), RenderOk);
  EXPECT_TRUE(HasAudio);  // the DV's own sound goes to the audio branch
  camcorder->Play();
  ASSERT_TRUE(WaitUntil([&] { return window.shownCount() > 0; }, 10000));
  Bitmap grabbed;
  camcorder->GrabFrame(grabbed);
  EXPECT_EQ(grabbed.Width(), 720);
  EXPECT_EQ(grabbed.Height(), 576);
  // A file that is no PAL DV leaves the virtual tape in its place.
  options.tapeFile = playback::media("frames25.avi");
  // A temporary catalog built from a file that is not PAL DV must keep the full sixty-minute
  // virtual tape.
  EXPECT_EQ(DeviceCatalog(options).Simulated()->Tape().Length(), SimulatedTape::SixtyMinutes);
}

namespace {

// A webcam that sends MJPEG, as many USB cameras do at their larger sizes.
class MjpegWebcam : public CaptureDevice, public GstSourceDevice {
 public:
  QString Name() const override { return "MJPEG webcam"; }
  // Parses a live test pattern at 320 x 240 and 25 fps, encoded to JPEG, into a bin, so the
  // capture path receives MJPEG.
  GstRef<GstElement> CreateSourceElement() override {
    GstElement* bin = gst_parse_bin_from_description(
        "videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=25/1 ! jpegenc",
        TRUE, nullptr);
    // A failed parse returns null, which is passed on as an empty reference.
    if (!bin) return {};
    // gst_object_ref_sink turns the bin's floating reference into a full one, which adopt then
    // owns.
    return GstRef<GstElement>::adopt(GST_ELEMENT(gst_object_ref_sink(bin)));
  }
};

class OneWebcam : public CaptureDeviceList {
 public:
  bool ListCaptureDevices(QList<CaptureDeviceEntry>& devices) override {
    devices = {{"MJPEG webcam", "mjpeg"}};
    return true;
  }
  // Every entry asked for gets a new MjpegWebcam; the entry itself is not checked.
  std::unique_ptr<CaptureDevice> FindFilter(const CaptureDeviceEntry&) override {
    return std::make_unique<MjpegWebcam>();
  }
};

}  // namespace

TEST_F(SimulatedCaptureTest, CompressedWebcamStreamIsDecoded) {
  OneWebcam webcams;
  TGrabCapture webcam({"MJPEG webcam", "mjpeg"}, &webcams, dm);
  ASSERT_EQ(webcam.Render(&window), RenderOk);
  Bitmap grabbed;
  webcam.GrabFrame(grabbed);
  // A 320 x 240 grab shows the JPEG stream reached the grab as frames of the source's size.
  EXPECT_EQ(grabbed.Width(), 320);
  EXPECT_EQ(grabbed.Height(), 240);
}
