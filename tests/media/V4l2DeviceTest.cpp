// The V4L2 settings against a twin of a capture card that answers as a driver does: the controls
// it lists and how they are read and written, on drivers with and without the extended query;
// the tuner of the routed input and the standard it has; an input or standard asked for while
// the card streams; a kept format the card no longer offers.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>

#include "media/devices/V4l2Device.h"
#include "tests/support/TwinV4l2Card.h"

namespace {

// Open receives this path, and the last test checks that the twin saw this same path opened.
constexpr const char* CardPath = "/dev/video7";

// The twin is declared before the settings, so it is built first and can be handed to
// V4l2Settings::Open in the same initializer list. The settings are null when Open fails.
struct Card {
  explicit Card(TwinV4l2Card::Options options = {},
                std::shared_ptr<const CaptureFormatStore> store = nullptr,
                QList<CaptureFormat> formats = {})
      : twin(std::make_shared<TwinV4l2Card>(options)),
        settings(V4l2Settings::Open(CardPath, std::move(formats), std::move(store),
                                    "video:/dev/video7", twin)) {}

  // Calls Controls() afresh on every lookup, which the volatile-control test depends on. Returns
  // nullopt when the id is not listed.
  std::optional<DeviceControl> control(uint32_t id) {
    for (const DeviceControl& each : settings->Controls())
      if (each.id == id) return each;
    return std::nullopt;
  }
  // Routes output 0 to the given input; true only when the routing answers S_OK.
  bool route(int input) { return settings->InputRouting()->Route(0, input) == S_OK; }
  // Gives the index of the name in the tuner's standards list, or -1 when the name is absent. The
  // return value of GetTuner is not checked.
  int standardNamed(const QString& name) {
    TunerState tuner;
    settings->GetTuner(tuner);
    return int(tuner.standards.indexOf(name));
  }

  std::shared_ptr<TwinV4l2Card> twin;
  std::unique_ptr<V4l2Settings> settings;
};

// Either kind of driver: one that knows VIDIOC_QUERY_EXT_CTRL, one that knows only QUERYCTRL.
class V4l2ControlsTest : public testing::TestWithParam<bool> {
 protected:
  // The test parameter decides whether the twin answers VIDIOC_QUERY_EXT_CTRL or only QUERYCTRL.
  V4l2ControlsTest() : card(TwinV4l2Card::Options{.extendedQueries = GetParam()}) {}
  Card card;
};

INSTANTIATE_TEST_SUITE_P(Drivers, V4l2ControlsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "ExtendedQuery" : "QueryCtrlOnly";
                         });

TEST_P(V4l2ControlsTest, ReadOnlyAndInactiveControlsAreShownDisabled) {
  ASSERT_NE(card.settings, nullptr);
  // Each pair is a control id and whether it is listed as enabled.
  const std::pair<uint32_t, bool> cases[] = {
      {V4L2_CID_BRIGHTNESS, true},
      {V4L2_CID_AUTOGAIN, true},
      {V4L2_CID_HUE, false},
      {TwinV4l2Card::ReadOnlyId, false},
      {V4L2_CID_EXPOSURE_ABSOLUTE, false},
      {V4L2_CID_HBLANK, false},
      {V4L2_CID_VBLANK, true},
  };
  for (const auto& [id, enabled] : cases) {
    const auto control = card.control(id);
    // On failure the id is printed in hex, the form V4L2 ids are usually read in.
    ASSERT_TRUE(control) << std::hex << id;
    EXPECT_EQ(control->enabled, enabled) << control->name.toStdString();
  }
  // A read-only control still shows the driver's value.
  EXPECT_EQ(card.control(TwinV4l2Card::ReadOnlyId)->value, 17);
}

TEST_P(V4l2ControlsTest, VolatileControlIsReadAtEveryListing) {
  ASSERT_NE(card.settings, nullptr);
  const auto first = card.control(V4L2_CID_GAIN);
  const auto second = card.control(V4L2_CID_GAIN);
  ASSERT_TRUE(first && second);
  // Two listings in a row give different gain values, and the second matches the twin's current
  // value, so the value is read from the driver at each listing.
  EXPECT_NE(first->value, second->value);
  EXPECT_EQ(second->value, card.twin->ControlOf(V4L2_CID_GAIN).value);
}

