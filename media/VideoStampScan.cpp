/*
 * Collects the presentation times of a file's first video buffers on a pipeline of its own. The
 * pad-added callbacks give every stream a fakesink and put a buffer probe on the first video pad
 * only. The probe stores valid stamps in the shared Scan until `count` is reached, and the bus
 * handler ends the scan on an error or the end of the stream. The caller waits on Scan::done,
 * stops the pipeline, then reads the stamps under the lock.
 */
#include "media/VideoStampScan.h"

#include <gst/gst.h>

#include <atomic>
#include <mutex>

#include "core/sources/FlagWait.h"
#include "media/GstRef.h"
#include "media/GstRuntime.h"
#include "media/MediaLog.h"

namespace {

// State shared by the caller and the streaming threads: `lock` guards stamps and videoTaken, while
// done and ended are atomics read without it.
struct Scan {
  GstElement* pipeline = nullptr;  // not owned: the caller's handle owns it
  size_t count = 0;
  std::mutex lock;
  std::vector<int64_t> stamps;
  bool videoTaken = false;
  std::atomic<bool> done{false};
  std::atomic<bool> ended{false};

  // Raises done and wakes the caller's WaitUntil, so it stops before its timeout.
  void finish() {
    done = true;
    WakeWaiters();
  }
};

GstPadProbeReturn onVideoBuffer(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* scan = static_cast<Scan*>(data);
  const GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
  bool full = false;
  {
    std::lock_guard lock(scan->lock);
    // Buffers without a valid PTS are skipped and do not count: with count 3, the probe runs until
    // three valid stamps are stored.
    if (GST_CLOCK_TIME_IS_VALID(pts)) scan->stamps.push_back(int64_t(pts));
    full = scan->stamps.size() >= scan->count;
  }
  if (!full) return GST_PAD_PROBE_OK;
  scan->finish();
  // Removing the probe stops further stamps; the pipeline keeps running until the caller stops it.
  return GST_PAD_PROBE_REMOVE;
}

// Every stream ends in a sink of its own (an unlinked one would stop the demuxer); the first
// video stream is watched.
void onParsedPad(GstElement*, GstPad* pad, gpointer data) {
  auto* scan = static_cast<Scan*>(data);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (!sink) return;
  // Neither synced to the clock nor prerolled: buffers pass as fast as they come, and the pipeline
  // reaches PLAYING without waiting on this sink.
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(GST_BIN(scan->pipeline), sink);
  gst_element_sync_state_with_parent(sink);
  auto sinkPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(sink, "sink"));
  // A pad that fails to link gets no probe; its fakesink stays in the bin.
  if (!GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, sinkPad.get()))) return;
  auto caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad));
  if (!caps) caps = GstRef<GstCaps>::adopt(gst_pad_query_caps(pad, nullptr));
  const bool video =
      caps && !gst_caps_is_empty(caps.get()) &&
      g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)), "video/");
  // pad-added can come from several streaming threads; checking and setting videoTaken under the
  // lock lets at most one video pad get the probe.
  std::lock_guard lock(scan->lock);
  if (!video || scan->videoTaken) return;
  scan->videoTaken = true;
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &onVideoBuffer, scan, nullptr);
}

void onSourcePad(GstElement*, GstPad* pad, gpointer data) {
  auto* scan = static_cast<Scan*>(data);
  // Without parsebin nothing could be read, so the scan ends at once instead of waiting out the
  // timeout.
  GstElement* parser = gst_element_factory_make("parsebin", nullptr);
  if (!parser) {
    scan->finish();
    return;
  }
  // Connected before the parser joins the bin, so no pad it adds is missed.
  g_signal_connect(parser, "pad-added", G_CALLBACK(&onParsedPad), scan);
  gst_bin_add(GST_BIN(scan->pipeline), parser);
  gst_element_sync_state_with_parent(parser);
  auto parserPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(parser, "sink"));
  if (!GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, parserPad.get()))) scan->finish();
}

GstBusSyncReply onBus(GstBus*, GstMessage* message, gpointer data) {
  auto* scan = static_cast<Scan*>(data);
  // Nothing is left on the bus: a sync handler that drops a message owns it.
  const auto owned = GstRef<GstMessage>::adopt(message);
  switch (GST_MESSAGE_TYPE(message)) {
    // An error ends the scan with ended still false, so reachedEnd reports false.
    case GST_MESSAGE_ERROR: {
      GErrorPtr error;
      GCharPtr debug;
      gst_message_parse_error(message, error.out(), debug.out());
      qCInfo(lcMedia).noquote() << "timestamp scan:" << (error.get() ? error.get()->message : "")
                                << "|" << debug.get();
      scan->finish();
      break;
    }
    case GST_MESSAGE_EOS:
      scan->ended = true;
      scan->finish();
      break;
    default:
      break;
  }
  return GST_BUS_DROP;
}

}  // namespace

VideoStamps ScanVideoStamps(const QByteArray& uri, int count, int timeoutMs, bool decoded) {
  EnsureGstInitialised();
  // An empty URI or a non-positive count returns no stamps, with reachedEnd false.
  if (uri.isEmpty() || count <= 0) return {};
  auto pipeline = GstRef<GstElement>::adoptFloating(gst_pipeline_new("stampscan"));
  // uridecodebin hands decoded streams straight to onParsedPad; urisourcebin's streams go through
  // onSourcePad's parsebin first.
  const char* factory = decoded ? "uridecodebin" : "urisourcebin";
  GstElement* source = gst_element_factory_make(factory, nullptr);
  if (!pipeline || !source) {
    qCWarning(lcMedia) << "no GStreamer element" << factory << ": the timestamps are not scanned";
    if (source) gst_object_unref(source);
    return {};
  }
  // The scan outlives nothing: the pipeline is stopped (its threads joined) before it goes.
  Scan scan;
  scan.pipeline = pipeline.get();
  scan.count = size_t(count);
  g_object_set(source, "uri", uri.constData(), nullptr);
  g_signal_connect(source, "pad-added",
                   decoded ? G_CALLBACK(&onParsedPad) : G_CALLBACK(&onSourcePad), &scan);
  gst_bin_add(GST_BIN(pipeline.get()), source);
  auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline.get()));
  gst_bus_set_sync_handler(bus.get(), &onBus, &scan, nullptr);

  // A pipeline that cannot start ends the scan, so the wait returns at once.
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    scan.finish();
  const bool finished = WaitUntil([&] { return scan.done.load(); }, timeoutMs);
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  if (!finished)
    qCInfo(lcMedia) << "timestamp scan: still reading after" << timeoutMs << "ms; using"
                    << scan.stamps.size() << "timestamps";
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
  std::lock_guard lock(scan.lock);
  return {scan.stamps, scan.ended.load()};
}
