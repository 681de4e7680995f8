// The capture source's logic over a scripted device: tape timecodes, shuttle targets, states,
// steps and tape commands, and what a webcam or a camcorder in camera mode offers.
#include "core/sources/grabcapture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/support/FakeGraph.h"

namespace {

// A deck that remembers the modes asked of it and reads a fixed timecode.
class ScriptedDeck : public CaptureDevice, public TapeTransport, public TimecodeReader {
 public:
  QString Name() const override { return "Deck"; }
  int DeviceType() const override { return type; }
  TapeTransport* GetTransport() override { return this; }
  TimecodeReader* GetTimecodeReader() override { return this; }
  // A deck that stops answering leaves m untouched and reports failure, which the state test uses
  // to check that the last mode read is kept.
  bool GetMode(int& m) override {
    if (!answers) return false;
    m = mode;
    return true;
  }
  // Every mode asked for is appended to the shared list. The list outlives the deck, so a test can
  // still read the Stop sent when the source is destroyed.
  void SetMode(int m) override {
    mode = m;
    modesSet->push_back(m);
  }
  bool GetTimecode(uint32_t& count) override {
    if (!answers) return false;
    count = timecode;
    return true;
  }

  // DeviceTypeVcr makes the source treat the device as a tape. Another type, such as 0, leaves
  // IsTape false while the transport stays usable.
  int type = DeviceTypeVcr;
  int mode = TapeMode::Stop;
  uint32_t timecode = 0;
  bool answers = true;
  std::shared_ptr<std::vector<int>> modesSet = std::make_shared<std::vector<int>>();
};

class Webcam : public CaptureDevice {
 public:
  QString Name() const override { return "Webcam"; }
};

// Hands out the one device it was given, whatever is asked.
class OneDevice : public CaptureDeviceList {
 public:
  explicit OneDevice(std::unique_ptr<CaptureDevice> device) : m_device(std::move(device)) {}
  bool ListCaptureDevices(QList<CaptureDeviceEntry>& devices) override {
    // A null device still lists one entry, with an empty name.
    devices = {{m_device ? m_device->Name() : QString(), "one"}};
    return true;
  }
  // The device is moved out, so only the first lookup gets it and any later lookup gets null.
  std::unique_ptr<CaptureDevice> FindFilter(const CaptureDeviceEntry&) override {
    return std::move(m_device);
  }

 private:
  std::unique_ptr<CaptureDevice> m_device;
};

class CaptureSourceTest : public ::testing::Test {
 protected:
  // The list ends when open returns, so these tests rely on the constructor fetching its device.
  // The entry is always named Deck, which is what a webcam's description shows.
  TGrabCapture& open(std::unique_ptr<CaptureDevice> device) {
    OneDevice list(std::move(device));
    source = std::make_unique<TGrabCapture>(CaptureDeviceEntry{"Deck", "one"}, &list, dm);
    return *source;
  }
  ScriptedDeck& openDeck(int type = DeviceTypeVcr) {
    auto device = std::make_unique<ScriptedDeck>();
    device->type = type;
    // This raw pointer is valid only while source owns the deck; resetting source ends it.
    deck = device.get();
    open(std::move(device));
    return *deck;
  }

  FakeGraphModule dm;
  std::unique_ptr<TGrabCapture> source;
  ScriptedDeck* deck = nullptr;
};

// Matches a date with a four-digit year followed by a time, the position text of a device that
// reads no tape timecode.
const QRegularExpression DateAndTime(R"(^\d\d:\d\d:\d{4} - \d\d:\d\d:\d\d$)");

}  // namespace

TEST(TapeTimecode, BinaryCodedCountsReadAsTheDeckShowsThem) {
  struct Case {
    uint32_t count;
    const char* text;
    TTimecode code;
  };
  // Counts are binary-coded: each byte's two hex digits show as two decimal digits, with hours
  // printed without a leading zero. A byte such as 0x3A shows as 3A in the text but counts as 0 in
  // the timecode.
  const Case cases[] = {
      {0x01234512, "1:23:45:12", {1, 23, 45, 12}},
      {0x00123456, "0:12:34:56", {0, 12, 34, 56}},
      {0x12000000, "12:00:00:00", {12, 0, 0, 0}},
      {0, "0:00:00:00", {0, 0, 0, 0}},           // a failed reading
      {0x003A0001, "0:3A:00:01", {0, 0, 0, 1}},  // a pair that is no number counts as 0
  };
  for (const Case& c : cases) {
    TTimecode code;
    EXPECT_EQ(TapeTimecodeText(c.count, &code), c.text);
    EXPECT_EQ(code, c.code) << c.text;
  }
}

