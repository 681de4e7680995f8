/*
 * Finds every route from a physical video input through chained switches to the capture stage by
 * depth-first recursion, then names, selects and queries those routes. CollectRoutes builds hops
 * on the stack, each linked by Downstream to its caller's hop; when the recursion meets something
 * that is not a switch, StoreRoute copies the chain into m_routes with the links cleared. Stored
 * routes share ownership of their switches until ClearRoutes.
 */
#include "core/devices/CrossBar.h"

TCrossbar::TCrossbar(const CrossbarPeer& captureInput) {
  TCrRouting root;
  // The root hop lives only during construction; stored routes hold copies of it, not pointers.
  CollectRoutes(captureInput, &root, 0);
}

HRESULT TCrossbar::CollectRoutes(const CrossbarPeer& peer, TCrRouting* hop, int32_t depth) {
  if (!hop) return E_FAIL;
  // An unconnected pin, or a stage that is not a switch: a physical input when upstream.
  if (peer.kind != CrossbarPeer::Kind::Switch || !peer.crossbar)
    return depth > 0 ? S_FALSE : E_FAIL;
  const std::shared_ptr<CrossbarSwitch>& crossbar = peer.crossbar;
  int32_t outputs = 0, inputs = 0;
  if (crossbar->PinCounts(outputs, inputs) != S_OK) return depth > 0 ? S_FALSE : E_FAIL;
  const int32_t output = peer.output;
  int32_t outputRelated = -1, outputConnector = 0;
  // The result is unchecked, so on failure outputRelated stays -1 and outputConnector 0.
  crossbar->PinInfo(false, output, outputRelated, outputConnector);

  for (int32_t i = 0; i < inputs; ++i) {
    int32_t related = -1, connector = 0;
    if (crossbar->PinInfo(true, i, related, connector) != S_OK) continue;
    // Audio inputs follow their video input; they are no route of their own.
    if (uint32_t(connector) >= uint32_t(Connector::AudioConnectorBase)) continue;
    if (crossbar->CanRoute(output, i) != S_OK) continue;
    hop->Crossbar = crossbar;
    hop->VideoInput = i;
    hop->VideoOutput = output;
    hop->AudioInput = related;
    hop->AudioOutput = outputRelated;
    hop->InputConnector = connector;
    hop->OutputConnector = outputConnector;
    hop->Depth = depth;
    TCrRouting upstream;
    upstream.Downstream = hop;
    // upstream lives in this stack frame, so the pointer is cleared right after the call.
    hop->Upstream = &upstream;
    const HRESULT found = CollectRoutes(crossbar->UpstreamOf(i), &upstream, depth + 1);
    hop->Upstream = nullptr;
    // A physical input (or a stage that is not a switch) ends the route here.
    if (found == S_FALSE) StoreRoute(hop);
  }
  return S_OK;
}

HRESULT TCrossbar::StoreRoute(const TCrRouting* hop) {
  std::vector<TCrRouting> route;
  route.reserve(size_t(hop->Depth) + 1);
  // Walking Downstream from the deepest hop puts the physical input's switch first; a single
  // switch gives a one-hop route.
  for (const TCrRouting* each = hop; each; each = each->Downstream) {
    TCrRouting copy = *each;
    copy.Upstream = copy.Downstream = nullptr;
    route.push_back(std::move(copy));
  }
  m_routes.push_back(std::move(route));
  return m_routes.empty() ? S_FALSE : S_OK;
}

void TCrossbar::ClearRoutes() {
  for (auto& route : m_routes)
    for (TCrRouting& hop : route) hop.Crossbar.reset();
  m_routes.clear();
}

HRESULT TCrossbar::InputType(int32_t index, int32_t& connector) const {
  if (index < 0 || index >= InputCount() || m_routes[size_t(index)].empty()) return E_FAIL;
  connector = m_routes[size_t(index)].front().InputConnector;
  return S_OK;
}

HRESULT TCrossbar::InputName(int32_t index, QString& name) const {
  int32_t connector = 0;
  if (InputType(index, connector) != S_OK) return E_FAIL;
  name = PinTypeName(connector);
  return S_OK;
}

HRESULT TCrossbar::SelectInput(int32_t index) {
  if (index < 0 || index >= InputCount()) return E_FAIL;
  HRESULT result = E_FAIL;
  // From the physical input towards the capture stage; a failed hop does not stop the others.
  for (const TCrRouting& hop : m_routes[size_t(index)]) {
    result = hop.Crossbar->Route(hop.VideoOutput, hop.VideoInput);
    // result keeps only the last hop's outcome; audio is routed only when video succeeded and both
    // audio pins exist.
    if (result == S_OK && hop.AudioOutput != -1 && hop.AudioInput != -1)
      result = hop.Crossbar->Route(hop.AudioOutput, hop.AudioInput);
  }
  return result;
}

int32_t TCrossbar::RoutedInput() const {
  for (int32_t index = 0; index < InputCount(); ++index) {
    bool routed = true;
    for (const TCrRouting& hop : m_routes[size_t(index)]) {
      int32_t input = -1;
      // Every hop must report its own video input; after one fails, && skips querying the rest.
      routed = routed && hop.Crossbar->IsRoutedTo(hop.VideoOutput, input) == S_OK &&
               input == hop.VideoInput;
    }
    if (routed) return index;
  }
  return -1;
}

QString TCrossbar::PinTypeName(int32_t connector) {
  static const char* const video[] = {
      "Video Tuner",         "Video Composite",       "Video SVideo",  "Video RGB",  "Video YRYBY",
      "Video SerialDigital", "Video ParallelDigital", "Video SCSI",    "Video AUX",  "Video 1394",
      "Video USB",           "Video Decoder",         "Video Encoder", "Video Scart"};
  static const char* const audio[] = {
      "Audio Tuner", "Audio Line", "Audio Mic",  "Audio AESDigital", "Audio SPDIFDigital",
      "Audio SCSI",  "Audio AUX",  "Audio 1394", "Audio USB",        "Audio Decoder"};
  constexpr int32_t videoCount = int32_t(std::size(video));
  constexpr int32_t audioCount = int32_t(std::size(audio));
  // Video types count from 1 (the tuner); audio from 4096, so 4097 gives "Audio Line".
  if (connector >= 1 && connector <= videoCount) return QString::fromLatin1(video[connector - 1]);
  if (connector >= Connector::AudioConnectorBase &&
      connector < Connector::AudioConnectorBase + audioCount)
    return QString::fromLatin1(audio[connector - Connector::AudioConnectorBase]);
  return QStringLiteral("Unknown");
}
