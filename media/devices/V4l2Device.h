// A V4L2 device's settings through its own file descriptor: its inputs as one switch (the audio
// input paired with each following it), its controls, the tuner of the input routed now; the
// formats come from the device's caps. An ioctl that fails is logged and leaves its entry or
// control out. An input or standard the driver refuses while a stream runs (EBUSY) is kept and
// set once the stream stops (ApplyDeferred).
#pragma once

#include <memory>
#include <optional>

#include "core/devices/CaptureFormatStore.h"
#include "core/devices/CaptureSettings.h"
#include "core/devices/InputSwitch.h"
#include "media/devices/V4l2Calls.h"
#include "media/devices/V4l2Controls.h"
#include "media/devices/V4l2Handle.h"

struct v4l2_tuner;

class V4l2Settings : public CaptureSettings {
 public:
  // Null (and logged) when the device cannot be opened or does not answer as a V4L2 device.
  static std::unique_ptr<V4l2Settings> Open(
      const QString& path, QList<CaptureFormat> formats,
      std::shared_ptr<const CaptureFormatStore> store, const QString& deviceId,
      std::shared_ptr<v4l2::Calls> calls = v4l2::SystemCalls());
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
  bool ApplyDeferred() override;
  QStringList TakeNotices() override;
  // The chosen format for a stream, checked against what the device offers now (empty: not
  // known); nothing, with a notice, when the device has dropped it since.
  std::optional<CaptureFormat> FormatFor(const QList<CaptureFormat>& offeredNow) {
    return m_format.forStream(offeredNow);
  }

  // What waits for the stream to stop.
  struct Deferred {
    std::optional<int> input;
    std::optional<uint64_t> standard;
    QStringList notices;
  };

 private:
  V4l2Settings(std::shared_ptr<V4l2Handle> handle, QList<CaptureFormat> formats,
               std::shared_ptr<const CaptureFormatStore> store, const QString& deviceId);
  void readInputs();
  // The tuner of the input routed now; false when that input has none.
  bool currentTuner(v4l2_tuner& tuner);

  std::shared_ptr<V4l2Handle> m_handle;
  V4l2Controls m_controls;
  QList<CaptureFormat> m_formats;
  KeptFormat m_format;
  std::shared_ptr<InputSwitch> m_inputs;
  std::shared_ptr<Deferred> m_deferred = std::make_shared<Deferred>();
  QList<uint64_t> m_standardIds;  // the v4l2_std_id of each standard the tuner lists
  QStringList m_standardNames;
};

// Tuner frequencies: V4L2 counts in units of 62.5 Hz (tuners with the low-frequency capability)
// or 62.5 kHz; the settings speak kHz.
uint32_t TunerUnitsToKHz(uint32_t units, bool lowUnits);
uint32_t KHzToTunerUnits(uint32_t kHz, bool lowUnits);
