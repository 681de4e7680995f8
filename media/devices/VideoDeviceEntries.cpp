/*
 * Turns the monitor's plain device descriptions into capture menu entries and the identities they
 * open by. ListedDevices first gathers the V4L2 node paths that PipeWire devices sit on. It then
 * walks the devices in order, dropping unusable ones and, unless every device is asked for, each
 * V4L2 device behind one of those paths; each kept entry carries IdentityOf's identity for its
 * place. SettingsOf opens V4L2 settings only for a device with a node path.
 */
#include "media/devices/VideoDeviceEntries.h"

#include <QSet>

#include "media/MediaLog.h"
#include "media/devices/V4l2Device.h"

namespace videodevices {
namespace {

const QString IdPrefix = QStringLiteral("video:");
const QString PipeWirePrefix = QStringLiteral("pipewire:");

}  // namespace

QString IdentityOf(const MonitoredDevice& device, int place) {
  // The fallback for a device without a lasting path: a device named "Cam" at place 2 becomes
  // "video:Cam#2" (or "video:pipewire:Cam#2"), so it matches only while the monitor keeps the same
  // order.
  const QString byName = device.name + QLatin1Char('#') + QString::number(place);
  switch (device.provider) {
    case MonitoredDevice::Provider::PipeWire:
      // The object path lasts from one session to the next; the serial does not.
      for (const QString& each : {device.objectPath, device.objectSerial})
        if (!each.isEmpty()) return IdPrefix + PipeWirePrefix + each;
      return IdPrefix + PipeWirePrefix + byName;
    case MonitoredDevice::Provider::V4l2:
    case MonitoredDevice::Provider::Other:
      return IdPrefix + (device.v4l2Path.isEmpty() ? byName : device.v4l2Path);
  }
  // Reached only for a provider value outside the enum, as the switch covers all three.
  return IdPrefix + byName;
}

QList<ListedDevice> ListedDevices(const QList<MonitoredDevice>& devices, bool everyDevice) {
  // Node paths that some PipeWire device in this list runs; a V4L2 device on one of them is the
  // same camera a second time.
  QSet<QString> runByPipeWire;
  for (const MonitoredDevice& device : devices)
    if (device.provider == MonitoredDevice::Provider::PipeWire && !device.v4l2Path.isEmpty())
      runByPipeWire.insert(device.v4l2Path);
  QList<ListedDevice> listed;
  for (int place = 0; place < devices.size(); ++place) {
    const MonitoredDevice& device = devices[place];
    if (!device.usable) {
      qCInfo(lcMedia) << "left out, cannot be opened:" << device.name;
      continue;
    }
    CaptureDeviceEntry entry{device.name, IdentityOf(device, place)};
    // Only a V4L2 device can be dropped or renamed here; PipeWire and Other devices are always
    // kept when usable.
    const bool twice = device.provider == MonitoredDevice::Provider::V4l2 &&
                       runByPipeWire.contains(device.v4l2Path);
    if (twice && !everyDevice) continue;
    // Shown beside PipeWire's entry of the same camera: told apart by name too.
    if (twice) entry.name += QStringLiteral(" (V4L2)");
    listed.push_back({place, entry});
  }
  return listed;
}

std::unique_ptr<V4l2Settings> SettingsOf(const MonitoredDevice& device,
                                         QList<CaptureFormat> formats,
                                         std::shared_ptr<const CaptureFormatStore> store,
                                         const QString& id, std::shared_ptr<v4l2::Calls> calls) {
  if (device.v4l2Path.isEmpty()) {
    qCInfo(lcMedia) << device.name << "has no V4L2 node: no settings";
    return nullptr;
  }
  auto settings =
      V4l2Settings::Open(device.v4l2Path, std::move(formats), std::move(store), id, calls);
  if (!settings) qCWarning(lcMedia) << device.name << "offers no settings";
  return settings;
}

bool EveryDeviceByEnvironment() {
  return qEnvironmentVariable("PICTOREL_EVERY_VIDEO_DEVICE") == QLatin1String("1");
}

}  // namespace videodevices
