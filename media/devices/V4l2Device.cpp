/*
 * Serves a device's capture settings over one shared V4l2Handle: controls go to V4l2Controls,
 * inputs to an InputSwitch whose V4l2Selector calls the driver, and tuner, frequency and standard
 * straight to ioctls. Inputs are read once, at construction; standards are read anew by each
 * GetTuner, and SetStandard and ApplyDeferred index into that latest listing. An input or standard
 * refused with EBUSY is kept in a Deferred that the selector and the settings share, read back as
 * the current choice, and set by ApplyDeferred, whose failures become notices for TakeNotices.
 */
#include "media/devices/V4l2Device.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

#include "media/MediaLog.h"

namespace {

// Name fields need not end in NUL; the length stops at the field's size.
QString textOf(const __u8* bytes, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes),
                           qsizetype(strnlen(reinterpret_cast<const char*>(bytes), size)));
}

// The standard the device says it has: the one listed with exactly its id, else the narrowest
// listed one holding it (a driver may keep a single system such as PAL-B alone).
int shownStandard(const QList<uint64_t>& listed, uint64_t current) {
  // Masks 0b1111 and 0b0011 both hold a current 0b0001; their popcounts 4 and 2 make index 1 the
  // answer. The result is -1 when no listed mask holds every bit of current, and an exact match
  // wins wherever it stands.
  int best = -1;
  for (int i = 0; i < listed.size(); ++i) {
    if (listed[i] == current) return i;
    if ((listed[i] & current) == current &&
        (best < 0 || std::popcount(listed[i]) < std::popcount(listed[best])))
      best = i;
  }
  return best;
}

// Shares the handle and the Deferred of its V4l2Settings, so an input it defers is the one
// ApplyDeferred later sets.
class V4l2Selector : public InputSelector {
 public:
  V4l2Selector(std::shared_ptr<V4l2Handle> handle, std::shared_ptr<V4l2Settings::Deferred> deferred)
      : m_handle(std::move(handle)), m_deferred(std::move(deferred)) {}
  bool SelectVideoInput(int index) override {
    int input = index;
    // Quiet, so EBUSY is not warned about; other failures are warned below.
    if (m_handle->call(VIDIOC_S_INPUT, &input, "VIDIOC_S_INPUT", true)) {
      // Drops an earlier deferred input so it cannot overwrite this one when the stream stops.
      m_deferred->input.reset();
      return true;
    }
    if (m_handle->lastError() == EBUSY) {
      qCInfo(lcMedia) << m_handle->path() << "streams: input" << index
                      << "is set when the stream stops";
      m_deferred->input = index;
      // Reported as done although the device still has the old input.
      return true;
    }
    qCWarning(lcMedia) << m_handle->path() << "VIDIOC_S_INPUT" << index
                       << "failed:" << std::strerror(m_handle->lastError());
    return false;
  }
  bool CurrentVideoInput(int& index) override {
    // The input waiting for the stream to stop is the one chosen.
    if (m_deferred->input) {
      index = *m_deferred->input;
      return true;
    }
    int input = -1;
    if (!m_handle->call(VIDIOC_G_INPUT, &input, "VIDIOC_G_INPUT")) return false;
    index = input;
    return true;
  }
  bool SelectAudioInput(int index) override {
    v4l2_audio audio{};
    audio.index = __u32(index);
    return m_handle->call(VIDIOC_S_AUDIO, &audio, "VIDIOC_S_AUDIO");
  }

 private:
  std::shared_ptr<V4l2Handle> m_handle;
  std::shared_ptr<V4l2Settings::Deferred> m_deferred;
};

}  // namespace

// Low units: 1,600,000 / 16 = 100,000 kHz. Otherwise 64-bit arithmetic keeps units * 125 from
// overflowing: 8000 units give 500,000 kHz.
uint32_t TunerUnitsToKHz(uint32_t units, bool lowUnits) {
  // 62.5 Hz units: 16 to the kHz; 62.5 kHz units: 125 kHz per 2.
  return lowUnits ? units / 16 : uint32_t(uint64_t(units) * 125 / 2);
}

uint32_t KHzToTunerUnits(uint32_t kHz, bool lowUnits) {
  // Rounds to the nearest 62.5 kHz unit: 500,030 kHz gives (1,000,060 + 62) / 125 = 8000.
  const uint64_t units = lowUnits ? uint64_t(kHz) * 16 : (uint64_t(kHz) * 2 + 62) / 125;
  return uint32_t(std::min<uint64_t>(units, UINT32_MAX));
}

