// Rendering a live capture device: its source element, then a decoder for whatever it gives.

#include "core/devices/CaptureDevice.h"
#include "core/sources/FlagWait.h"
#include "media/GstMediaGraph.h"
#include "media/MediaLog.h"
#include "media/devices/GstSourceDevice.h"

namespace {
// How long the decoder may take to find the device's streams (a DV camcorder needs a frame or
// two; a webcam may take a second to start).
constexpr int DeviceDecisionTimeoutMs = 10000;
}  // namespace

bool GstMediaGraph::RenderDevice(CaptureDevice& device) {
  Clear();
  auto* source = dynamic_cast<GstSourceDevice*>(&device);
  if (!source) return false;
  const GstRef<GstElement> owned = source->CreateSourceElement();
  GstElement* element = owned.get();
  if (!element) {
    qCWarning(lcMedia) << "no source element for" << device.Name();
    return false;
  }
  gst_object_set_name(GST_OBJECT(element), "VideoSource");
  // The pipeline takes references of its own.
  if (!addToPipeline(owned)) return false;
  auto decoderRef =
      GstRef<GstElement>::adoptFloating(gst_element_factory_make("decodebin", "source"));
  GstElement* decoder = decoderRef.get();
  if (!addToPipeline(decoderRef)) return false;
  if (!gst_element_link(element, decoder)) {
    qCWarning(lcMedia) << "the decoder does not take the stream of" << device.Name();
    Clear();
    return false;
  }
  g_signal_connect(decoder, "pad-added", G_CALLBACK(&GstMediaGraph::onPadAdded), this);
  g_signal_connect(decoder, "no-more-pads", G_CALLBACK(&GstMediaGraph::onNoMorePads), this);
  g_signal_connect(decoder, "unknown-type", G_CALLBACK(&GstMediaGraph::onUnknownType), this);
  m_decoder = std::move(decoderRef);

  // A live device gives nothing while paused: it plays from the start, its streams held back
  // by the decoder's blocking probes until the graph module has linked them.
  m_rendering = true;
  m_live = true;
  if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    m_renderFailed = true;

  const uint64_t generation = m_generation.load();
  WaitUntil(
      [&] {
        return m_generation.load() != generation || m_renderFailed || m_streamsDecided.load();
      },
      DeviceDecisionTimeoutMs);
  if (m_generation.load() != generation) return false;
  m_rendering = false;

  bool hasVideo = false;
  {
    std::lock_guard lock(m_streamsLock);
    for (const auto& stream : m_streams) hasVideo = hasVideo || stream.kind == StreamKind::Video;
  }
  // The decoder may not say it has found every stream when it cannot know (a device's stream
  // never ends): a picture found in time is enough.
  if (m_renderFailed || !hasVideo) {
    qCWarning(lcMedia) << "no picture from" << device.Name();
    Clear();
    return false;
  }
  m_streamsDecided = true;
  return true;
}
