// The routing of a capture device's physical inputs (tuner, composite, S-Video...) through one or
// more switches to the capture stage: every input that can reach it, named by its connector, and
// routed on request through each switch on its way, its paired audio taken along.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Results in the manner of the device interfaces: 0 success, 1 "done, but nothing further",
// negative failure.
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);

// Physical connector types of switch pins; audio types start at AudioConnectorBase.
namespace Connector {
constexpr int32_t VideoTuner = 1;
constexpr int32_t VideoComposite = 2;
constexpr int32_t VideoSVideo = 3;
constexpr int32_t VideoYRYBY = 5;  // component
constexpr int32_t VideoAux = 9;
constexpr int32_t VideoDecoder = 12;
constexpr int32_t VideoScart = 14;
constexpr int32_t AudioConnectorBase = 4096;
constexpr int32_t AudioTuner = 4096;
constexpr int32_t AudioLine = 4097;
constexpr int32_t AudioDecoder = 4105;
}  // namespace Connector

class CrossbarSwitch;

// What feeds a pin: nothing, something that is not a switch (a physical input, another kind of
// stage), or output pin `output` of another switch.
struct CrossbarPeer {
  enum class Kind { None, Other, Switch };
  Kind kind = Kind::None;
  std::shared_ptr<CrossbarSwitch> crossbar;
  int32_t output = -1;
};

// One routing switch, as the route collection sees it. Pins are counted separately for inputs
// and outputs, from 0.
class CrossbarSwitch {
 public:
  virtual ~CrossbarSwitch() = default;
  virtual HRESULT PinCounts(int32_t& outputs, int32_t& inputs) = 0;
  // The pin's paired pin on the same side (a video input's audio input; -1 when none) and its
  // physical connector type.
  virtual HRESULT PinInfo(bool isInput, int32_t index, int32_t& related, int32_t& connector) = 0;
  virtual HRESULT CanRoute(int32_t output, int32_t input) = 0;
  virtual HRESULT Route(int32_t output, int32_t input) = 0;
  // The input routed to `output` now (-1 when none).
  virtual HRESULT IsRoutedTo(int32_t output, int32_t& input) = 0;
  // What is connected upstream of input pin `input`.
  virtual CrossbarPeer UpstreamOf(int32_t input) = 0;
};

// One hop of a route: one switch.
struct TCrRouting {
  TCrRouting* Upstream = nullptr;    // while collecting only
  TCrRouting* Downstream = nullptr;  // while collecting only
  int32_t VideoInput = 0;
  int32_t VideoOutput = 0;
  int32_t AudioInput = -1;
  int32_t AudioOutput = -1;
  std::shared_ptr<CrossbarSwitch> Crossbar;
  int32_t InputConnector = 0;
  int32_t OutputConnector = 0;
  int32_t Depth = 0;
};

class TCrossbar {
 public:
  // `captureInput`: what feeds the capture stage's analog video input; Kind::None gives no
  // routes.
  explicit TCrossbar(const CrossbarPeer& captureInput);
  ~TCrossbar() { ClearRoutes(); }
  TCrossbar(const TCrossbar&) = delete;
  TCrossbar& operator=(const TCrossbar&) = delete;

  int32_t InputCount() const { return int32_t(m_routes.size()); }
  HRESULT InputType(int32_t index, int32_t& connector) const;
  HRESULT InputName(int32_t index, QString& name) const;
  HRESULT SelectInput(int32_t index);
  // The route whose every hop is routed now; -1 when none is.
  int32_t RoutedInput() const;
  static QString PinTypeName(int32_t connector);

  // Each route, from the physical input (element 0) to the switch feeding the capture stage.
  const std::vector<std::vector<TCrRouting>>& Routes() const { return m_routes; }

 private:
  HRESULT CollectRoutes(const CrossbarPeer& peer, TCrRouting* hop, int32_t depth);
  HRESULT StoreRoute(const TCrRouting* hop);
  void ClearRoutes();

  std::vector<std::vector<TCrRouting>> m_routes;
};