std::unique_ptr<V4l2Settings> V4l2Settings::Open(const QString& path, QList<CaptureFormat> formats,
                                                 std::shared_ptr<const CaptureFormatStore> store,
                                                 const QString& deviceId,
                                                 std::shared_ptr<v4l2::Calls> calls) {
  std::shared_ptr<V4l2Handle> handle = V4l2Handle::Open(path, std::move(calls));
  if (!handle) return nullptr;
  v4l2_capability capability{};
  // The capability query only checks that the node answers as V4L2; its answer is not kept.
  if (!handle->call(VIDIOC_QUERYCAP, &capability, "VIDIOC_QUERYCAP")) {
    qCWarning(lcMedia) << "no settings for" << path << ": it does not answer as a V4L2 device";
    return nullptr;
  }
  return std::unique_ptr<V4l2Settings>(
      new V4l2Settings(std::move(handle), std::move(formats), std::move(store), deviceId));
}

V4l2Settings::V4l2Settings(std::shared_ptr<V4l2Handle> handle, QList<CaptureFormat> formats,
                           std::shared_ptr<const CaptureFormatStore> store, const QString& deviceId)
    : m_handle(std::move(handle)),
      m_controls(m_handle),
      m_formats(std::move(formats)),
      m_format(std::move(store), deviceId) {
  m_format.load(m_formats);
  readInputs();
}

V4l2Settings::~V4l2Settings() = default;

void V4l2Settings::readInputs() {
  QList<SwitchInput> video;
  // Up to 64 inputs, ending at the first index the driver refuses.
  for (__u32 index = 0; index < 64; ++index) {
    v4l2_input input{};
    input.index = index;
    if (!m_handle->call(VIDIOC_ENUMINPUT, &input, "VIDIOC_ENUMINPUT", true)) break;
    const QString name = textOf(input.name, sizeof input.name);
    int audio = -1;
    // Each input pairs with the lowest audio input in its audioset: 0b0110 pairs with 1.
    for (int bit = 0; bit < 32 && audio < 0; ++bit)
      if (input.audioset & (1u << bit)) audio = bit;
    video.push_back({name, ConnectorTypeOf(input.type == V4L2_INPUT_TYPE_TUNER, name), audio});
  }
  QStringList audio;
  for (__u32 index = 0; index < 32; ++index) {
    v4l2_audio each{};
    each.index = index;
    if (!m_handle->call(VIDIOC_ENUMAUDIO, &each, "VIDIOC_ENUMAUDIO", true)) break;
    audio << textOf(each.name, sizeof each.name);
  }
  // An audio input the device does not list is no pairing.
  for (SwitchInput& input : video)
    if (input.audio >= audio.size()) input.audio = -1;
  // One input (a webcam's "Camera 1") is nothing to choose.
  if (video.size() > 1)
    m_inputs = std::make_shared<InputSwitch>(video, audio,
                                             std::make_shared<V4l2Selector>(m_handle, m_deferred));
}

QList<DeviceControl> V4l2Settings::Controls() { return m_controls.List(); }

bool V4l2Settings::SetControl(uint32_t id, int64_t value) { return m_controls.Set(id, value); }

// When G_INPUT fails, tuner 0 is asked; when it works, the routed input must be a tuner input and
// its own tuner index is used.
bool V4l2Settings::currentTuner(v4l2_tuner& tuner) {
  // A device without inputs to choose may still have its tuner at 0.
  uint32_t index = 0;
  int routed = 0;
  if (m_handle->call(VIDIOC_G_INPUT, &routed, "VIDIOC_G_INPUT", true)) {
    v4l2_input input{};
    input.index = __u32(routed);
    if (!m_handle->call(VIDIOC_ENUMINPUT, &input, "VIDIOC_ENUMINPUT")) return false;
    if (input.type != V4L2_INPUT_TYPE_TUNER) return false;
    index = input.tuner;
  }
  // Reset so only the index goes to G_TUNER, whatever the caller's struct held.
  tuner = v4l2_tuner{};
  tuner.index = index;
  return m_handle->call(VIDIOC_G_TUNER, &tuner, "VIDIOC_G_TUNER", true);
}

