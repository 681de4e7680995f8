// Which video devices the capture menu lists, and the identity each is opened by, from what the
// device monitor says of them as plain data. On a PipeWire desktop with every device shown, a
// camera comes twice, from PipeWire and from V4L2: PipeWire's is listed, the V4L2 one only when
// every device is asked for. Each provider's entry has an identity of its own: a V4L2 device
// keeps its node path ("video:/dev/video0", as kept settings know it), a PipeWire one is
// "video:pipewire:" and its object path.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/devices/CaptureDevice.h"
#include "core/devices/CaptureFormatStore.h"
#include "media/devices/V4l2Calls.h"

class V4l2Settings;

namespace videodevices {

struct MonitoredDevice {
  enum class Provider { V4l2, PipeWire, Other };
  Provider provider = Provider::Other;
  QString name;
  QString v4l2Path;      // the V4L2 node behind it; empty when it has none
  QString objectPath;    // PipeWire's object.path ("v4l2:/dev/video0"), or node.name
  QString objectSerial;  // PipeWire's object.serial: for this session only
  bool usable = true;    // its element reaches READY
};

struct ListedDevice {
  int place = 0;  // in the monitor's list
  CaptureDeviceEntry entry;
};

// The identity of the device at `place` in the monitor's list.
QString IdentityOf(const MonitoredDevice& device, int place);
// The devices to list, in the monitor's order. `everyDevice`: V4L2 nodes PipeWire runs too.
QList<ListedDevice> ListedDevices(const QList<MonitoredDevice>& devices, bool everyDevice);
// The settings of a device: those of its V4L2 node (a camera PipeWire runs included: its
// controls are set beside PipeWire's stream) when the node opens and answers; none otherwise,
// said in the log.
std::unique_ptr<V4l2Settings> SettingsOf(const MonitoredDevice& device,
                                         QList<CaptureFormat> formats,
                                         std::shared_ptr<const CaptureFormatStore> store,
                                         const QString& id,
                                         std::shared_ptr<v4l2::Calls> calls = v4l2::SystemCalls());
// PICTOREL_EVERY_VIDEO_DEVICE=1 lists the V4L2 nodes PipeWire runs as well.
bool EveryDeviceByEnvironment();

}  // namespace videodevices
