// What the capture settings menu and its dialogs need of a device: its input switch, its
// controls (brightness, contrast...), the formats it can send and the one chosen, its tuner.
// The media layer implements it over V4L2 devices and for the simulated camera.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/devices/CrossBar.h"

struct DeviceControl {
  enum class Kind { Integer, Boolean, Menu, Button };
  uint32_t id = 0;
  Kind kind = Kind::Integer;
  QString name;
  int64_t minimum = 0;
  int64_t maximum = 0;
  int64_t step = 1;
  int64_t defaultValue = 0;
  int64_t value = 0;
  // Menu controls: the value each item stands for and its name.
  QList<std::pair<int64_t, QString>> items;
  bool audio = false;  // an audio control (volume, balance...)
  // False for a control the device shows but takes no value for now: read-only, or of no
  // effect in the present mode (a manual exposure while the automatic one runs).
  bool enabled = true;
};

// One format the device can send: its pixel format ("YUY2", "MJPG", "DV"...), size and rate.
struct CaptureFormat {
  QString pixelFormat;
  int width = 0;
  int height = 0;
  int rateNumerator = 0;
  int rateDenominator = 1;

  bool operator==(const CaptureFormat&) const = default;
  // "MJPG 1280 x 720, 30 fps"
  QString text() const;
};

// A TV tuner; frequencies in kHz.
struct TunerState {
  QStringList standards;
  int standard = -1;  // index into standards; -1 when unknown
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  uint32_t frequency = 0;
};

class CaptureSettings {
 public:
  virtual ~CaptureSettings() = default;
  // The device's input switch; null when it has no inputs to choose.
  virtual std::shared_ptr<CrossbarSwitch> InputRouting() { return nullptr; }
  // The controls as they are now (values read from the device).
  virtual QList<DeviceControl> Controls() { return {}; }
  virtual bool SetControl(uint32_t id, int64_t value) = 0;
  // Every format, in the device's order.
  virtual QList<CaptureFormat> Formats() { return {}; }
  // The format the next build of the graph asks for; nothing for the device's own choice.
  virtual std::optional<CaptureFormat> ChosenFormat() const = 0;
  // Kept for this device's next openings too.
  virtual void ChooseFormat(const CaptureFormat& format) = 0;
  // False when the device has no tuner.
  virtual bool GetTuner(TunerState&) { return false; }
  virtual bool SetStandard(int) { return false; }
  virtual bool SetFrequency(uint32_t) { return false; }
  // A stream that carries picture and sound together (DV): its format is the device's own.
  virtual bool Interleaved() const { return false; }
  // Called once the device's stream has stopped: what the device could not change while it
  // streamed (an input, a standard) is done now. False when some of it still failed.
  virtual bool ApplyDeferred() { return true; }
  // What the user should be told about the settings since the last call: a change the device
  // refused, a kept format it no longer offers.
  virtual QStringList TakeNotices() { return {}; }

  bool HasAudioControls();
  bool HasVideoControls();
};
