// The simulated camera's settings: three inputs (the television tuner, composite, S-Video),
// picture controls, a tuner and a choice of formats. The state lives in the device set, so it
// outlasts each opening of the camera as a real device's own settings do.
#pragma once

#include <QStringList>
#include <atomic>
#include <memory>

#include "core/devices/CaptureFormatStore.h"
#include "core/devices/CaptureSettings.h"
#include "core/devices/InputSwitch.h"

struct SimulatedCameraState {
  // The control ids are those of the V4L2 user controls.
  static constexpr uint32_t Brightness = 0x00980900;
  static constexpr uint32_t Contrast = 0x00980901;
  static constexpr uint32_t Saturation = 0x00980902;
  static constexpr uint32_t Hue = 0x00980903;
  static constexpr uint32_t PowerLineFrequency = 0x00980918;
  static const QStringList InputNames;  // Television, Composite, S-Video
  static const QStringList Standards;

  std::atomic<int> input{0};
  std::atomic<int> audioInput{0};
  std::atomic<int64_t> brightness{128};
  std::atomic<int64_t> contrast{128};
  std::atomic<int64_t> saturation{128};
  std::atomic<int64_t> hue{0};
  std::atomic<int64_t> powerLineFrequency{1};
  std::atomic<int> standard{0};
  std::atomic<uint32_t> frequency{479250};  // kHz
};

// The camera's formats: 640 x 480 and 1280 x 720 at 30 and 15 fps, raw (BGRx) then MJPEG.
QList<CaptureFormat> SimulatedCameraFormats();
// Its format when none was chosen: raw 640 x 480 at 30 fps.
CaptureFormat SimulatedCameraDefaultFormat();

class SimulatedCameraSettings : public CaptureSettings {
 public:
  SimulatedCameraSettings(std::shared_ptr<SimulatedCameraState> state,
                          std::shared_ptr<const CaptureFormatStore> store, const QString& deviceId);

  std::shared_ptr<CrossbarSwitch> InputRouting() override { return m_inputs; }
  QList<DeviceControl> Controls() override;
  bool SetControl(uint32_t id, int64_t value) override;
  QList<CaptureFormat> Formats() override { return SimulatedCameraFormats(); }
  std::optional<CaptureFormat> ChosenFormat() const override { return m_format.chosen(); }
  void ChooseFormat(const CaptureFormat& format) override { m_format.choose(format); }
  bool GetTuner(TunerState& tuner) override;
  bool SetStandard(int index) override;
  bool SetFrequency(uint32_t kHz) override;

 private:
  std::atomic<int64_t>* valueOf(uint32_t id) const;

  std::shared_ptr<SimulatedCameraState> m_state;
  std::shared_ptr<InputSwitch> m_inputs;
  KeptFormat m_format;
};
