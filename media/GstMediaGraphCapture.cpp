// Rendering a live capture device: its source element, then a decoder for whatever it gives.

#include "core/devices/CaptureDevice.h"
#include "core/sources/FlagWait.h"
#include "media/GstMediaGraph.h"
#include "media/MediaLog.h"
#include "media/devices/GstSourceDevice.h"

namespace {

// Hands each stream the deck's decoder finds to the bin's pad of its kind; one more of a kind
// (or of another kind) goes nowhere, quietly, so that it cannot stop the others.
void onDeckStream(GstElement*, GstPad* pad, gpointer data) {
  GstElement* bin = GST_ELEMENT(data);
  auto caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad));
  if (!caps) caps = GstRef<GstCaps>::adopt(gst_pad_query_caps(pad, nullptr));
  const char* kind = caps && !gst_caps_is_empty(caps.get()) && !gst_caps_is_any(caps.get())
                         ? gst_structure_get_name(gst_caps_get_structure(caps.get(), 0))
                         : "";
  const char* outputName = g_str_equal(kind, "video/x-raw")   ? "video"
                           : g_str_equal(kind, "audio/x-raw") ? "audio"
                                                              : nullptr;
  if (outputName) {
    auto output = GstRef<GstPad>::adopt(gst_element_get_static_pad(bin, outputName));
    auto target = GstRef<GstPad>::adopt(gst_ghost_pad_get_target(GST_GHOST_PAD(output.get())));
    if (!target) {
      if (gst_ghost_pad_set_target(GST_GHOST_PAD(output.get()), pad)) return;
      qCWarning(lcMedia) << "the deck's" << outputName << "stream cannot be passed on";
    }
  }
  qCInfo(lcMedia) << "the deck's decoder found a further stream:" << kind;
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (!sink) return;
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(GST_BIN(bin), sink);
  gst_element_sync_state_with_parent(sink);
  auto input = GstRef<GstPad>::adopt(gst_element_get_static_pad(sink, "sink"));
  if (GST_PAD_LINK_FAILED(gst_pad_link(pad, input.get())))
    qCWarning(lcMedia) << "the deck's further stream cannot be discarded";
}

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
  if (device.DeviceType() == DeviceTypeVcr) return renderDeck(device, owned);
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

// A deck whose tape stands or winds sends nothing, so its decoder cannot find its streams until
// the tape plays. What it sends is known (a DV picture and its sound): the bin's two pads stand
// for them from the start, linked like any device's streams, and take the decoder's streams
// when the tape plays.
bool GstMediaGraph::renderDeck(CaptureDevice& device, GstRef<GstElement> source) {
  auto binRef = GstRef<GstElement>::adoptFloating(gst_bin_new("DeckSource"));
  auto decoderRef =
      GstRef<GstElement>::adoptFloating(gst_element_factory_make("decodebin", "source"));
  if (!binRef || !decoderRef) return false;
  GstElement* bin = binRef.get();
  // The bin takes references of its own.
  if (!gst_bin_add(GST_BIN(bin), source.get()) || !gst_bin_add(GST_BIN(bin), decoderRef.get()) ||
      !gst_element_link(source.get(), decoderRef.get())) {
    qCWarning(lcMedia) << "the decoder does not take the stream of" << device.Name();
    return false;
  }
  GstPad* video = gst_ghost_pad_new_no_target("video", GST_PAD_SRC);
  GstPad* audio = gst_ghost_pad_new_no_target("audio", GST_PAD_SRC);
  gst_element_add_pad(bin, video);
  gst_element_add_pad(bin, audio);
  g_signal_connect(decoderRef.get(), "pad-added", G_CALLBACK(&onDeckStream), bin);
  if (!addToPipeline(binRef)) return false;
  m_decoder = std::move(decoderRef);
  holdStream(video, StreamKind::Video);
  holdStream(audio, StreamKind::Audio);
  m_live = true;
  m_streamsDecided = true;
  if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    qCWarning(lcMedia) << "the deck" << device.Name() << "does not start";
    Clear();
    return false;
  }
  return true;
}
