// Route collection and selection over scripted switches: unconnected capture inputs, one switch,
// two switches in a row, audio pairing, out-of-range selections; and the input switch's view of a
// device's inputs.
#include "core/devices/CrossBar.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "core/devices/InputSwitch.h"

namespace {

// A switch whose pins are listed by connector type and paired pin; every route it is asked for
// is recorded in a log shared by all the switches of a test.
class FakeSwitch : public CrossbarSwitch {
 public:
  struct Pin {
    int32_t connector;
    int32_t related = -1;
    CrossbarPeer upstream{CrossbarPeer::Kind::Other, nullptr, -1};
  };
  FakeSwitch(QString name, std::vector<Pin> inputs, std::vector<Pin> outputs, QStringList* log)
      : name(std::move(name)), inputs(std::move(inputs)), outputs(std::move(outputs)), log(log) {}

  HRESULT PinCounts(int32_t& out, int32_t& in) override {
    out = int32_t(outputs.size());
    in = int32_t(inputs.size());
    return S_OK;
  }
  HRESULT PinInfo(bool isInput, int32_t index, int32_t& related, int32_t& connector) override {
    const auto& pins = isInput ? inputs : outputs;
    if (index < 0 || size_t(index) >= pins.size()) return E_FAIL;
    related = pins[size_t(index)].related;
    connector = pins[size_t(index)].connector;
    return S_OK;
  }
  HRESULT CanRoute(int32_t, int32_t input) override { return unroutable == input ? S_FALSE : S_OK; }
  HRESULT Route(int32_t output, int32_t input) override {
    *log << QStringLiteral("%1 %2<-%3").arg(name).arg(output).arg(input);
    if (output == 0) routed = input;
    return failing ? E_FAIL : S_OK;
  }
  HRESULT IsRoutedTo(int32_t output, int32_t& input) override {
    input = output == 0 ? routed : -1;
    return S_OK;
  }
  CrossbarPeer UpstreamOf(int32_t input) override { return inputs[size_t(input)].upstream; }

