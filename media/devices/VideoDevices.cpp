/*
 * Reads the GStreamer device monitor's video sources, describes each as plain data for
 * VideoDeviceEntries, and opens the one whose identity matches. ListDevices probes each device by
 * bringing its element to READY and lets ListedDevices choose the entries. OpenDevice lists again
 * without probing and compares IdentityOf at each place, so an identity built from name and place
 * matches only while the monitor reports devices in the same order. The opened MonitorDevice
 * shares its GstDevice, holds settings from SettingsOf, and on each CreateSourceElement may wrap
 * the element with a capsfilter asking for the chosen format.
 */
#include "media/devices/VideoDevices.h"

#include <gst/gst.h>

#include "media/GstRef.h"
#include "media/GstRuntime.h"
#include "media/MediaLog.h"
#include "media/devices/CaptureCaps.h"
#include "media/devices/GstSourceDevice.h"
#include "media/devices/V4l2Device.h"
#include "media/devices/VideoDeviceEntries.h"

namespace videodevices {
namespace {

struct MonitorDeleter {
  // Stops the monitor before dropping its reference, whichever way monitorDevices returns.
  void operator()(GstDeviceMonitor* monitor) const {
    gst_device_monitor_stop(monitor);
    GstRefTraits<GstDeviceMonitor>::unref(monitor);
  }
};

struct ListDeleter {
  // Frees the list from gst_device_monitor_get_devices together with the reference it holds on
  // each device.
  void operator()(GList* devices) const { g_list_free_full(devices, gst_object_unref); }
};
using DeviceList = std::unique_ptr<GList, ListDeleter>;

DeviceList monitorDevices() {
  EnsureGstInitialised();
  std::unique_ptr<GstDeviceMonitor, MonitorDeleter> monitor(gst_device_monitor_new());
  // A null DeviceList serves as an empty list: the loops over it stop at once.
  if (!monitor) return DeviceList();
  // Without it PipeWire hides the V4L2 devices it does not itself offer; the ones it does
  // offer are told apart from its own entries afterwards (ListedDevices).
  gst_device_monitor_set_show_all_devices(monitor.get(), TRUE);
  // Only devices of the Video/Source class; null caps accept any caps within it.
  gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
  return DeviceList(gst_device_monitor_get_devices(monitor.get()));
}

QString displayName(GstDevice* device) {
  GCharPtr name(gst_device_get_display_name(device));
  return QString::fromUtf8(name.get());
}

// Properties come as strings or numbers depending on the provider, so each is tried as string,
// guint64, gint64, then guint and turned into text; a missing key, or one of another type, gives
// an empty string.
QString textProperty(const GstStructure* properties, const char* key) {
  if (const char* value = gst_structure_get_string(properties, key))
    return QString::fromUtf8(value);
  guint64 number = 0;
  if (gst_structure_get_uint64(properties, key, &number)) return QString::number(number);
  gint64 signedNumber = 0;
  if (gst_structure_get_int64(properties, key, &signedNumber)) return QString::number(signedNumber);
  guint small = 0;
  if (gst_structure_get_uint(properties, key, &small)) return QString::number(small);
  return {};
}

bool isUsable(GstDevice* device) {
  // A device whose element cannot be made counts as unusable.
  GstElement* element = gst_device_create_element(device, nullptr);
  if (!element) return false;
  auto owned = GstRef<GstElement>::adoptFloating(element);
  const bool usable =
      gst_element_set_state(owned.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  // Returned to NULL before the element is dropped, whatever READY gave.
  gst_element_set_state(owned.get(), GST_STATE_NULL);
  return usable;
}

// What the monitor says of a device, as the listing decides on it.
MonitoredDevice describe(GstDevice* device, bool probe) {
  // Provider follows the GObject type name; a device of any other type stays Other.
  MonitoredDevice described;
  described.name = displayName(device);
  const char* type = G_OBJECT_TYPE_NAME(device);
  if (g_str_equal(type, "GstV4l2Device"))
    described.provider = MonitoredDevice::Provider::V4l2;
  else if (g_str_equal(type, "GstPipeWireDevice"))
    described.provider = MonitoredDevice::Provider::PipeWire;
  if (GstStructure* properties = gst_device_get_properties(device)) {
    // PipeWire's api.v4l2.path first; device.path is taken only when device.api says v4l2, so no
    // other kind of path is ever used as a V4L2 node.
    described.v4l2Path = textProperty(properties, "api.v4l2.path");
    const QString api = textProperty(properties, "device.api");
    if (described.v4l2Path.isEmpty() && api == QLatin1String("v4l2"))
      described.v4l2Path = textProperty(properties, "device.path");
    // object.path falls back to node.name, object.serial to object.id; IdentityOf tries objectPath
    // before objectSerial.
    described.objectPath = textProperty(properties, "object.path");
    if (described.objectPath.isEmpty())
      described.objectPath = textProperty(properties, "node.name");
    described.objectSerial = textProperty(properties, "object.serial");
    if (described.objectSerial.isEmpty())
      described.objectSerial = textProperty(properties, "object.id");
    gst_structure_free(properties);
  }
  // Probing is done only when listing; OpenDevice passes false, so a device left out as unusable
  // still opens by its identity.
  if (probe) described.usable = isUsable(device);
  return described;
}

// The formats the device's element offers now, in READY (its input or standard may have changed
// since the monitor listed it); empty when it does not say.
QList<CaptureFormat> formatsNow(GstElement* element) {
  QList<CaptureFormat> formats;
  if (gst_element_set_state(element, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
    qCWarning(lcMedia) << "the device's element does not reach READY to tell its formats";
  } else if (auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "src"))) {
    auto caps = GstRef<GstCaps>::adopt(gst_pad_query_caps(pad.get(), nullptr));
    if (caps) formats = FormatsOfCaps(caps.get());
  }
  // Back to NULL whether READY was reached or not.
  gst_element_set_state(element, GST_STATE_NULL);
  return formats;
}

// A capture device bound to one monitor device; Name is read from the device each time it is
// asked.
class MonitorDevice : public CaptureDevice, public GstSourceDevice {
 public:
  MonitorDevice(GstDevice* device, const MonitoredDevice& described, const QString& id,
                std::shared_ptr<const CaptureFormatStore> formats)
      : m_device(GstRef<GstDevice>::share(device)) {
    auto caps = GstRef<GstCaps>::adopt(gst_device_get_caps(device));
    // Settings start from the caps the monitor reported; the element's formats are read only when
    // a source is made.
    m_settings = SettingsOf(described, FormatsOfCaps(caps.get()), std::move(formats), id);
  }
  QString Name() const override { return displayName(m_device.get()); }
  CaptureSettings* Settings() override { return m_settings.get(); }
  GstRef<GstElement> CreateSourceElement() override {
    GstElement* element = gst_device_create_element(m_device.get(), nullptr);
    if (!element) return {};
    GstRef<GstElement> source = GstRef<GstElement>::adoptFloating(element);
    // Without settings or a chosen format the bare element is returned and negotiation picks the
    // format.
    if (!m_settings || !m_settings->ChosenFormat()) return source;
    // A kept format the device no longer offers gives way to its own (with a notice).
    const std::optional<CaptureFormat> format = m_settings->FormatFor(formatsNow(element));
    // No format from FormatFor also leaves the element bare.
    if (!format) return source;
    return withFormat(std::move(source), *format);
  }

