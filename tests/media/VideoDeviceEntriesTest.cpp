// Which video devices the capture menu lists and the identity of each, from plain descriptions of
// what the device monitor says: a PipeWire desktop lists each camera twice (PipeWire's own and
// the V4L2 node it runs), a desktop without PipeWire once.
#include <gtest/gtest.h>

#include "media/devices/V4l2Device.h"
#include "media/devices/VideoDeviceEntries.h"
#include "tests/support/TwinV4l2Card.h"

// Found by the lists' comparison and the test's printer, beside the entry's own namespace.
static bool operator==(const CaptureDeviceEntry& a, const CaptureDeviceEntry& b) {
  // Entries match on name and id alone, so a list equals the expected one only when it has the
  // same entries in the same order.
  return a.name == b.name && a.id == b.id;
}

// Shows a mismatched entry as name = id in failure messages.
static void PrintTo(const CaptureDeviceEntry& entry, std::ostream* out) {
  *out << entry.name.toStdString() << " = " << entry.id.toStdString();
}

namespace videodevices {
namespace {

using Provider = MonitoredDevice::Provider;

MonitoredDevice pipeWire(const QString& name, const QString& node, const QString& serial) {
  // A PipeWire device with a node gets the path "v4l2:" plus that node, e.g. "/dev/video0" gives
  // "v4l2:/dev/video0". With no node it gets no path, and its expected id then falls back to the
  // serial, as in "video:pipewire:77" below.
  return {Provider::PipeWire, name, node, node.isEmpty() ? QString() : "v4l2:" + node, serial};
}
MonitoredDevice v4l2(const QString& name, const QString& node) {
  // A V4L2 device carries only a node; the expected ids give it "video:" plus that node.
  return {Provider::V4l2, name, node, {}, {}};
}

// One monitor report, with the entries expected in the default menu (listed) and when every device
// is shown (everyDevice).
struct Case {
  const char* what;
  QList<MonitoredDevice> devices;
  QList<CaptureDeviceEntry> listed;
  QList<CaptureDeviceEntry> everyDevice;
};

TEST(VideoDeviceEntriesTest, EachCameraOnceWithAnIdentityOfItsOwn) {
  MonitoredDevice unusable = v4l2("Broken Grabber", "/dev/video6");
  // Not usable, so neither list may show it.
  unusable.usable = false;
  // No node but a path, so its id is built from the path.
  MonitoredDevice libcamera{
      Provider::PipeWire, "Built-in Front Camera", {}, "libcamera:/base/soc/camera@10", "88"};
  // In the default list, a camera PipeWire runs hides its V4L2 node; with every device shown, the
  // node comes back with the suffix " (V4L2)".
  const Case cases[] = {
      {"PipeWire runs the webcam",
       {pipeWire("HD Webcam", "/dev/video0", "42"), v4l2("HD Webcam", "/dev/video0")},
       {{"HD Webcam", "video:pipewire:v4l2:/dev/video0"}},
       {{"HD Webcam", "video:pipewire:v4l2:/dev/video0"},
        {"HD Webcam (V4L2)", "video:/dev/video0"}}},
      {"no PipeWire",
       {v4l2("HD Webcam", "/dev/video0"), v4l2("TV Card", "/dev/video2")},
       {{"HD Webcam", "video:/dev/video0"}, {"TV Card", "video:/dev/video2"}},
       {{"HD Webcam", "video:/dev/video0"}, {"TV Card", "video:/dev/video2"}}},
      {"two cameras of one model, and a card PipeWire does not run",
       {pipeWire("USB Camera", "/dev/video0", "40"), pipeWire("USB Camera", "/dev/video2", "41"),
        v4l2("USB Camera", "/dev/video0"), v4l2("USB Camera", "/dev/video2"),
        v4l2("TV Card", "/dev/video4")},
       {{"USB Camera", "video:pipewire:v4l2:/dev/video0"},
        {"USB Camera", "video:pipewire:v4l2:/dev/video2"},
        {"TV Card", "video:/dev/video4"}},
       {{"USB Camera", "video:pipewire:v4l2:/dev/video0"},
        {"USB Camera", "video:pipewire:v4l2:/dev/video2"},
        {"USB Camera (V4L2)", "video:/dev/video0"},
        {"USB Camera (V4L2)", "video:/dev/video2"},
        {"TV Card", "video:/dev/video4"}}},
      {"a PipeWire camera without a V4L2 node, one without any path, an unusable node",
       {libcamera, pipeWire("Virtual Camera", "", "77"), unusable},
       {{"Built-in Front Camera", "video:pipewire:libcamera:/base/soc/camera@10"},
        {"Virtual Camera", "video:pipewire:77"}},
       {{"Built-in Front Camera", "video:pipewire:libcamera:/base/soc/camera@10"},
        {"Virtual Camera", "video:pipewire:77"}}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    // Each case is checked in both modes.
    for (const bool everyDevice : {false, true}) {
      QList<CaptureDeviceEntry> entries;
      // listed.place indexes each.devices, so IdentityOf can rebuild the id from the device the
      // entry came from.
      for (const ListedDevice& listed : ListedDevices(each.devices, everyDevice)) {
        entries << listed.entry;
        // Each entry opens the device it names.
        EXPECT_EQ(IdentityOf(each.devices[listed.place], listed.place), listed.entry.id);
      }
      // The mode is printed with a failure.
      EXPECT_EQ(entries, everyDevice ? each.everyDevice : each.listed) << everyDevice;
    }
  }
}

TEST(VideoDeviceEntriesTest, PipeWireCameraOffersSettingsOnlyWhenItsNodeAnswers) {
  const MonitoredDevice camera = pipeWire("HD Webcam", "/dev/video0", "42");
  const MonitoredDevice libcamera{
      Provider::PipeWire, "Built-in Front Camera", {}, "libcamera:/x", "88"};
  const struct {
    const char* what;
    MonitoredDevice device;
    int openError;
    bool settings;
  } cases[] = {
      {"its node opens", camera, 0, true},
      {"its node is not the user's to open", camera, EACCES, false},
      {"it has no node", libcamera, 0, false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    // openError is what opening the twin card reports; 0 lets it open.
    auto twin = std::make_shared<TwinV4l2Card>(TwinV4l2Card::Options{.openError = each.openError});
    // A null result means the camera offers no settings.
    const auto settings = SettingsOf(each.device, {}, nullptr, "id", twin);
    EXPECT_EQ(settings != nullptr, each.settings);
    if (settings) {
      // The settings open the V4L2 node behind the PipeWire device.
      EXPECT_EQ(twin->OpenedPath(), "/dev/video0");
      EXPECT_FALSE(settings->Controls().isEmpty());
    }
  }
}

}  // namespace
}  // namespace videodevices
