// The simulated devices offered with PICTOREL_SIMULATED_DEVICES=1 and used by the tests: a live
// camera (640 x 480 at 30 fps, each frame painting its running index and the time of day) and a
// DV camcorder whose tape is simulated (each tape frame painting its own index and timecode).
// They sit behind the same interfaces as the real devices.
#pragma once

#include <QList>
#include <atomic>
#include <memory>

#include "core/devices/CaptureDevice.h"
#include "media/devices/FramePainter.h"
#include "media/devices/SimulatedFireWireBus.h"
#include "media/devices/SimulatedCamera.h"
#include "media/devices/SimulatedTape.h"

namespace firewire {
class AvcDeck;
}

// The camera paints the name of its routed input (upper case) this far down its picture.
QString SimulatedInputCaption(int input);
int SimulatedInputCaptionTop(const PaintTarget& target);

// What the simulated devices share between the openings of one device: the camcorder's tape,
// and whether a device has been unplugged.
class SimulatedDeviceSet {
 public:
  // `tapeFile`: a raw PAL DV file to play as the camcorder's tape (its frames and length);
  // empty for the virtual 60-minute tape painted on the fly.
  explicit SimulatedDeviceSet(SimulatedTape::Clock clock = {}, const QString& tapeFile = {});

  static const QString CameraName;           // "Simulated camera"
  static const QString CamcorderName;        // "Simulated DV camcorder"
  static bool EnabledByEnvironment();        // PICTOREL_SIMULATED_DEVICES=1
  static QString TapeFileFromEnvironment();  // PICTOREL_SIMULATED_TAPE

  QList<CaptureDeviceEntry> Entries() const;
  // `formats`: where the camera's chosen format is kept between openings (none: not kept).
  std::unique_ptr<CaptureDevice> Open(const CaptureDeviceEntry& entry,
                                      std::shared_ptr<const CaptureFormatStore> formats = {});

  SimulatedTape& Tape() { return *m_tape; }
  // The camera's input, controls and tuner, as its settings left them.
  SimulatedCameraState& CameraState() { return *m_cameraState; }
  // Pulls a device's plug: the stream of its openings fails as an unplugged device's does, and
  // its transport stops answering. Plugging in again serves the next opening.
  void Unplug(const QString& name);
  void PlugIn(const QString& name);
  // A bus reset, as plugging anything into the bus makes: the camcorder gets another node id.
  void ResetFireWireBus();
  SimulatedFireWireBus& FireWireBus() { return *m_fireWireBus; }
  // Waits until the camcorder opened last has sent the modes asked and read its tape since, as
  // a test on its own clock needs before it reads the deck; false when none is open.
  bool SettleCamcorder();

 private:
  std::shared_ptr<SimulatedTape> m_tape;
  std::shared_ptr<SimulatedCameraState> m_cameraState;
  QString m_tapeFile;  // empty: the virtual tape
  std::shared_ptr<std::atomic<bool>> m_cameraUnplugged;
  std::shared_ptr<std::atomic<bool>> m_camcorderUnplugged;
  std::shared_ptr<SimulatedFireWireBus> m_fireWireBus;
  std::weak_ptr<firewire::AvcDeck> m_openDeck;
};
