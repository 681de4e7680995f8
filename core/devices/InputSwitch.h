// A device's input selector (one video input routed at a time, its audio input following it)
// seen as one routing switch: video inputs first, then audio inputs; output 0 is the video
// output, output 1 the audio output when the device has audio inputs.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/devices/CrossBar.h"

// What the switch asks of the device.
class InputSelector {
 public:
  virtual ~InputSelector() = default;
  virtual bool SelectVideoInput(int index) = 0;
  // The video input routed now; false when the device does not say.
  virtual bool CurrentVideoInput(int& index) = 0;
  virtual bool SelectAudioInput(int index) = 0;
};

struct SwitchInput {
  QString name;       // as the device names it
  int32_t connector;  // Connector:: type
  int audio = -1;     // the audio input that goes with it; -1 when none
};

class InputSwitch : public CrossbarSwitch {
 public:
  InputSwitch(QList<SwitchInput> video, QStringList audio, std::shared_ptr<InputSelector> selector);

  HRESULT PinCounts(int32_t& outputs, int32_t& inputs) override;
  HRESULT PinInfo(bool isInput, int32_t index, int32_t& related, int32_t& connector) override;
  HRESULT CanRoute(int32_t output, int32_t input) override;
  HRESULT Route(int32_t output, int32_t input) override;
  HRESULT IsRoutedTo(int32_t output, int32_t& input) override;
  // Every input is a physical one: nothing is upstream.
  CrossbarPeer UpstreamOf(int32_t) override { return {CrossbarPeer::Kind::Other, nullptr, -1}; }

  const QList<SwitchInput>& VideoInputs() const { return m_video; }
  const QStringList& AudioInputs() const { return m_audio; }

 private:
  bool isVideoInput(int32_t input) const { return input >= 0 && input < m_video.size(); }
  bool isAudioInput(int32_t input) const {
    return input >= m_video.size() && input < m_video.size() + m_audio.size();
  }

  QList<SwitchInput> m_video;
  QStringList m_audio;
  std::shared_ptr<InputSelector> m_selector;
  int m_audioRouted = -1;
};

// What feeds the capture stage of a device with this switch: its video output.
CrossbarPeer CaptureInputOf(const std::shared_ptr<InputSwitch>& inputs);

// The connector type of a device input from its kind and name: a tuner input is the tuner;
// otherwise the name tells S-Video, component or composite, and anything else is an auxiliary
// input.
int32_t ConnectorTypeOf(bool isTuner, const QString& name);
