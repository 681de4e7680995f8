// Live capture devices as the rest of the program sees them: the list the capture menu shows, an
// opened device, and a tape deck's transport and timecode reader. The media layer implements them
// for real hardware (video devices, FireWire camcorders) and for the simulated twins.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

// The tape transport modes, as the window and the capture source read and set them.
namespace TapeMode {
constexpr int Play = 4296;
constexpr int Stop = 4297;
constexpr int Freeze = 4298;  // pause
constexpr int FastForward = 4300;
constexpr int Rewind = 4301;
constexpr int PlayFastestFwd = 5029;
constexpr int PlaySlowestFwd = 5030;
constexpr int PlayFastestRev = 5031;
constexpr int PlaySlowestRev = 5032;

// Whether a deck in that mode sends pictures: it does while its head reads the tape (playing at
// any speed, or paused on a frame), not while the tape stands or winds.
constexpr bool SendsPictures(int mode) { return mode != Stop && mode != FastForward && mode != Rewind; }
}  // namespace TapeMode

// The device type a tape deck (a camcorder in playback mode) reports.
constexpr int DeviceTypeVcr = 4104;

class TapeTransport {
 public:
  virtual ~TapeTransport() = default;
  // The deck's mode now; false when the deck did not answer (`mode` is then left as it was).
  virtual bool GetMode(int& mode) = 0;
  // Asks the deck for a mode; the deck may take a moment to reach it.
  virtual void SetMode(int mode) = 0;
};

class TimecodeReader {
 public:
  virtual ~TimecodeReader() = default;
  // The tape's timecode as a count of two binary-coded decimal digits each, hours in the top
  // byte (01:23:45:12 is 0x01234512). False when the deck gave none.
  virtual bool GetTimecode(uint32_t& bcdCount) = 0;
};

// A device's input routing, controls, formats and tuner, for the settings menu
// (core/devices/CaptureSettings.h).
class CaptureSettings;

// One opened capture device. The media layer builds its source element from it.
class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;
  virtual QString Name() const = 0;
  // DeviceTypeVcr for a tape deck; 0 for a device that says nothing (webcams, capture cards).
  virtual int DeviceType() const { return 0; }
  // Null when the device has no tape to drive.
  virtual TapeTransport* GetTransport() { return nullptr; }
  virtual TimecodeReader* GetTimecodeReader() { return nullptr; }
  // Null when the device has no settings to offer (DV camcorders, PipeWire-only cameras).
  virtual CaptureSettings* Settings() { return nullptr; }
};

// A device as the capture menu lists it: its display name, and what tells it apart from another
// of the same name (its device path, object id or FireWire GUID).
struct CaptureDeviceEntry {
  QString name;
  QString id;
};

class CaptureDeviceList {
 public:
  virtual ~CaptureDeviceList() = default;
  // The usable video capture devices, in the order the capture menu shows them. False when the
  // enumeration failed; `devices` then holds what was found so far.
  virtual bool ListCaptureDevices(QList<CaptureDeviceEntry>& devices) = 0;
  // Opens the device of that identity (or, when no device has it, the first one of that name,
  // compared without regard to the case of A to Z). Null when none is found.
  virtual std::unique_ptr<CaptureDevice> FindFilter(const CaptureDeviceEntry& entry) = 0;
};