TEST_P(V4l2ControlsTest, WriteOnlyControlsAreListedButNeverRead) {
  ASSERT_NE(card.settings, nullptr);
  for (const uint32_t id : {uint32_t(V4L2_CID_PAN_RELATIVE), uint32_t(TwinV4l2Card::ButtonId)}) {
    const auto control = card.control(id);
    ASSERT_TRUE(control) << std::hex << id;
    // A write-only control shows its default value, and the twin records no read of it.
    EXPECT_EQ(control->value, control->defaultValue);
    EXPECT_FALSE(card.twin->Reads().contains(id)) << control->name.toStdString();
  }
  EXPECT_TRUE(card.settings->SetControl(V4L2_CID_PAN_RELATIVE, 400));
  EXPECT_EQ(card.twin->Writes().last(),
            std::make_pair(uint32_t(V4L2_CID_PAN_RELATIVE), int64_t(400)));
}

TEST_P(V4l2ControlsTest, MenusHoldOnlyTheItemsTheDriverAnswers) {
  ASSERT_NE(card.settings, nullptr);
  using Items = QList<std::pair<int64_t, QString>>;
  // The gaps in the indexes (2, 5 and 6 missing) show that items the driver does not answer are
  // dropped. Integer menu items are named by their values, so index 4 reads "5".
  const std::pair<uint32_t, Items> cases[] = {
      {TwinV4l2Card::MenuId, {{1, "Menu Item 1"}, {3, "Menu Item 3"}, {4, "Menu Item 4"}}},
      {TwinV4l2Card::IntegerMenuId,
       {{2, "2"}, {3, "3"}, {4, "5"}, {5, "8"}, {6, "13"}, {7, "21"}, {8, "42"}}},
      {V4L2_CID_EXPOSURE_AUTO, {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}}},
  };
  for (const auto& [id, items] : cases) {
    const auto control = card.control(id);
    ASSERT_TRUE(control) << std::hex << id;
    EXPECT_EQ(control->kind, DeviceControl::Kind::Menu);
    EXPECT_EQ(control->items, items) << control->name.toStdString();
  }
}

TEST_P(V4l2ControlsTest, SettingAControlReachesTheDriver) {
  ASSERT_NE(card.settings, nullptr);
  EXPECT_TRUE(card.settings->SetControl(V4L2_CID_BRIGHTNESS, 77));
  EXPECT_EQ(card.twin->ControlOf(V4L2_CID_BRIGHTNESS).value, 77);
  EXPECT_EQ(card.control(V4L2_CID_BRIGHTNESS)->value, 77);
  // The driver refuses a read-only control, and the refusal is told.
  EXPECT_FALSE(card.settings->SetControl(TwinV4l2Card::ReadOnlyId, 1));
  EXPECT_EQ(card.twin->ControlOf(TwinV4l2Card::ReadOnlyId).value, 17);
}

TEST_P(V4l2ControlsTest, ValuesNoEditorShowsAreLeftOut) {
  ASSERT_NE(card.settings, nullptr);
  // None of these ids may appear in the listing: the 64-bit, bitmask, string, array and class
  // controls. The small 64-bit control is listed, as a later test shows.
  for (const uint32_t id : {uint32_t(TwinV4l2Card::Integer64Id), uint32_t(TwinV4l2Card::BitmaskId),
                            uint32_t(TwinV4l2Card::StringId), uint32_t(TwinV4l2Card::ArrayId),
                            uint32_t(V4L2_CID_USER_CLASS), uint32_t(V4L2_CID_CAMERA_CLASS)})
    EXPECT_FALSE(card.control(id)) << std::hex << id;
}

TEST(V4l2DeviceTest, DriverWithoutExtendedQueryListsItsControlsThroughQueryCtrl) {
  Card old(TwinV4l2Card::Options{.extendedQueries = false});
  Card current;
  ASSERT_NE(old.settings, nullptr);
  QList<uint32_t> oldIds, currentIds;
  for (const DeviceControl& each : old.settings->Controls()) oldIds << each.id;
  for (const DeviceControl& each : current.settings->Controls()) currentIds << each.id;
  // The same controls, but for the 64-bit one the old query gives no range for.
  currentIds.removeOne(TwinV4l2Card::SmallInteger64Id);
  EXPECT_EQ(oldIds, currentIds);
  // The old driver must be reached through QUERYCTRL and G_CTRL, and never through G_EXT_CTRLS.
  EXPECT_GT(old.twin->Count(VIDIOC_QUERYCTRL), 0);
  EXPECT_EQ(old.twin->Count(VIDIOC_G_EXT_CTRLS), 0);
  EXPECT_GT(old.twin->Count(VIDIOC_G_CTRL), 0);
}

