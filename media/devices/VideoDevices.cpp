#include "media/devices/VideoDevices.h"

#include <gst/gst.h>

#include "media/GstRef.h"
#include "media/GstRuntime.h"
#include "media/MediaLog.h"
#include "media/devices/GstSourceDevice.h"

namespace videodevices {
namespace {

const QString IdPrefix = QStringLiteral("video:");

struct MonitorDeleter {
  void operator()(GstDeviceMonitor* monitor) const {
    gst_device_monitor_stop(monitor);
    GstRefTraits<GstDeviceMonitor>::unref(monitor);
  }
};

struct ListDeleter {
  void operator()(GList* devices) const { g_list_free_full(devices, gst_object_unref); }
};
using DeviceList = std::unique_ptr<GList, ListDeleter>;

DeviceList monitorDevices() {
  EnsureGstInitialised();
  std::unique_ptr<GstDeviceMonitor, MonitorDeleter> monitor(gst_device_monitor_new());
  if (!monitor) return DeviceList();
  // Without it PipeWire hides the V4L2 devices it does not itself offer.
  gst_device_monitor_set_show_all_devices(monitor.get(), TRUE);
  gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
  return DeviceList(gst_device_monitor_get_devices(monitor.get()));
}

QString displayName(GstDevice* device) {
  GCharPtr name(gst_device_get_display_name(device));
  return QString::fromUtf8(name.get());
}

// What tells the device apart: its V4L2 device path, or PipeWire's object path or serial; the
// name and the place in the list when it says none.
QString identity(GstDevice* device, int place) {
  QString id;
  if (GstStructure* properties = gst_device_get_properties(device)) {
    for (const char* key : {"api.v4l2.path", "device.path", "object.path", "object.serial"}) {
      if (const char* value = gst_structure_get_string(properties, key)) {
        id = QString::fromUtf8(value);
        break;
      }
      guint64 serial = 0;
      if (gst_structure_get_uint64(properties, key, &serial)) {
        id = QString::number(serial);
        break;
      }
    }
    gst_structure_free(properties);
  }
  if (id.isEmpty()) id = displayName(device) + QLatin1Char('#') + QString::number(place);
  return IdPrefix + id;
}

bool isUsable(GstDevice* device) {
  GstElement* element = gst_device_create_element(device, nullptr);
  if (!element) return false;
  auto owned = GstRef<GstElement>::adoptFloating(element);
  const bool usable =
      gst_element_set_state(owned.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  gst_element_set_state(owned.get(), GST_STATE_NULL);
  return usable;
}

class MonitorDevice : public CaptureDevice, public GstSourceDevice {
 public:
  explicit MonitorDevice(GstDevice* device) : m_device(GstRef<GstDevice>::share(device)) {}
  QString Name() const override { return displayName(m_device.get()); }
  GstRef<GstElement> CreateSourceElement() override {
    GstElement* element = gst_device_create_element(m_device.get(), nullptr);
    if (!element) return {};
    return GstRef<GstElement>::adoptFloating(element);
  }

 private:
  GstRef<GstDevice> m_device;
};

}  // namespace

QList<CaptureDeviceEntry> ListDevices() {
  QList<CaptureDeviceEntry> entries;
  const DeviceList devices = monitorDevices();
  int place = 0;
  for (GList* each = devices.get(); each; each = each->next, ++place) {
    GstDevice* device = GST_DEVICE(each->data);
    if (isUsable(device))
      entries.push_back({displayName(device), identity(device, place)});
    else
      qCInfo(lcMedia) << "left out, cannot be opened:" << displayName(device);
  }
  return entries;
}

std::unique_ptr<CaptureDevice> OpenDevice(const CaptureDeviceEntry& entry) {
  if (!entry.id.startsWith(IdPrefix)) return nullptr;
  const DeviceList devices = monitorDevices();
  int place = 0;
  for (GList* each = devices.get(); each; each = each->next, ++place) {
    GstDevice* device = GST_DEVICE(each->data);
    if (identity(device, place) == entry.id) return std::make_unique<MonitorDevice>(device);
  }
  return nullptr;
}

}  // namespace videodevices
