/*
 * Keeps the simulated camera's settings in a shared SimulatedCameraState whose fields are atomics,
 * so they can be read while settings change them. Input choice goes through an InputSwitch whose
 * StateSelector writes the chosen input into that state. valueOf maps each picture control's V4L2
 * id to its state field. The tuner keeps a standard index and a frequency clamped to a fixed band.
 * The format list is fixed, and the chosen format is kept through KeptFormat under the device id.
 */
#include "media/devices/SimulatedCamera.h"

#include <algorithm>

const QStringList SimulatedCameraState::InputNames = {
    QStringLiteral("Television"), QStringLiteral("Composite"), QStringLiteral("S-Video")};
const QStringList SimulatedCameraState::Standards = {
    QStringLiteral("PAL-B/G"), QStringLiteral("PAL-I"), QStringLiteral("SECAM-L"),
    QStringLiteral("NTSC-M")};

namespace {

// The tuner band in kHz: SetFrequency clamps to it and GetTuner reports it.
constexpr uint32_t TunerLowKHz = 44000;
constexpr uint32_t TunerHighKHz = 958000;

class StateSelector : public InputSelector {
 public:
  explicit StateSelector(std::shared_ptr<SimulatedCameraState> state) : m_state(std::move(state)) {}
  bool SelectVideoInput(int index) override {
    // Only the three named inputs are accepted: 0 is Television, 1 Composite and 2 S-Video.
    if (index < 0 || index >= SimulatedCameraState::InputNames.size()) return false;
    m_state->input = index;
    return true;
  }
  bool CurrentVideoInput(int& index) override {
    index = m_state->input;
    return true;
  }
  bool SelectAudioInput(int index) override {
    // There is one audio input, index 0; any other index is refused and the state is kept.
    if (index != 0) return false;
    m_state->audioInput = index;
    return true;
  }

 private:
  std::shared_ptr<SimulatedCameraState> m_state;
};

}  // namespace

QList<CaptureFormat> SimulatedCameraFormats() {
  QList<CaptureFormat> formats;
  // Pixel format is the outer loop, then size, then rate, so the eight formats run BGRx 640 x 480
  // at 30 then 15, then BGRx 1280 x 720, and the MJPG ones follow in the same order.
  for (const char* pixelFormat : {"BGRx", "MJPG"})
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}})
      for (int fps : {30, 15})
        formats.push_back({QString::fromLatin1(pixelFormat), width, height, fps, 1});
  return formats;
}

CaptureFormat SimulatedCameraDefaultFormat() { return {QStringLiteral("BGRx"), 640, 480, 30, 1}; }

SimulatedCameraSettings::SimulatedCameraSettings(std::shared_ptr<SimulatedCameraState> state,
                                                 std::shared_ptr<const CaptureFormatStore> store,
                                                 const QString& deviceId)
    : m_state(std::move(state)), m_format(std::move(store), deviceId) {
  const QStringList& names = SimulatedCameraState::InputNames;
  // The tuner's sound is the one audio input.
  m_inputs = std::make_shared<InputSwitch>(
      QList<SwitchInput>{{names[0], ConnectorTypeOf(true, names[0]), 0},
                         {names[1], ConnectorTypeOf(false, names[1]), -1},
                         {names[2], ConnectorTypeOf(false, names[2]), -1}},
      QStringList{QStringLiteral("Television sound")}, std::make_shared<StateSelector>(m_state));
  // Runs once m_inputs is built; it hands the camera's format list to the kept format for this
  // device id.
  m_format.load(SimulatedCameraFormats());
}

// Maps a control id to its field in the shared state; null for any id outside the five that
// Controls lists.
std::atomic<int64_t>* SimulatedCameraSettings::valueOf(uint32_t id) const {
  switch (id) {
    case SimulatedCameraState::Brightness:
      return &m_state->brightness;
    case SimulatedCameraState::Contrast:
      return &m_state->contrast;
    case SimulatedCameraState::Saturation:
      return &m_state->saturation;
    case SimulatedCameraState::Hue:
      return &m_state->hue;
    case SimulatedCameraState::PowerLineFrequency:
      return &m_state->powerLineFrequency;
    default:
      return nullptr;
  }
}

QList<DeviceControl> SimulatedCameraSettings::Controls() {
  using Kind = DeviceControl::Kind;
  // Builds one control record; its current value is filled in afterwards from the state.
  const auto make = [](uint32_t id, Kind kind, const char* name, int64_t minimum, int64_t maximum,
                       int64_t defaultValue) {
    DeviceControl control;
    control.id = id;
    control.kind = kind;
    control.name = QString::fromLatin1(name);
    control.minimum = minimum;
    control.maximum = maximum;
    control.defaultValue = defaultValue;
    return control;
  };
  QList<DeviceControl> controls = {
      make(SimulatedCameraState::Brightness, Kind::Integer, "Brightness", 0, 255, 128),
      make(SimulatedCameraState::Contrast, Kind::Integer, "Contrast", 0, 255, 128),
      make(SimulatedCameraState::Saturation, Kind::Integer, "Saturation", 0, 255, 128),
      make(SimulatedCameraState::Hue, Kind::Integer, "Hue", -180, 180, 0),
      make(SimulatedCameraState::PowerLineFrequency, Kind::Menu, "Power Line Frequency", 0, 2, 1),
  };
  // Only the last control, the power line frequency menu, gets items; their numbers 0..2 match its
  // range.
  controls.back().items = {
      {0, QStringLiteral("Disabled")}, {1, QStringLiteral("50 Hz")}, {2, QStringLiteral("60 Hz")}};
  // valueOf is not null here, since every id in the list has a case.
  for (DeviceControl& control : controls) control.value = valueOf(control.id)->load();
  return controls;
}

bool SimulatedCameraSettings::SetControl(uint32_t id, int64_t value) {
  // The ranges come from Controls, so they are set in one place; an unknown id returns false
  // without touching the state. Brightness 300 stores 255, and hue -200 stores -180.
  for (const DeviceControl& control : Controls())
    if (control.id == id) {
      // As a driver does: the value is brought into the control's range.
      valueOf(id)->store(std::clamp(value, control.minimum, control.maximum));
      return true;
    }
  return false;
}

bool SimulatedCameraSettings::GetTuner(TunerState& tuner) {
  // Always true; the standards list, the band and the current standard and frequency are copied
  // out.
  tuner.standards = SimulatedCameraState::Standards;
  tuner.standard = m_state->standard;
  tuner.minimum = TunerLowKHz;
  tuner.maximum = TunerHighKHz;
  tuner.frequency = m_state->frequency;
  return true;
}

bool SimulatedCameraSettings::SetStandard(int index) {
  // An index into Standards, 0..3 (PAL-B/G through NTSC-M); anything else is refused.
  if (index < 0 || index >= SimulatedCameraState::Standards.size()) return false;
  m_state->standard = index;
  return true;
}

bool SimulatedCameraSettings::SetFrequency(uint32_t kHz) {
  // Always succeeds: 30000 kHz stores 44000, and 1000000 stores 958000.
  m_state->frequency = std::clamp(kHz, TunerLowKHz, TunerHighKHz);
  return true;
}