TEST(V4l2DeviceTest, SixtyFourBitControlKeepsItsWholeValue) {
  Card card;
  ASSERT_NE(card.settings, nullptr);
  const auto control = card.control(TwinV4l2Card::SmallInteger64Id);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->kind, DeviceControl::Kind::Integer);
  // The range -1000 to 1000000 and the write of 765432 check that the whole 64-bit value is kept.
  EXPECT_EQ(control->minimum, -1000);
  EXPECT_EQ(control->maximum, 1000000);
  EXPECT_EQ(control->value, 500);
  EXPECT_TRUE(card.settings->SetControl(TwinV4l2Card::SmallInteger64Id, 765432));
  EXPECT_EQ(card.twin->ControlOf(TwinV4l2Card::SmallInteger64Id).value, 765432);
}

TEST(V4l2DeviceTest, TunerIsTheRoutedInputsOwn) {
  // The tuner is placed at index 0 and then at 2. In both cases it appears only once input 1 is
  // routed, so it follows the routed input, not the index.
  for (const uint32_t tunerIndex : {0u, 2u}) {
    SCOPED_TRACE(tunerIndex);
    Card card(TwinV4l2Card::Options{.tvTuner = tunerIndex});
    ASSERT_NE(card.settings, nullptr);
    TunerState tuner;
    // The camera input has no tuner.
    EXPECT_FALSE(card.settings->GetTuner(tuner));
    ASSERT_TRUE(card.route(1));
    ASSERT_TRUE(card.settings->GetTuner(tuner));
    EXPECT_EQ(tuner.minimum, 44000u);
    EXPECT_EQ(tuner.maximum, 958000u);
    EXPECT_EQ(tuner.frequency, 479250u);
    EXPECT_TRUE(card.settings->SetFrequency(503250));
    // Frequencies are given in kHz, and the twin holds them as KHzToTunerUnits(value, false).
    EXPECT_EQ(card.twin->Frequency(), KHzToTunerUnits(503250, false));
  }
}

TEST(V4l2DeviceTest, StandardShownIsTheOneTheDriverHas) {
  const std::pair<v4l2_std_id, QString> cases[] = {
      {V4L2_STD_PAL_BG, "PAL-BG"},
      {V4L2_STD_PAL_DK, "PAL-DK"},
      {V4L2_STD_NTSC_M, "NTSC-M"},
      {V4L2_STD_SECAM, "SECAM"},
      {V4L2_STD_PAL, "PAL"},
      // A single system the list does not name: the narrowest standard holding it.
      {V4L2_STD_PAL_B, "PAL-BG"},
  };
  for (const auto& [id, name] : cases) {
    SCOPED_TRACE(name.toStdString());
    Card card;
    ASSERT_TRUE(card.route(1));
    v4l2_std_id asked = id;
    // Sets the standard on the twin directly through its ioctl, so the settings must read back
    // whatever the driver has, not what they set themselves.
    ASSERT_EQ(card.twin->ioctl(TwinV4l2Card::Fd, VIDIOC_S_STD, &asked), 0);
    TunerState tuner;
    ASSERT_TRUE(card.settings->GetTuner(tuner));
    ASSERT_GE(tuner.standard, 0);
    EXPECT_EQ(tuner.standards[tuner.standard], name);
  }
}