 private:
  // The device's element followed by a filter asking for the chosen format, in one bin.
  GstRef<GstElement> withFormat(GstRef<GstElement> source, const CaptureFormat& format) {
    GstRef<GstElement> bin = GstRef<GstElement>::adoptFloating(gst_bin_new(nullptr));
    GstRef<GstElement> filter =
        GstRef<GstElement>::adoptFloating(gst_element_factory_make("capsfilter", nullptr));
    // If either element cannot be made, the source goes unwrapped.
    if (!bin || !filter) return source;
    const GstRef<GstCaps> caps = CapsOfFormat(format);
    g_object_set(filter.get(), "caps", caps.get(), nullptr);
    // The bin takes references of its own.
    if (!gst_bin_add(GST_BIN(bin.get()), source.get()) ||
        !gst_bin_add(GST_BIN(bin.get()), filter.get()) ||
        !gst_element_link(source.get(), filter.get())) {
      qCWarning(lcMedia) << "the device does not take the format" << format.text()
                         << "; it chooses its own";
      // The source is taken back out of the bin so it can be returned alone; bin and filter are
      // released with their references.
      gst_bin_remove(GST_BIN(bin.get()), source.get());
      return source;
    }
    auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(filter.get(), "src"));
    // The ghost pad exposes the filter's src as the bin's src, so callers link the bin as they
    // would the bare element.
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", pad.get()));
    return bin;
  }

  GstRef<GstDevice> m_device;
  std::unique_ptr<V4l2Settings> m_settings;
};

}  // namespace

QList<CaptureDeviceEntry> ListDevices() {
  // Every device is described with probing; the place each ListedDevice carries is dropped here.
  const DeviceList devices = monitorDevices();
  QList<MonitoredDevice> described;
  for (GList* each = devices.get(); each; each = each->next)
    described << describe(GST_DEVICE(each->data), true);
  QList<CaptureDeviceEntry> entries;
  for (const ListedDevice& listed : ListedDevices(described, EveryDeviceByEnvironment()))
    entries << listed.entry;
  return entries;
}

std::unique_ptr<CaptureDevice> OpenDevice(const CaptureDeviceEntry& entry,
                                          std::shared_ptr<const CaptureFormatStore> formats) {
  // Any id outside this module's prefix gives null without listing.
  if (!entry.id.startsWith(QLatin1String("video:"))) return nullptr;
  const DeviceList devices = monitorDevices();
  int place = 0;
  // A device listed or not: an identity kept from a run with every device shown opens too.
  for (GList* each = devices.get(); each; each = each->next, ++place) {
    GstDevice* device = GST_DEVICE(each->data);
    // place counts every device of the monitor, usable or not, as in ListDevices, so identities
    // built from name and place agree between the two.
    const MonitoredDevice described = describe(device, false);
    if (IdentityOf(described, place) == entry.id)
      return std::make_unique<MonitorDevice>(device, described, entry.id, std::move(formats));
  }
  return nullptr;
}

}  // namespace videodevices