bool V4l2Settings::GetTuner(TunerState& state) {
  v4l2_tuner tuner{};
  if (!currentTuner(tuner)) return false;
  // The capability says which unit both the range and the frequency are in.
  const bool low = tuner.capability & V4L2_TUNER_CAP_LOW;
  state = TunerState();
  state.minimum = TunerUnitsToKHz(tuner.rangelow, low);
  state.maximum = TunerUnitsToKHz(tuner.rangehigh, low);
  v4l2_frequency frequency{};
  frequency.tuner = tuner.index;
  // A failed frequency read is logged and leaves the frequency as TunerState sets it.
  if (m_handle->call(VIDIOC_G_FREQUENCY, &frequency, "VIDIOC_G_FREQUENCY"))
    state.frequency = TunerUnitsToKHz(frequency.frequency, low);
  // Standards are listed anew on each call; SetStandard's index refers to this listing, and before
  // the first GetTuner it refuses every index.
  m_standardIds.clear();
  m_standardNames.clear();
  for (__u32 index = 0; index < 64; ++index) {
    v4l2_standard standard{};
    standard.index = index;
    if (!m_handle->call(VIDIOC_ENUMSTD, &standard, "VIDIOC_ENUMSTD", true)) break;
    m_standardIds << standard.id;
    m_standardNames << textOf(standard.name, sizeof standard.name);
  }
  state.standards = m_standardNames;
  v4l2_std_id current = 0;
  // A deferred standard is shown as the current one; with neither it nor G_STD, current stays 0
  // and no standard is chosen.
  if (m_deferred->standard)
    current = *m_deferred->standard;
  else if (!m_handle->call(VIDIOC_G_STD, &current, "VIDIOC_G_STD", true))
    current = 0;
  if (current) state.standard = shownStandard(m_standardIds, current);
  return true;
}

bool V4l2Settings::SetStandard(int index) {
  if (index < 0 || index >= m_standardIds.size()) return false;
  v4l2_std_id id = m_standardIds[index];
  if (m_handle->call(VIDIOC_S_STD, &id, "VIDIOC_S_STD", true)) {
    m_deferred->standard.reset();
    return true;
  }
  if (m_handle->lastError() == EBUSY) {
    qCInfo(lcMedia) << m_handle->path() << "streams: standard" << Qt::hex << id
                    << "is set when the stream stops";
    m_deferred->standard = id;
    return true;
  }
  qCWarning(lcMedia) << m_handle->path() << "VIDIOC_S_STD" << Qt::hex << id
                     << "failed:" << std::strerror(m_handle->lastError());
  return false;
}

bool V4l2Settings::SetFrequency(uint32_t kHz) {
  v4l2_tuner tuner{};
  // The tuner is read again on each call for its index, type and unit.
  if (!currentTuner(tuner)) {
    qCWarning(lcMedia) << m_handle->path() << "has no tuner on its input now; no frequency set";
    return false;
  }
  v4l2_frequency frequency{};
  frequency.tuner = tuner.index;
  frequency.type = tuner.type;
  frequency.frequency = KHzToTunerUnits(kHz, tuner.capability & V4L2_TUNER_CAP_LOW);
  return m_handle->call(VIDIOC_S_FREQUENCY, &frequency, "VIDIOC_S_FREQUENCY");
}

bool V4l2Settings::ApplyDeferred() {
  Deferred& deferred = *m_deferred;
  bool done = true;
  // The input first: the standard belongs to the input it is set on.
  if (const std::optional<int> input = std::exchange(deferred.input, std::nullopt)) {
    int index = *input;
    if (!m_handle->call(VIDIOC_S_INPUT, &index, "VIDIOC_S_INPUT")) {
      done = false;
      // A listed input is named in the notice, any other by its number; a standard likewise by its
      // name or by its id in hex.
      const bool listed = m_inputs && *input >= 0 && *input < m_inputs->VideoInputs().size();
      deferred.notices << QStringLiteral("The device did not change to the input %1: %2.")
                              .arg(listed ? m_inputs->VideoInputs()[*input].name
                                          : QString::number(*input))
                              .arg(QString::fromLocal8Bit(std::strerror(m_handle->lastError())));
    }
  }
  if (const std::optional<uint64_t> standard = std::exchange(deferred.standard, std::nullopt)) {
    v4l2_std_id id = *standard;
    if (!m_handle->call(VIDIOC_S_STD, &id, "VIDIOC_S_STD")) {
      done = false;
      const qsizetype shown = m_standardIds.indexOf(*standard);
      deferred.notices << QStringLiteral("The device did not change to the standard %1: %2.")
                              .arg(shown >= 0 ? m_standardNames[shown] : QString::number(id, 16))
                              .arg(QString::fromLocal8Bit(std::strerror(m_handle->lastError())));
    }
  }
  return done;
}

QStringList V4l2Settings::TakeNotices() {
  // exchange empties the notices, so each is returned once.
  return m_format.takeNotes() + std::exchange(m_deferred->notices, {});
}

bool V4l2Settings::Interleaved() const {
  for (const CaptureFormat& format : m_formats)
    if (format.pixelFormat == QLatin1String("DV")) return true;
  return false;
}