TEST(TapeTimecode, ShuttleTargetIsReadFromTheEndOfTheText) {
  struct Case {
    const char* text;
    TTimecode target;
  };
  // Fields are filled from the frames upward, so leading fields that are missing stay zero, and an
  // empty or non-numeric text gives all zeros.
  const Case cases[] = {
      {"1:02:03:04", {1, 2, 3, 4}},
      {"0:12:00:00", {0, 12, 0, 0}},
      {"10:59:59:24", {10, 59, 59, 24}},
      {"12:00:00", {0, 12, 0, 0}},  // no hours field: the text is read from its end
      {"5", {0, 0, 0, 5}},
      {"", {0, 0, 0, 0}},
      {"x:ab:cd:ef", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTapeTarget(c.text), c.target) << c.text;
}

TEST_F(CaptureSourceTest, WebcamOffersAClockAndNoTapeControl) {
  TGrabCapture& webcam = open(std::make_unique<Webcam>());
  EXPECT_FALSE(webcam.HasTransport);
  EXPECT_FALSE(webcam.IsTape);
  EXPECT_EQ(webcam.Description, "Deck");
  EXPECT_EQ(webcam.GetState(), 0);
  // Every step and command is called through a member pointer on the base TGrab. With no
  // transport, none of them may fail or change anything.
  for (auto step :
       {&TGrab::AvanceLow, &TGrab::AvanceMedium, &TGrab::AvanceHigh, &TGrab::ReculeLow,
        &TGrab::ReculeMedium, &TGrab::ReculeHigh, &TGrab::Play, &TGrab::Pause, &TGrab::Stop})
    (webcam.*step)();  // nothing to drive: nothing happens
  TGrabCapturePosition position;
  webcam.GetDuration(position);
  EXPECT_EQ(position.GetText(), "Live video stream");
  webcam.GetPosition(position);
  EXPECT_TRUE(DateAndTime.match(position.GetText()).hasMatch()) << position.GetText().toStdString();
  // Even an empty text yields a four-field timecode text.
  position.SetText({});
  EXPECT_TRUE(QRegularExpression(R"(^\d\d:\d\d:\d\d:\d\d$)").match(position.GetText()).hasMatch());
  position.SetText("1:00:00:00");
  webcam.SetPosition(position, false);
  EXPECT_FALSE(webcam.TapeSeekPending);
}

TEST_F(CaptureSourceTest, DeviceNotFoundFailsAtRender) {
  // The list hands out null. Construction still keeps the entry's name, and only Render reports
  // the missing device.
  OneDevice none(nullptr);
  TGrabCapture missing(CaptureDeviceEntry{"Gone", "x"}, &none, dm);
  EXPECT_EQ(missing.Description, "Gone");
  EXPECT_NE(missing.Render(nullptr), RenderOk);
}

TEST_F(CaptureSourceTest, CamcorderInCameraModeShowsTheClockButStillTakesModes) {
  ScriptedDeck& camera = openDeck(/*type=*/0);
  EXPECT_FALSE(source->IsTape);
  EXPECT_TRUE(source->HasTransport);
  TGrabCapturePosition position;
  source->GetPosition(position);
  EXPECT_TRUE(DateAndTime.match(position.GetText()).hasMatch());
  source->AvanceLow();
  EXPECT_EQ(camera.mode, TapeMode::PlaySlowestFwd);
  source->GetDuration(position);
  EXPECT_EQ(position.GetText(), "Live video stream");
}

TEST_F(CaptureSourceTest, StepsAndTapeCommandsSetTheTransportModes) {
  struct Case {
    void (TGrab::*operation)();
    int modeBefore;
    int modeSet;
  };
  // Each row sets the deck's mode first, because the high steps wind the tape when it is stopped
  // but pick the fastest play speed when it is playing or frozen.
  const Case cases[] = {
      {&TGrab::AvanceLow, TapeMode::Play, TapeMode::PlaySlowestFwd},
      {&TGrab::AvanceMedium, TapeMode::Play, TapeMode::PlayFastestFwd},
      {&TGrab::AvanceHigh, TapeMode::Stop, TapeMode::FastForward},  // stopped: winds
      {&TGrab::AvanceHigh, TapeMode::Play, TapeMode::PlayFastestFwd},
      {&TGrab::AvanceHigh, TapeMode::Freeze, TapeMode::PlayFastestFwd},
      {&TGrab::ReculeLow, TapeMode::Play, TapeMode::PlaySlowestRev},
      {&TGrab::ReculeMedium, TapeMode::Play, TapeMode::PlayFastestRev},
      {&TGrab::ReculeHigh, TapeMode::Stop, TapeMode::Rewind},
      {&TGrab::ReculeHigh, TapeMode::Play, TapeMode::PlayFastestRev},
      {&TGrab::Play, TapeMode::Stop, TapeMode::Play},
      {&TGrab::Pause, TapeMode::Play, TapeMode::Freeze},
      {&TGrab::Stop, TapeMode::Play, TapeMode::Stop},
  };
  ScriptedDeck& tape = openDeck();
  ASSERT_TRUE(source->IsTape);
  for (const Case& c : cases) {
    tape.mode = c.modeBefore;
    (source.get()->*c.operation)();
    EXPECT_EQ(tape.mode, c.modeSet) << "from " << c.modeBefore;
  }
}

TEST_F(CaptureSourceTest, StateFollowsTheDeckAndAFailedReadingKeepsTheLastMode) {
  ScriptedDeck& tape = openDeck();
  // Play, Freeze and Stop map to states 3, 2 and 1, while a winding mode such as FastForward gives
  // 0, the same as a webcam.
  const std::pair<int, int> states[] = {
      {TapeMode::Play, 3}, {TapeMode::Stop, 1}, {TapeMode::Freeze, 2}, {TapeMode::FastForward, 0}};
  for (auto [mode, state] : states) {
    tape.mode = mode;
    EXPECT_EQ(source->GetState(), state);
  }
  tape.mode = TapeMode::Play;
  tape.timecode = 0x00101520;
  TGrabCapturePosition position;
  source->GetPosition(position);
  EXPECT_EQ(position.GetText(), "0:10:15:20");
  EXPECT_EQ(source->TransportMode, TapeMode::Play);
  tape.answers = false;  // the deck stops answering
  tape.mode = TapeMode::Stop;
  // The failed timecode reading shows as 0:00:00:00. The failed mode reading leaves TransportMode
  // at the Play read before, not the deck's new Stop.
  source->GetPosition(position);
  EXPECT_EQ(position.GetText(), "0:00:00:00");
  EXPECT_EQ(source->TransportMode, TapeMode::Play);
}

TEST_F(CaptureSourceTest, ShuttleStepsPickTheModeFromTheDistanceAndEndOnTheFifthHit) {
  // Target 0:12:00:10; each reading gives the mode the step chooses.
  struct Case {
    uint32_t reading;
    int mode;
  };
  // Readings are binary-coded like the deck's. A target hours or minutes away winds the tape;
  // within a minute the seconds and then the frames choose fast or slow play, forward when before
  // the target and backward when after it.
  const Case cases[] = {
      {0x02000000, TapeMode::Rewind},          // two hours after
      {0x00100000, TapeMode::FastForward},     // two minutes before
      {0x00110000, TapeMode::PlayFastestFwd},  // a minute before: seconds decide
      {0x00115810, TapeMode::PlayFastestFwd},  // two seconds before, frames not yet passed
      {0x00115811, TapeMode::PlaySlowestFwd},  // two seconds before, frames passed
      {0x00115924, TapeMode::PlaySlowestFwd}, {0x00120005, TapeMode::PlaySlowestFwd},
      {0x00120015, TapeMode::PlaySlowestRev}, {0x00120110, TapeMode::PlaySlowestRev},
      {0x00120209, TapeMode::PlaySlowestRev},  // two seconds after, frames not yet back
      {0x00120211, TapeMode::PlayFastestRev}, {0x00120300, TapeMode::PlayFastestRev},
      {0x00140000, TapeMode::Rewind},
  };
  ScriptedDeck& tape = openDeck();
  TGrabCapturePosition position;
  position.SetText("0:12:00:10");
  source->SetPosition(position, false);
  ASSERT_TRUE(source->TapeSeekPending);
  for (const Case& c : cases) {
    tape.timecode = c.reading;
    source->GetPosition(position);
    EXPECT_EQ(tape.mode, c.mode) << std::hex << c.reading;
  }
  // A reading on the target freezes the tape. The shuttle stays pending through four such readings
  // and ends on the fifth.
  tape.timecode = 0x00120010;
  for (int hit = 1; hit <= 5; ++hit) {
    EXPECT_TRUE(source->TapeSeekPending) << hit;
    source->GetPosition(position);
    EXPECT_EQ(tape.mode, TapeMode::Freeze);
  }
  EXPECT_FALSE(source->TapeSeekPending);

  // SetPosition with the same target starts a new shuttle, which Pause then cancels.
  source->SetPosition(position, false);
  EXPECT_TRUE(source->TapeSeekPending);
  source->Pause();  // a tape command cancels the shuttle
  EXPECT_FALSE(source->TapeSeekPending);
}

TEST_F(CaptureSourceTest, DestroyingStopsTheTapeAndRestoresTheLostHandler) {
  bool previousCalled = false;
  // The graph's earlier lost-device handler must be set aside while the source's handler is
  // installed, and put back when the source is destroyed.
  dm.graph.OnDeviceLost = [&] { previousCalled = true; };
  openDeck().mode = TapeMode::Play;
  // The mode list is taken before the reset because the deck is destroyed with the source.
  const auto modes = deck->modesSet;
  bool handlerCalled = false;
  source->SetDeviceLostHandler([&] { handlerCalled = true; });
  dm.graph.OnDeviceLost();
  EXPECT_TRUE(handlerCalled);
  EXPECT_FALSE(previousCalled);
  source.reset();
  ASSERT_FALSE(modes->empty());
  EXPECT_EQ(modes->back(), TapeMode::Stop);
  dm.graph.OnDeviceLost();
  EXPECT_TRUE(previousCalled);
}
