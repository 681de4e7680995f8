// Every capture device the capture menu offers: the video devices of the device monitor, then the
// FireWire camcorders by their model names, then, when asked for, the simulated devices.
#pragma once

#include <memory>

#include "core/devices/CaptureDevice.h"
#include "core/devices/CaptureFormatStore.h"
#include "media/devices/FireWireBus.h"
#include "media/devices/SimulatedDevices.h"

class DeviceCatalog : public CaptureDeviceList {
 public:
  struct Options {
    bool realDevices = true;
    // The simulated camera and camcorder, after the real devices.
    bool simulatedDevices = SimulatedDeviceSet::EnabledByEnvironment();
    // The clock the simulated tape moves with (the steady clock when empty).
    SimulatedTape::Clock tapeClock;
    // A raw PAL DV file as the simulated camcorder's tape; empty for the virtual tape.
    QString tapeFile = SimulatedDeviceSet::TapeFileFromEnvironment();
    // Where the format chosen for each device is kept (empty: not kept).
    QString formatFile = CaptureFormatStore::standardPath();
  };
  DeviceCatalog();
  explicit DeviceCatalog(Options options);

  bool ListCaptureDevices(QList<CaptureDeviceEntry>& devices) override;
  std::unique_ptr<CaptureDevice> FindFilter(const CaptureDeviceEntry& entry) override;

  // Null when the simulated devices are not offered.
  SimulatedDeviceSet* Simulated() { return m_simulated.get(); }

 private:
  Options m_options;
  std::unique_ptr<SimulatedDeviceSet> m_simulated;
  std::shared_ptr<const CaptureFormatStore> m_formats;
  std::shared_ptr<firewire::Bus> m_fireWireBus;
};