TEST(V4l2DeviceTest, InputAndStandardRefusedWhileStreamingAreSetWhenTheStreamStops) {
  Card card;
  ASSERT_TRUE(card.route(1));
  const int secam = card.standardNamed("SECAM");
  ASSERT_GE(secam, 0);
  card.twin->SetStreaming(true);
  // While the twin streams, routing and setting the standard still report success, but the twin
  // stays on input 1.
  EXPECT_TRUE(card.route(2));
  EXPECT_TRUE(card.settings->SetStandard(secam));
  EXPECT_EQ(card.twin->Input(), 1u);
  // The switch shows the input chosen.
  int32_t routed = -1;
  EXPECT_EQ(card.settings->InputRouting()->IsRoutedTo(0, routed), S_OK);
  EXPECT_EQ(routed, 2);

  card.twin->SetStreaming(false);
  // Once streaming stops, ApplyDeferred applies input 2 and then SECAM on input 2, and leaves no
  // notices.
  EXPECT_TRUE(card.settings->ApplyDeferred());
  EXPECT_EQ(card.twin->Input(), 2u);
  EXPECT_EQ(card.twin->Standard(2), V4L2_STD_SECAM);
  EXPECT_TRUE(card.settings->TakeNotices().isEmpty());
}

TEST(V4l2DeviceTest, DeferredChangeTheDriverStillRefusesIsReported) {
  Card card;
  ASSERT_TRUE(card.route(1));
  const int secam = card.standardNamed("SECAM");
  card.twin->SetStreaming(true);
  EXPECT_TRUE(card.route(2));
  EXPECT_TRUE(card.settings->SetStandard(secam));
  // Another program keeps the card streaming.
  EXPECT_FALSE(card.settings->ApplyDeferred());
  EXPECT_EQ(card.twin->Input(), 1u);
  const QStringList notices = card.settings->TakeNotices();
  // One notice for the input and one for the standard, in that order.
  ASSERT_EQ(notices.size(), 2);
  EXPECT_TRUE(notices[0].contains("S-Video 2")) << notices[0].toStdString();
  EXPECT_TRUE(notices[1].contains("SECAM")) << notices[1].toStdString();
  // Told once; nothing is left waiting.
  EXPECT_TRUE(card.settings->ApplyDeferred());
  EXPECT_TRUE(card.settings->TakeNotices().isEmpty());
}

TEST(V4l2DeviceTest, KeptFormatTheDeviceNoLongerOffersGivesWayWithANotice) {
  QTemporaryDir folder;
  auto store = std::make_shared<CaptureFormatStore>(folder.filePath("CaptureFormats.conf"));
  const CaptureFormat pal{"YUY2", 720, 576, 25, 1};
  const CaptureFormat ntsc{"YUY2", 720, 480, 30000, 1001};
  // The key matches the device name that Card passes to Open.
  ASSERT_TRUE(store->Save("video:/dev/video7", pal));

  // Gone at opening: the device's own choice.
  Card gone({}, store, {ntsc});
  ASSERT_NE(gone.settings, nullptr);
  // The store holds PAL but the device offers only NTSC, so no format is chosen and one notice
  // names the kept format.
  EXPECT_EQ(gone.settings->ChosenFormat(), std::nullopt);
  QStringList notices = gone.settings->TakeNotices();
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].contains(pal.text())) << notices[0].toStdString();

  // Gone since (another standard): the stream takes the device's choice, the kept one stays.
  Card since({}, store, {pal, ntsc});
  ASSERT_NE(since.settings, nullptr);
  EXPECT_EQ(since.settings->FormatFor({pal, ntsc}), pal);
  // An empty list of offered formats still yields the kept format.
  EXPECT_EQ(since.settings->FormatFor({}), pal);
  EXPECT_TRUE(since.settings->TakeNotices().isEmpty());
  // When PAL is no longer offered, FormatFor gives nullopt, yet ChosenFormat still holds PAL, and
  // a single notice is given.
  EXPECT_EQ(since.settings->FormatFor({ntsc}), std::nullopt);
  EXPECT_EQ(since.settings->ChosenFormat(), pal);
  notices = since.settings->TakeNotices();
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].contains(pal.text())) << notices[0].toStdString();
}

TEST(V4l2DeviceTest, NodeThatCannotBeOpenedOffersNoSettings) {
  // An open that fails with EACCES leaves the settings null.
  Card card(TwinV4l2Card::Options{.openError = EACCES});
  EXPECT_EQ(card.settings, nullptr);
  Card opened;
  ASSERT_NE(opened.settings, nullptr);
  EXPECT_EQ(opened.twin->OpenedPath(), CardPath);
  opened.settings.reset();
  // Destroying the settings closes the twin's device node.
  EXPECT_FALSE(opened.twin->IsOpen());
}

}  // namespace
