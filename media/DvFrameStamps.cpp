#include "media/DvFrameStamps.h"

#include <gst/app/gstappsink.h>

#include <QFile>
#include <algorithm>

#include "core/formats/dvcodes.h"
#include "media/GstRef.h"
#include "media/MediaLog.h"
#include "media/reader/px_filesrc.h"

// filesrc ! decodebin stopping at the DV frames (and the sound, which DV carries as plain samples):
// the frames to an appsink, every other stream to a fakesink that does not hold the preroll.
struct DvFrameStamps::Pipeline {
  GstRef<GstElement> pipeline;
  GstRef<GstElement> sink;
  bool open = false;

  static void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    auto* p = static_cast<Pipeline*>(data);
    auto caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad));
    if (!caps) caps = GstRef<GstCaps>::adopt(gst_pad_query_caps(pad, nullptr));
    const bool dv = caps && gst_caps_get_size(caps.get()) > 0 &&
                    gst_structure_has_name(gst_caps_get_structure(caps.get(), 0), "video/x-dv");
    auto sinkPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(p->sink.get(), "sink"));
    if (dv && !gst_pad_is_linked(sinkPad.get())) {
      if (gst_pad_link(pad, sinkPad.get()) != GST_PAD_LINK_OK)
        qCWarning(lcMedia) << "the DV stamp reader cannot link its video";
      return;
    }
    // Anything else flows into a sink of its own, so that no stream stops the others.
    GstElement* discard = gst_element_factory_make("fakesink", nullptr);
    if (!discard) return;
    g_object_set(discard, "async", FALSE, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(p->pipeline.get()), discard);
    gst_element_sync_state_with_parent(discard);
    auto discardPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(discard, "sink"));
    if (gst_pad_link(pad, discardPad.get()) != GST_PAD_LINK_OK)
      qCInfo(lcMedia) << "the DV stamp reader left a stream unlinked";
  }
};

namespace {

// Waits for the state change in flight; true when the pipeline stands where it was sent.
bool settled(GstElement* pipeline, int timeoutMs) {
  GstState state = GST_STATE_NULL;
  return gst_element_get_state(pipeline, &state, nullptr, GstClockTime(timeoutMs) * GST_MSECOND) ==
             GST_STATE_CHANGE_SUCCESS &&
         state == GST_STATE_PAUSED;
}

}  // namespace

DvFrameStamps::DvFrameStamps(const QString& path, int timeoutMs)
    : m_path(path), m_timeoutMs(timeoutMs), m_pipeline(std::make_unique<Pipeline>()) {
  Pipeline& p = *m_pipeline;
  p.pipeline = GstRef<GstElement>::adoptFloating(gst_pipeline_new("dvstamps"));
  const auto source = GstRef<GstElement>::adoptFloating(MakeFileSource(nullptr));
  const auto parser =
      GstRef<GstElement>::adoptFloating(gst_element_factory_make("decodebin", nullptr));
  p.sink = GstRef<GstElement>::adoptFloating(gst_element_factory_make("appsink", nullptr));
  if (!p.pipeline || !source || !parser || !p.sink) {
    qCWarning(lcMedia) << "the DV stamp reader lacks an element (filesrc, decodebin, appsink)";
    return;
  }
  // Nothing decoded: the demuxers' output is what is read.
  const auto stopAt = GstRef<GstCaps>::adopt(
      gst_caps_from_string("video/x-dv, systemstream=(boolean)false; audio/x-raw"));
  g_object_set(parser.get(), "caps", stopAt.get(), nullptr);
  g_object_set(source.get(), "location", QFile::encodeName(path).constData(), nullptr);
  g_object_set(p.sink.get(), "sync", FALSE, "max-buffers", 1u, "enable-last-sample", FALSE,
               nullptr);
  for (GstElement* element : {source.get(), parser.get(), p.sink.get()}) {
    if (!gst_bin_add(GST_BIN(p.pipeline.get()), element)) {
      qCWarning(lcMedia) << "the DV stamp pipeline refused" << GST_ELEMENT_NAME(element);
      return;
    }
  }
  if (!gst_element_link(source.get(), parser.get())) {
    qCWarning(lcMedia) << "the DV stamp reader cannot link the file to its parser";
    return;
  }
  // decodebin adds its pads once their caps are known.
  g_signal_connect(parser.get(), "pad-added", G_CALLBACK(Pipeline::onPadAdded), &p);
  if (gst_element_set_state(p.pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
      !settled(p.pipeline.get(), timeoutMs)) {
    qCInfo(lcMedia) << "the DV stamp reader cannot play" << path;
    return;
  }
  p.open = true;
}

DvFrameStamps::~DvFrameStamps() {
  // Returns once every streaming thread has stopped: no callback runs after this.
  if (m_pipeline && m_pipeline->pipeline)
    gst_element_set_state(m_pipeline->pipeline.get(), GST_STATE_NULL);
}

bool DvFrameStamps::IsOpen() const { return m_pipeline && m_pipeline->open; }

std::optional<RecordingTime> DvFrameStamps::StampAt(int64_t frameTime) {
  if (!IsOpen()) return std::nullopt;
  Pipeline& p = *m_pipeline;
  // A little past the frame's start, so that rounding cannot land on the frame before.
  constexpr int64_t IntoTheFrame = 100'000;  // 10 ms
  const gint64 target = gint64(std::max<int64_t>(0, frameTime) + IntoTheFrame) * 100;
  if (!gst_element_seek_simple(p.pipeline.get(), GST_FORMAT_TIME,
                               GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                               target) ||
      !settled(p.pipeline.get(), m_timeoutMs)) {
    qCInfo(lcMedia) << "the DV stamp reader cannot reach" << frameTime << "in" << m_path;
    return std::nullopt;
  }
  auto sample =
      GstRef<GstSample>::adopt(gst_app_sink_try_pull_preroll(GST_APP_SINK(p.sink.get()), 0));
  GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
  GstMapInfo map;
  if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    qCInfo(lcMedia) << "the DV stamp reader got no frame at" << frameTime << "in" << m_path;
    return std::nullopt;
  }
  TDVRecordingDate date;
  DecodeRecordingDateTime(map.data, map.size, 0, date);
  gst_buffer_unmap(buffer, &map);
  if (!RecordingStampSeconds(date) || date.Year < 0) return std::nullopt;
  RecordingTime when;
  when.Date = QDate(date.Year, date.Month, date.Day);
  when.Time = QTime(date.Hours, date.Minutes, date.Seconds);
  when.WholeSeconds = true;  // a camcorder's local clock: no zone, no fraction
  if (!when.IsValid()) return std::nullopt;
  return when;
}