  QString name;
  std::vector<Pin> inputs, outputs;
  QStringList* log;
  int32_t unroutable = -1;
  int32_t routed = -1;
  bool failing = false;
};

CrossbarPeer feedOf(const std::shared_ptr<FakeSwitch>& crossbar, int32_t output = 0) {
  return {CrossbarPeer::Kind::Switch, crossbar, output};
}

// Tuner, composite, S-Video, then the tuner's and the line's audio; video out 0 paired with
// audio out 1.
std::shared_ptr<FakeSwitch> cardSwitch(QString name, QStringList* log) {
  return std::make_shared<FakeSwitch>(
      std::move(name),
      std::vector<FakeSwitch::Pin>{{Connector::VideoTuner, 3},
                                   {Connector::VideoComposite, 4},
                                   {Connector::VideoSVideo, -1},
                                   {Connector::AudioTuner, 0},
                                   {Connector::AudioLine, 1}},
      std::vector<FakeSwitch::Pin>{{Connector::VideoDecoder, 1}, {Connector::AudioDecoder, 0}},
      log);
}

QStringList names(const TCrossbar& crossbar) {
  QStringList all;
  for (int32_t i = 0; i < crossbar.InputCount(); ++i) {
    QString name;
    EXPECT_EQ(crossbar.InputName(i, name), S_OK);
    all << name;
  }
  return all;
}

TEST(CrossBarTest, RoutesFoundFromTheCaptureInput) {
  QStringList log;
  // Nothing connected, or something that is not a switch: no routes.
  for (CrossbarPeer::Kind kind : {CrossbarPeer::Kind::None, CrossbarPeer::Kind::Other})
    EXPECT_EQ(TCrossbar(CrossbarPeer{kind, nullptr, -1}).InputCount(), 0);

  // One switch: one single-hop route per video input, in pin order; audio inputs are no route.
  auto card = cardSwitch("card", &log);
  TCrossbar one(feedOf(card));
  EXPECT_EQ(names(one), QStringList({"Video Tuner", "Video Composite", "Video SVideo"}));
  for (const auto& route : one.Routes()) {
    ASSERT_EQ(route.size(), 1u);
    EXPECT_EQ(route[0].Depth, 0);
    EXPECT_EQ(route[0].AudioOutput, 1);
  }
  EXPECT_EQ(one.Routes()[0][0].AudioInput, 3);
  EXPECT_EQ(one.Routes()[2][0].AudioInput, -1);

  // An input the switch cannot route is left out.
  card->unroutable = 1;
  EXPECT_EQ(names(TCrossbar(feedOf(card))), QStringList({"Video Tuner", "Video SVideo"}));

  // Two switches in a row: the upstream switch's inputs reach the capture stage through input
  // 0 of the downstream one, in two hops, the upstream hop first.
  auto front = cardSwitch("front", &log);
  auto back = std::make_shared<FakeSwitch>(
      "back",
      std::vector<FakeSwitch::Pin>{{Connector::VideoComposite, -1, feedOf(front)},
                                   {Connector::VideoScart, -1}},
      std::vector<FakeSwitch::Pin>{{Connector::VideoDecoder, -1}}, &log);
  TCrossbar two(feedOf(back));
  EXPECT_EQ(names(two),
            QStringList({"Video Tuner", "Video Composite", "Video SVideo", "Video Scart"}));
  ASSERT_EQ(two.Routes()[0].size(), 2u);
  EXPECT_EQ(two.Routes()[0][0].Crossbar, front);
  EXPECT_EQ(two.Routes()[0][0].Depth, 1);
  EXPECT_EQ(two.Routes()[0][1].Crossbar, back);
  EXPECT_EQ(two.Routes()[0][1].Depth, 0);
  EXPECT_EQ(two.Routes()[3].size(), 1u);
}

TEST(CrossBarTest, SelectInputRoutesEveryHopWithItsAudio) {
  QStringList log;
  auto front = cardSwitch("front", &log);
  auto back = std::make_shared<FakeSwitch>(
      "back", std::vector<FakeSwitch::Pin>{{Connector::VideoComposite, -1, feedOf(front)}},
      std::vector<FakeSwitch::Pin>{{Connector::VideoDecoder, -1}}, &log);
  TCrossbar crossbar(feedOf(back));
  ASSERT_EQ(crossbar.InputCount(), 3);
  EXPECT_EQ(crossbar.RoutedInput(), -1);

  struct Case {
    int32_t index;
    HRESULT result;
    QStringList routes;
  };
  const Case cases[] = {
      {-1, E_FAIL, {}},
      {3, E_FAIL, {}},
      // Upstream first; the tuner takes its audio along; the last hop has no audio pair.
      {0, S_OK, {"front 0<-0", "front 1<-3", "back 0<-0"}},
      // S-Video has no paired audio: video only.
      {2, S_OK, {"front 0<-2", "back 0<-0"}},
  };
  for (const Case& c : cases) {
    log.clear();
    int32_t type = 0;
    EXPECT_EQ(crossbar.SelectInput(c.index), c.result) << c.index;
    EXPECT_EQ(log, c.routes) << c.index;
    if (c.result != S_OK) {
      EXPECT_EQ(crossbar.InputType(c.index, type), E_FAIL);
      QString name;
      EXPECT_EQ(crossbar.InputName(c.index, name), E_FAIL);
    } else {
      EXPECT_EQ(crossbar.RoutedInput(), c.index);
    }
  }
  // A failing hop does not stop the others; the last hop's result is reported.
  front->failing = true;
  log.clear();
  EXPECT_EQ(crossbar.SelectInput(1), S_OK);
  EXPECT_EQ(log, QStringList({"front 0<-1", "back 0<-0"}));
}

TEST(CrossBarTest, PinTypeNames) {
  const std::pair<int32_t, const char*> cases[] = {
      {1, "Video Tuner"},  {3, "Video SVideo"},   {5, "Video YRYBY"},      {9, "Video AUX"},
      {14, "Video Scart"}, {4096, "Audio Tuner"}, {4105, "Audio Decoder"}, {0, "Unknown"},
      {15, "Unknown"},     {4106, "Unknown"},     {-1, "Unknown"},
  };
  for (const auto& [type, text] : cases) EXPECT_EQ(TCrossbar::PinTypeName(type), text) << type;
}

// A device's inputs as one switch, routed through a selector that may refuse.
class ScriptedSelector : public InputSelector {
 public:
  bool SelectVideoInput(int index) override {
    if (refuse) return false;
    video = index;
    return true;
  }
  bool CurrentVideoInput(int& index) override {
    index = video;
    return true;
  }
  bool SelectAudioInput(int index) override {
    audio = index;
    return true;
  }
  int video = 0, audio = -1;
  bool refuse = false;
};

TEST(CrossBarTest, DeviceInputsAsOneSwitch) {
  auto selector = std::make_shared<ScriptedSelector>();
  auto inputs =
      std::make_shared<InputSwitch>(QList<SwitchInput>{{"Television", Connector::VideoTuner, 0},
                                                       {"Composite", Connector::VideoComposite, -1},
                                                       {"S-Video", Connector::VideoSVideo, -1}},
                                    QStringList{"Tuner audio"}, selector);
  TCrossbar crossbar(CaptureInputOf(inputs));
  EXPECT_EQ(names(crossbar), QStringList({"Video Tuner", "Video Composite", "Video SVideo"}));
  EXPECT_EQ(crossbar.RoutedInput(), 0);
  EXPECT_EQ(crossbar.SelectInput(2), S_OK);
  EXPECT_EQ(selector->video, 2);
  EXPECT_EQ(crossbar.RoutedInput(), 2);
  EXPECT_EQ(crossbar.SelectInput(0), S_OK);
  EXPECT_EQ(selector->audio, 0);  // the tuner's sound follows it
  selector->refuse = true;
  EXPECT_EQ(crossbar.SelectInput(1), E_FAIL);
  EXPECT_EQ(crossbar.RoutedInput(), 0);

  // No inputs to choose: no switch to route.
  EXPECT_EQ(TCrossbar(CaptureInputOf(nullptr)).InputCount(), 0);
}

TEST(CrossBarTest, ConnectorTypeFromAnInputsKindAndName) {
  const std::tuple<bool, const char*, int32_t> cases[] = {
      {true, "Television", Connector::VideoTuner},
      {false, "Composite1", Connector::VideoComposite},
      {false, "CVBS", Connector::VideoComposite},
      {false, "S-Video", Connector::VideoSVideo},
      {false, "SVideo 2", Connector::VideoSVideo},
      {false, "Component (YPbPr)", Connector::VideoYRYBY},
      {false, "Camera 1", Connector::VideoAux},
      {false, "", Connector::VideoAux},
  };
  for (const auto& [tuner, name, type] : cases)
    EXPECT_EQ(ConnectorTypeOf(tuner, name), type) << name;
}

}  // namespace
