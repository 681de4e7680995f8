// A V4L2 device's settings through its own file descriptor: its inputs as one switch (the audio
// input paired with each following it), its controls, its tuner; the formats come from the
// device's caps. An ioctl that fails is logged and leaves its entry or control out.
#pragma once

#include <memory>

#include "core/devices/CaptureFormatStore.h"
#include "core/devices/CaptureSettings.h"
#include "core/devices/InputSwitch.h"

class V4l2Settings : public CaptureSettings {
 public:
  // Null (and logged) when the device cannot be opened.
  static std::unique_ptr<V4l2Settings> Open(const QString& path, QList<CaptureFormat> formats,
                                            std::shared_ptr<const CaptureFormatStore> store,
                                            const QString& deviceId);
  ~V4l2Settings() override;

  std::shared_ptr<CrossbarSwitch> InputRouting() override { return m_inputs; }
  QList<DeviceControl> Controls() override;
  bool SetControl(uint32_t id, int64_t value) override;
  QList<CaptureFormat> Formats() override { return m_formats; }
  std::optional<CaptureFormat> ChosenFormat() const override { return m_format.chosen(); }
  void ChooseFormat(const CaptureFormat& format) override { m_format.choose(format); }
  bool GetTuner(TunerState& tuner) override;
  bool SetStandard(int index) override;
  bool SetFrequency(uint32_t kHz) override;
  bool Interleaved() const override;

  struct Handle;

 private:
  V4l2Settings(std::shared_ptr<Handle> handle, QList<CaptureFormat> formats,
               std::shared_ptr<const CaptureFormatStore> store, const QString& deviceId);
  void readInputs();

  std::shared_ptr<Handle> m_handle;
  QList<CaptureFormat> m_formats;
  KeptFormat m_format;
  std::shared_ptr<InputSwitch> m_inputs;
  QList<uint64_t> m_standardIds;  // the v4l2_std_id of each standard the tuner lists
};

// Tuner frequencies: V4L2 counts in units of 62.5 Hz (tuners with the low-frequency capability)
// or 62.5 kHz; the settings speak kHz.
uint32_t TunerUnitsToKHz(uint32_t units, bool lowUnits);
uint32_t KHzToTunerUnits(uint32_t kHz, bool lowUnits);
