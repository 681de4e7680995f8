#include "media/devices/VideoDevices.h"

#include <gst/gst.h>

#include "media/GstRef.h"
#include "media/GstRuntime.h"
#include "media/MediaLog.h"
#include "media/devices/CaptureCaps.h"
#include "media/devices/GstSourceDevice.h"
#include "media/devices/V4l2Device.h"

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

// The V4L2 device node behind a device; empty for devices that have none (PipeWire's own).
QString v4l2Path(GstDevice* device) {
  QString path;
  if (GstStructure* properties = gst_device_get_properties(device)) {
    if (const char* value = gst_structure_get_string(properties, "api.v4l2.path"))
      path = QString::fromUtf8(value);
    const char* api = gst_structure_get_string(properties, "device.api");
    if (path.isEmpty() && api && g_str_equal(api, "v4l2"))
      if (const char* value = gst_structure_get_string(properties, "device.path"))
        path = QString::fromUtf8(value);
    gst_structure_free(properties);
  }
  return path;
}

class MonitorDevice : public CaptureDevice, public GstSourceDevice {
 public:
  MonitorDevice(GstDevice* device, const QString& id,
                std::shared_ptr<const CaptureFormatStore> formats)
      : m_device(GstRef<GstDevice>::share(device)) {
    const QString path = v4l2Path(device);
    if (path.isEmpty()) return;
    auto caps = GstRef<GstCaps>::adopt(gst_device_get_caps(device));
    m_settings = V4l2Settings::Open(path, FormatsOfCaps(caps.get()), std::move(formats), id);
  }
  QString Name() const override { return displayName(m_device.get()); }
  CaptureSettings* Settings() override { return m_settings.get(); }
  GstRef<GstElement> CreateSourceElement() override {
    GstElement* element = gst_device_create_element(m_device.get(), nullptr);
    if (!element) return {};
    GstRef<GstElement> source = GstRef<GstElement>::adoptFloating(element);
    if (!m_settings || !m_settings->ChosenFormat()) return source;
    return withFormat(std::move(source), *m_settings->ChosenFormat());
  }

 private:
  // The device's element followed by a filter asking for the chosen format, in one bin.
  GstRef<GstElement> withFormat(GstRef<GstElement> source, const CaptureFormat& format) {
    GstRef<GstElement> bin = GstRef<GstElement>::adoptFloating(gst_bin_new(nullptr));
    GstRef<GstElement> filter =
        GstRef<GstElement>::adoptFloating(gst_element_factory_make("capsfilter", nullptr));
    if (!bin || !filter) return source;
    const GstRef<GstCaps> caps = CapsOfFormat(format);
    g_object_set(filter.get(), "caps", caps.get(), nullptr);
    // The bin takes references of its own.
    if (!gst_bin_add(GST_BIN(bin.get()), source.get()) ||
        !gst_bin_add(GST_BIN(bin.get()), filter.get()) ||
        !gst_element_link(source.get(), filter.get())) {
      qCWarning(lcMedia) << "the device does not take the format" << format.text()
                         << "; it chooses its own";
      gst_bin_remove(GST_BIN(bin.get()), source.get());
      return source;
    }
    auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(filter.get(), "src"));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", pad.get()));
    return bin;
  }

  GstRef<GstDevice> m_device;
  std::unique_ptr<V4l2Settings> m_settings;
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

std::unique_ptr<CaptureDevice> OpenDevice(const CaptureDeviceEntry& entry,
                                          std::shared_ptr<const CaptureFormatStore> formats) {
  if (!entry.id.startsWith(IdPrefix)) return nullptr;
  const DeviceList devices = monitorDevices();
  int place = 0;
  for (GList* each = devices.get(); each; each = each->next, ++place) {
    GstDevice* device = GST_DEVICE(each->data);
    if (identity(device, place) == entry.id)
      return std::make_unique<MonitorDevice>(device, entry.id, std::move(formats));
  }
  return nullptr;
}

}  // namespace videodevices
