#include "media/devices/V4l2Device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "media/MediaLog.h"

struct V4l2Settings::Handle {
  QString path;
  int fd = -1;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
  // The ioctl, retried when a signal interrupts it; a failure is logged with what was asked.
  bool call(unsigned long request, void* argument, const char* what, bool quiet = false) const {
    int result;
    do {
      result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    if (result < 0 && !quiet) qCInfo(lcMedia) << path << what << "failed:" << std::strerror(errno);
    return result >= 0;
  }
};

namespace {

QString textOf(const __u8* bytes, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(bytes),
                           qsizetype(strnlen(reinterpret_cast<const char*>(bytes), size)));
}

bool isAudioControl(uint32_t id) {
  return id >= V4L2_CID_AUDIO_VOLUME && id <= V4L2_CID_AUDIO_LOUDNESS;
}

class V4l2Selector : public InputSelector {
 public:
  explicit V4l2Selector(std::shared_ptr<V4l2Settings::Handle> handle)
      : m_handle(std::move(handle)) {}
  bool SelectVideoInput(int index) override {
    int input = index;
    return m_handle->call(VIDIOC_S_INPUT, &input, "VIDIOC_S_INPUT");
  }
  bool CurrentVideoInput(int& index) override {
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
  std::shared_ptr<V4l2Settings::Handle> m_handle;
};

}  // namespace

uint32_t TunerUnitsToKHz(uint32_t units, bool lowUnits) {
  // 62.5 Hz units: 16 to the kHz; 62.5 kHz units: 125 kHz per 2.
  return lowUnits ? units / 16 : uint32_t(uint64_t(units) * 125 / 2);
}

uint32_t KHzToTunerUnits(uint32_t kHz, bool lowUnits) {
  const uint64_t units = lowUnits ? uint64_t(kHz) * 16 : (uint64_t(kHz) * 2 + 62) / 125;
  return uint32_t(std::min<uint64_t>(units, UINT32_MAX));
}

std::unique_ptr<V4l2Settings> V4l2Settings::Open(const QString& path, QList<CaptureFormat> formats,
                                                 std::shared_ptr<const CaptureFormatStore> store,
                                                 const QString& deviceId) {
  auto handle = std::make_shared<Handle>();
  handle->path = path;
  handle->fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (handle->fd < 0) {
    qCInfo(lcMedia) << "no settings for" << path << ":" << std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<V4l2Settings>(
      new V4l2Settings(std::move(handle), std::move(formats), std::move(store), deviceId));
}

V4l2Settings::V4l2Settings(std::shared_ptr<Handle> handle, QList<CaptureFormat> formats,
                           std::shared_ptr<const CaptureFormatStore> store, const QString& deviceId)
    : m_handle(std::move(handle)),
      m_formats(std::move(formats)),
      m_format(std::move(store), deviceId) {
  m_format.load(m_formats);
  readInputs();
}

V4l2Settings::~V4l2Settings() = default;

void V4l2Settings::readInputs() {
  QList<SwitchInput> video;
  for (__u32 index = 0; index < 64; ++index) {
    v4l2_input input{};
    input.index = index;
    if (!m_handle->call(VIDIOC_ENUMINPUT, &input, "VIDIOC_ENUMINPUT", true)) break;
    const QString name = textOf(input.name, sizeof input.name);
    int audio = -1;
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
    m_inputs =
        std::make_shared<InputSwitch>(video, audio, std::make_shared<V4l2Selector>(m_handle));
}

QList<DeviceControl> V4l2Settings::Controls() {
  QList<DeviceControl> controls;
  v4l2_query_ext_ctrl query{};
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (m_handle->call(VIDIOC_QUERY_EXT_CTRL, &query, "VIDIOC_QUERY_EXT_CTRL", true)) {
    const v4l2_query_ext_ctrl found = query;
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    if (found.flags & V4L2_CTRL_FLAG_DISABLED || found.type == V4L2_CTRL_TYPE_CTRL_CLASS) continue;
    DeviceControl control;
    switch (found.type) {
      case V4L2_CTRL_TYPE_INTEGER:
        control.kind = DeviceControl::Kind::Integer;
        break;
      case V4L2_CTRL_TYPE_BOOLEAN:
        control.kind = DeviceControl::Kind::Boolean;
        break;
      case V4L2_CTRL_TYPE_MENU:
      case V4L2_CTRL_TYPE_INTEGER_MENU:
        control.kind = DeviceControl::Kind::Menu;
        break;
      case V4L2_CTRL_TYPE_BUTTON:
        control.kind = DeviceControl::Kind::Button;
        break;
      default:
        continue;  // strings, arrays, compound controls: not for sliders
    }
    control.id = found.id;
    control.name = textOf(reinterpret_cast<const __u8*>(found.name), sizeof found.name);
    control.minimum = found.minimum;
    control.maximum = found.maximum;
    control.step = found.step > 0 ? int64_t(found.step) : 1;
    control.defaultValue = found.default_value;
    control.audio = isAudioControl(found.id);
    if (control.kind == DeviceControl::Kind::Menu) {
      for (int64_t index = found.minimum; index <= found.maximum && index - found.minimum < 256;
           ++index) {
        v4l2_querymenu item{};
        item.id = found.id;
        item.index = __u32(index);
        if (!m_handle->call(VIDIOC_QUERYMENU, &item, "VIDIOC_QUERYMENU", true)) continue;
        const QString name = found.type == V4L2_CTRL_TYPE_MENU
                                 ? textOf(item.name, sizeof item.name)
                                 : QString::number(qlonglong(item.value));
        control.items.push_back({index, name});
      }
      if (control.items.isEmpty()) continue;
    }
    control.value = control.defaultValue;
    if (control.kind != DeviceControl::Kind::Button && !(found.flags & V4L2_CTRL_FLAG_WRITE_ONLY)) {
      v4l2_ext_control value{};
      value.id = found.id;
      v4l2_ext_controls values{};
      values.which = V4L2_CTRL_ID2WHICH(found.id);
      values.count = 1;
      values.controls = &value;
      if (m_handle->call(VIDIOC_G_EXT_CTRLS, &values, "VIDIOC_G_EXT_CTRLS"))
        control.value = found.type == V4L2_CTRL_TYPE_INTEGER64 ? value.value64 : value.value;
    }
    controls.push_back(control);
  }
  return controls;
}

bool V4l2Settings::SetControl(uint32_t id, int64_t value) {
  v4l2_ext_control control{};
  control.id = id;
  control.value = __s32(value);
  v4l2_ext_controls controls{};
  controls.which = V4L2_CTRL_ID2WHICH(id);
  controls.count = 1;
  controls.controls = &control;
  return m_handle->call(VIDIOC_S_EXT_CTRLS, &controls, "VIDIOC_S_EXT_CTRLS");
}

bool V4l2Settings::GetTuner(TunerState& state) {
  v4l2_tuner tuner{};
  tuner.index = 0;
  if (!m_handle->call(VIDIOC_G_TUNER, &tuner, "VIDIOC_G_TUNER", true)) return false;
  const bool low = tuner.capability & V4L2_TUNER_CAP_LOW;
  state = TunerState();
  state.minimum = TunerUnitsToKHz(tuner.rangelow, low);
  state.maximum = TunerUnitsToKHz(tuner.rangehigh, low);
  v4l2_frequency frequency{};
  frequency.tuner = 0;
  if (m_handle->call(VIDIOC_G_FREQUENCY, &frequency, "VIDIOC_G_FREQUENCY"))
    state.frequency = TunerUnitsToKHz(frequency.frequency, low);
  m_standardIds.clear();
  v4l2_std_id current = 0;
  const bool hasCurrent = m_handle->call(VIDIOC_G_STD, &current, "VIDIOC_G_STD", true);
  for (__u32 index = 0; index < 64; ++index) {
    v4l2_standard standard{};
    standard.index = index;
    if (!m_handle->call(VIDIOC_ENUMSTD, &standard, "VIDIOC_ENUMSTD", true)) break;
    if (hasCurrent && state.standard < 0 && (standard.id & current) == current)
      state.standard = int(m_standardIds.size());
    m_standardIds << standard.id;
    state.standards << textOf(standard.name, sizeof standard.name);
  }
  return true;
}

bool V4l2Settings::SetStandard(int index) {
  if (index < 0 || index >= m_standardIds.size()) return false;
  v4l2_std_id id = m_standardIds[index];
  return m_handle->call(VIDIOC_S_STD, &id, "VIDIOC_S_STD");
}

bool V4l2Settings::SetFrequency(uint32_t kHz) {
  v4l2_tuner tuner{};
  if (!m_handle->call(VIDIOC_G_TUNER, &tuner, "VIDIOC_G_TUNER")) return false;
  v4l2_frequency frequency{};
  frequency.tuner = 0;
  frequency.type = tuner.type;
  frequency.frequency = KHzToTunerUnits(kHz, tuner.capability & V4L2_TUNER_CAP_LOW);
  return m_handle->call(VIDIOC_S_FREQUENCY, &frequency, "VIDIOC_S_FREQUENCY");
}

bool V4l2Settings::Interleaved() const {
  for (const CaptureFormat& format : m_formats)
    if (format.pixelFormat == QLatin1String("DV")) return true;
  return false;
}
