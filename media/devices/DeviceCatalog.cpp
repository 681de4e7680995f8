/*
 * Builds the capture device list from up to three sources and opens a device from an entry.
 * ListCaptureDevices concatenates the video devices, the FireWire units and the simulated devices.
 * FindFilter tries the simulated set first, then the real sources. When that fails, it falls back
 * to a device of the same name. The format store and the FireWire bus are handed to the devices it
 * opens.
 */
#include "media/devices/DeviceCatalog.h"

#include <exception>

#include "media/MediaLog.h"
#include "media/devices/FireWireDevices.h"
#include "media/devices/VideoDevices.h"

namespace {

// Names compare like the system's friendly names: A to Z without regard to case.
QString foldAsciiCase(const QString& text) {
  QString folded = text;
  // Only ASCII A to Z are lowered; "É" or "ß" stay as they are.
  for (QChar& c : folded)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return folded;
}

}  // namespace

DeviceCatalog::DeviceCatalog() : DeviceCatalog(Options()) {}

DeviceCatalog::DeviceCatalog(Options options)
    : m_options(std::move(options)),
      m_formats(std::make_shared<CaptureFormatStore>(m_options.formatFile)),
      m_fireWireBus(firewire::SystemBus()) {
  // Otherwise m_simulated stays null, which is what Simulated() reports.
  if (m_options.simulatedDevices)
    m_simulated = std::make_unique<SimulatedDeviceSet>(m_options.tapeClock, m_options.tapeFile);
}

bool DeviceCatalog::ListCaptureDevices(QList<CaptureDeviceEntry>& devices) {
  devices.clear();
  try {
    if (m_options.realDevices) {
      devices += videodevices::ListDevices();
      devices += firewire::ListUnits(*m_fireWireBus);
    }
    if (m_simulated) devices += m_simulated->Entries();
    return true;
  } catch (const std::exception& error) {
    qCWarning(lcMedia) << "device enumeration failed:" << error.what();
    return false;
  }
}

std::unique_ptr<CaptureDevice> DeviceCatalog::FindFilter(const CaptureDeviceEntry& entry) {
  // With realDevices off, only the simulated set is asked.
  const auto open = [this](const CaptureDeviceEntry& wanted) -> std::unique_ptr<CaptureDevice> {
    if (m_simulated)
      if (auto device = m_simulated->Open(wanted, m_formats)) return device;
    if (!m_options.realDevices) return nullptr;
    if (auto device = videodevices::OpenDevice(wanted, m_formats)) return device;
    return firewire::OpenUnit(wanted, *m_fireWireBus);
  };
  if (auto device = open(entry)) return device;
  // A device known by its name only (a command list, a device that came back under another
  // path): the first one of that name.
  QList<CaptureDeviceEntry> devices;
  ListCaptureDevices(devices);
  for (const CaptureDeviceEntry& each : devices)
    if (foldAsciiCase(each.name) == foldAsciiCase(entry.name) && each.id != entry.id)
      return open(each);
  return nullptr;
}
