// The video devices of the device monitor ("Video/Source", all devices shown: V4L2 webcams and
// capture cards, PipeWire cameras), each identified by its device path or object id.
#pragma once

#include <QList>
#include <memory>

#include "core/devices/CaptureDevice.h"
#include "core/devices/CaptureFormatStore.h"

namespace videodevices {

// The usable devices (whose element reaches READY), in the monitor's order. Two devices of the
// same name are two entries with different ids.
QList<CaptureDeviceEntry> ListDevices();
// The device of that id; null when it is not there now.
// `formats`: where the format chosen for it is kept.
std::unique_ptr<CaptureDevice> OpenDevice(const CaptureDeviceEntry& entry,
                                          std::shared_ptr<const CaptureFormatStore> formats = {});

}  // namespace videodevices
