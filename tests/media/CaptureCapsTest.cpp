// The formats a device's caps offer and the caps that ask for one; the tuner's frequency units.
#include <gtest/gtest.h>

#include "media/GstRuntime.h"
#include "media/devices/CaptureCaps.h"
#include "media/devices/V4l2Device.h"

namespace {

TEST(CaptureCapsTest, OneFormatPerPixelFormatSizeAndRate) {
  EnsureGstInitialised();
  auto caps = GstRef<GstCaps>::adopt(gst_caps_from_string(
      "video/x-raw, format=(string){ YUY2, NV12 }, width=(int)640, height=(int)480, "
      "framerate=(fraction){ 30/1, 15/1 }; "
      "image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction)30000/1001; "
      "video/x-dv, systemstream=(boolean)true, width=(int)720, height=(int)576, "
      "framerate=(fraction)25/1; "
      "video/x-raw, format=(string)YUY2, width=(int)[ 16, 4096 ], height=(int)480, "
      "framerate=(fraction)30/1; "
      "video/x-bayer, format=(string)rggb, width=(int)640, height=(int)480, "
      "framerate=(fraction)30/1"));
  ASSERT_TRUE(caps);
  const QList<CaptureFormat> formats = FormatsOfCaps(caps.get());
  const QList<CaptureFormat> expected = {
      {"YUY2", 640, 480, 30, 1}, {"YUY2", 640, 480, 15, 1},        {"NV12", 640, 480, 30, 1},
      {"NV12", 640, 480, 15, 1}, {"MJPG", 1280, 720, 30000, 1001}, {"DV", 720, 576, 25, 1}};
  EXPECT_EQ(formats, expected);

  // Each format asks for caps the device's caps hold.
  for (const CaptureFormat& format : formats) {
    const GstRef<GstCaps> asked = CapsOfFormat(format);
    EXPECT_TRUE(gst_caps_is_subset(asked.get(), caps.get())) << format.text().toStdString();
    EXPECT_EQ(FormatsOfCaps(asked.get()), QList<CaptureFormat>({format}));
  }
}

TEST(CaptureCapsTest, TunerFrequencyUnits) {
  // 62.5 kHz units (TV tuners) and 62.5 Hz units (low-frequency tuners), as kHz.
  EXPECT_EQ(TunerUnitsToKHz(7668, false), 479250u);
  EXPECT_EQ(KHzToTunerUnits(479250, false), 7668u);
  EXPECT_EQ(TunerUnitsToKHz(16 * 100000, true), 100000u);
  EXPECT_EQ(KHzToTunerUnits(100000, true), 1600000u);
  EXPECT_EQ(KHzToTunerUnits(UINT32_MAX, true), UINT32_MAX);  // clamped, not wrapped
}

}  // namespace
