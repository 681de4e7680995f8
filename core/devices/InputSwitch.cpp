/*
 * Presents a device's video and audio input selector as a crossbar switch. Pins are numbered with
 * the video inputs first and the audio inputs after them. Output 1 exists only when there are
 * audio inputs. Routing goes through the shared InputSelector, and the audio routing is remembered
 * here.
 */
#include "core/devices/InputSwitch.h"

#include <QRegularExpression>

InputSwitch::InputSwitch(QList<SwitchInput> video, QStringList audio,
                         std::shared_ptr<InputSelector> selector)
    : m_video(std::move(video)), m_audio(std::move(audio)), m_selector(std::move(selector)) {}

HRESULT InputSwitch::PinCounts(int32_t& outputs, int32_t& inputs) {
  // With 3 video and 2 audio inputs there are 5 input pins: 0 to 2 are video and 3 to 4 are audio.
  outputs = m_audio.isEmpty() ? 1 : 2;
  inputs = int32_t(m_video.size() + m_audio.size());
  return S_OK;
}

HRESULT InputSwitch::PinInfo(bool isInput, int32_t index, int32_t& related, int32_t& connector) {
  related = -1;
  if (!isInput) {
    if (index == 0) {
      connector = Connector::VideoComposite;  // what the capture stage takes in
      if (!m_audio.isEmpty()) related = 1;
      return S_OK;
    }
    if (index == 1 && !m_audio.isEmpty()) {
      connector = Connector::AudioLine;
      related = 0;
      return S_OK;
    }
    return E_FAIL;
  }
  if (isVideoInput(index)) {
    const SwitchInput& input = m_video[index];
    connector = input.connector;
    if (input.audio >= 0 && input.audio < m_audio.size())
      related = int32_t(m_video.size()) + input.audio;
    return S_OK;
  }
  if (isAudioInput(index)) {
    const int audio = index - int32_t(m_video.size());
    // The audio is the tuner's only when the first video input is a tuner that uses this audio
    // input.
    connector = m_video.size() > 0 && m_video.front().connector == Connector::VideoTuner &&
                        m_video.front().audio == audio
                    ? Connector::AudioTuner
                    : Connector::AudioLine;
    for (qsizetype v = 0; v < m_video.size(); ++v)
      if (m_video[v].audio == audio) related = int32_t(v);
    return S_OK;
  }
  return E_FAIL;
}

HRESULT InputSwitch::CanRoute(int32_t output, int32_t input) {
  // S_FALSE means a pin of the wrong kind for this output; E_FAIL means there is no such output.
  if (output == 0) return isVideoInput(input) ? S_OK : S_FALSE;
  if (output == 1 && !m_audio.isEmpty()) return isAudioInput(input) ? S_OK : S_FALSE;
  return E_FAIL;
}

HRESULT InputSwitch::Route(int32_t output, int32_t input) {
  if (CanRoute(output, input) != S_OK || !m_selector) return E_FAIL;
  if (output == 0) return m_selector->SelectVideoInput(input) ? S_OK : E_FAIL;
  const int audio = input - int32_t(m_video.size());
  if (!m_selector->SelectAudioInput(audio)) return E_FAIL;
  // Stored only when the selection succeeds; IsRoutedTo reports this stored value for output 1.
  m_audioRouted = audio;
  return S_OK;
}

HRESULT InputSwitch::IsRoutedTo(int32_t output, int32_t& input) {
  input = -1;
  if (output == 0) {
    int index = -1;
    if (!m_selector || !m_selector->CurrentVideoInput(index)) return E_FAIL;
    // Video routing is asked of the device each time; an index it reports outside the video pins
    // gives -1 with S_OK.
    input = isVideoInput(index) ? index : -1;
    return S_OK;
  }
  if (output == 1 && !m_audio.isEmpty()) {
    input = m_audioRouted >= 0 ? int32_t(m_video.size()) + m_audioRouted : -1;
    return S_OK;
  }
  return E_FAIL;
}

CrossbarPeer CaptureInputOf(const std::shared_ptr<InputSwitch>& inputs) {
  if (!inputs) return {};
  return {CrossbarPeer::Kind::Switch, inputs, 0};
}

int32_t ConnectorTypeOf(bool isTuner, const QString& name) {
  if (isTuner) return Connector::VideoTuner;
  // Names are lowercased and tested in order, so "S-Video/Composite" is S-Video. Matches include
  // "svideo", "s_video" and "y/c" as a separate word, and "yuv" counts as component.
  const QString folded = name.toLower();
  static const QRegularExpression svideo(QStringLiteral(R"(s[-_ ]?video|\by/c\b)"));
  static const QRegularExpression component(QStringLiteral(R"(component|ypbpr|yuv)"));
  static const QRegularExpression composite(QStringLiteral(R"(composite|cvbs)"));
  if (svideo.match(folded).hasMatch()) return Connector::VideoSVideo;
  if (component.match(folded).hasMatch()) return Connector::VideoYRYBY;
  if (composite.match(folded).hasMatch()) return Connector::VideoComposite;
  return Connector::VideoAux;
}
