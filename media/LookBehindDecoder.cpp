#include "media/LookBehindDecoder.h"

#include <gst/app/gstappsink.h>

#include <chrono>
#include <cstring>
#include <limits>

#include "media/ContainerColour.h"
#include "media/FrameConverter.h"
#include "media/FrameMemory.h"
#include "media/IdleTaskPool.h"
#include "media/MediaLog.h"

namespace {

// How long one step of a job (opening the medium, a seek, the next frame) may take before the
// job is given up: the streaming threads run only on idle processors, so a busy machine may hold
// them back for a while.
constexpr int StepTimeoutMs = 20000;

bool isVideo(GstPad* pad) {
  auto caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad));
  if (!caps) caps = GstRef<GstCaps>::adopt(gst_pad_query_caps(pad, nullptr));
  if (!caps || gst_caps_is_empty(caps.get())) return false;
  return g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)), "video/");
}

// Copies a decoded frame into a buffer laid out as `layout`, upside down on demand.
GstRef<GstBuffer> copyLaidOut(GstSample* sample, const GstVideoInfo& layout, bool flip) {
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) return {};
  if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_INFO_FORMAT(&layout) ||
      GST_VIDEO_INFO_WIDTH(&info) != GST_VIDEO_INFO_WIDTH(&layout) ||
      GST_VIDEO_INFO_HEIGHT(&info) != GST_VIDEO_INFO_HEIGHT(&layout))
    return {};
  GstBuffer* decoded = gst_sample_get_buffer(sample);
  auto copy = GstRef<GstBuffer>::adopt(
      gst_buffer_new_allocate(FrameMemoryAllocator(), GST_VIDEO_INFO_SIZE(&layout), nullptr));
  if (!copy) return {};
  gst_buffer_copy_into(copy.get(), decoded, GST_BUFFER_COPY_METADATA, 0, gsize(-1));
  GstVideoFrame from, to;
  if (!gst_video_frame_map(&from, &info, decoded, GST_MAP_READ)) return {};
  if (!gst_video_frame_map(&to, &layout, copy.get(), GST_MAP_WRITE)) {
    gst_video_frame_unmap(&from);
    return {};
  }
  const int height = GST_VIDEO_INFO_HEIGHT(&layout);
  const size_t rowBytes = size_t(GST_VIDEO_INFO_WIDTH(&layout)) * GST_VIDEO_INFO_COMP_PSTRIDE(&layout, 0);
  const int fromStride = GST_VIDEO_FRAME_PLANE_STRIDE(&from, 0);
  const int toStride = GST_VIDEO_FRAME_PLANE_STRIDE(&to, 0);
  const auto* src = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&from, 0));
  auto* dst = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&to, 0));
  for (int y = 0; y < height; ++y)
    std::memcpy(dst + int64_t(flip ? height - 1 - y : y) * toStride, src + int64_t(y) * fromStride,
                rowBytes);
  gst_video_frame_unmap(&to);
  gst_video_frame_unmap(&from);
  return copy;
}

// Whether two frames of the same layout hold the same pixels.
bool samePixels(GstBuffer* a, GstBuffer* b, const GstVideoInfo& layout) {
  GstVideoFrame first, second;
  if (!gst_video_frame_map(&first, &layout, a, GST_MAP_READ)) return false;
  if (!gst_video_frame_map(&second, &layout, b, GST_MAP_READ)) {
    gst_video_frame_unmap(&first);
    return false;
  }
  bool same = true;
  const size_t rowBytes = size_t(GST_VIDEO_INFO_WIDTH(&layout)) * GST_VIDEO_INFO_COMP_PSTRIDE(&layout, 0);
  for (int y = 0; same && y < GST_VIDEO_INFO_HEIGHT(&layout); ++y)
    same = std::memcmp(static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&first, 0)) +
                           int64_t(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&first, 0),
                       static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&second, 0)) +
                           int64_t(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&second, 0),
                       rowBytes) == 0;
  gst_video_frame_unmap(&second);
  gst_video_frame_unmap(&first);
  return same;
}

}  // namespace

// The decoding pipeline of one medium: uridecodebin -> frame converter -> app sink, other
// streams into fake sinks. Its fields are read by its streaming threads.
struct LookBehindDecoder::Pipeline {
  LookBehindDecoder* owner = nullptr;
  QByteArray uri;
  GstRef<GstTaskPool> pool;
  GstRef<GstElement> pipeline;
  GstRef<GstElement> converter;
  GstRef<GstElement> sink;
  std::atomic<bool> videoLinked{false};
  std::atomic<uint64_t> samples{0};  // counts the sink's new samples
  std::atomic<bool> prerolled{false};  // opened: the first preroll is done
  std::atomic<bool> ended{false};   // end of stream reached the sink (or the job's end did)
  std::atomic<bool> failed{false};  // an error was posted
  // The frames the current job lets through to the converter; every other one stops the stream
  // (first and last) or is left out (before first).
  std::atomic<int64_t> firstPtsNs{0};
  std::atomic<int64_t> lastPtsNs{std::numeric_limits<int64_t>::max()};
  std::atomic<uint64_t> jobCancels{0};
};

LookBehindDecoder::LookBehindDecoder(Delivery deliver, bool idlePriority)
    : m_deliver(std::move(deliver)), m_idlePriority(idlePriority), m_worker([this] { run(); }) {}

LookBehindDecoder::~LookBehindDecoder() {
  {
    std::lock_guard lock(m_lock);
    m_quit = true;
    m_pending.reset();
  }
  ++m_cancels;
  m_wake.notify_all();
  m_worker.join();
}

void LookBehindDecoder::Start(Job job) {
  {
    std::lock_guard lock(m_lock);
    m_pending = std::move(job);
  }
  ++m_cancels;
  m_wake.notify_all();
}

void LookBehindDecoder::Cancel() {
  {
    std::lock_guard lock(m_lock);
    m_pending.reset();
  }
  ++m_cancels;
  m_wake.notify_all();
}

void LookBehindDecoder::Release() {
  {
    std::lock_guard lock(m_lock);
    m_pending.reset();
    m_release = true;
    m_refused = false;
  }
  ++m_cancels;
  m_wake.notify_all();
}

bool LookBehindDecoder::Refused() const {
  std::lock_guard lock(m_lock);
  return m_refused;
}

void LookBehindDecoder::wake() {
  // Taken and let go so that a waiter between its check and its sleep cannot miss the wake.
  { std::lock_guard lock(m_lock); }
  m_wake.notify_all();
}

bool LookBehindDecoder::cancelled() const { return m_cancels.load() != m_jobCancels; }

bool LookBehindDecoder::waitFor(const std::function<bool()>& done, int timeoutMs) {
  std::unique_lock lock(m_lock);
  const bool woken = m_wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return done() || cancelled() || m_quit; });
  return woken && !cancelled() && !m_quit && done();
}

void LookBehindDecoder::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_lock);
      m_wake.wait(lock, [&] { return m_quit || m_release || m_pending.has_value(); });
      if (m_quit) break;
      if (m_release) {
        m_release = false;
        lock.unlock();
        closePipeline();
        continue;
      }
      job = std::move(*m_pending);
      m_pending.reset();
      m_jobCancels = m_cancels.load();
    }
    runJob(job);
  }
  closePipeline();
}

void LookBehindDecoder::runJob(const Job& job) {
  Result result{job.serial, {}};
  const auto started = std::chrono::steady_clock::now();
  if (!openPipeline(job.uri) || job.shownIndex <= job.firstIndex || !job.shown ||
      !job.indexOfPts) {
    m_deliver(std::move(result));
    return;
  }
  Pipeline& p = *m_pipeline;
  p.firstPtsNs = job.firstPtsNs;
  p.lastPtsNs = job.lastPtsNs;
  p.jobCancels = m_jobCancels;
  p.ended = false;
  p.failed = false;

  // Key frame before the first frame wanted: every frame from there decodes exactly as the
  // playback pipeline decoded it.
  const bool sought = gst_element_seek(
      p.pipeline.get(), 1.0, GST_FORMAT_TIME,
      GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE),
      GST_SEEK_TYPE_SET, std::max<int64_t>(job.seekStreamNs, 0), GST_SEEK_TYPE_NONE,
      GST_CLOCK_TIME_NONE);
  if (!sought) {
    qCInfo(lcMedia) << "the look-behind decoder could not seek to" << job.seekStreamNs << "ns";
    m_deliver(std::move(result));
    return;
  }
  gst_element_set_state(p.pipeline.get(), GST_STATE_PLAYING);

  std::deque<Frame> before;
  bool matched = false;
  for (;;) {
    // Pulled outside the lock the sink's callbacks take; a sample that comes between the pull and
    // the wait moves the count the wait looks at.
    const uint64_t signalled = p.samples.load();
    auto sample =
        GstRef<GstSample>::adopt(gst_app_sink_try_pull_sample(GST_APP_SINK(p.sink.get()), 0));
    if (!sample) {
      if (p.ended.load() || p.failed.load()) break;
      if (!waitFor([&] { return p.samples.load() != signalled || p.ended || p.failed; },
                   StepTimeoutMs))
        break;
      continue;
    }
    if (cancelled()) break;
    const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample.get()));
    if (!GST_CLOCK_TIME_IS_VALID(pts)) continue;
    const int64_t index = job.indexOfPts(int64_t(pts));
    if (index < job.firstIndex) continue;
    if (index > job.shownIndex) break;  // the frame shown never came
    auto copy = copyLaidOut(sample.get(), job.shownInfo, job.flipped);
    if (!copy) {
      qCWarning(lcMedia) << "the look-behind decoder could not copy a frame (no memory, or a "
                            "layout other than the frame shown)";
      break;
    }
    if (index == job.shownIndex) {
      matched = samePixels(copy.get(), job.shown.get(), job.shownInfo);
      if (!matched) {
        qCWarning(lcMedia) << "the look-behind decoder's frame" << index
                           << "differs from the frame shown: its frames are not used for this "
                              "medium";
        std::lock_guard lock(m_lock);
        m_refused = true;
      }
      break;
    }
    // Two frames in one slot of the grid (a variable rate): which one a step back shows is the
    // playback pipeline's business.
    if (!before.empty() && before.back().index >= index) {
      qCInfo(lcMedia) << "the look-behind decoder met two frames named" << index
                      << "and keeps none";
      before.clear();
      break;
    }
    before.push_back({std::move(copy), int64_t(pts), index});
  }
  // The stream stops at the next frame it meets (the probe ends it) and stays so until the next
  // job's seek.
  p.jobCancels = ~uint64_t(0);
  gst_element_set_state(p.pipeline.get(), GST_STATE_PAUSED);
  if (matched && !cancelled()) result.frames.assign(before.begin(), before.end());
  qCDebug(lcMedia) << "look-behind job" << job.serial << (cancelled() ? "cancelled" : "done")
                   << "after"
                   << std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count()
                   << "ms with" << result.frames.size() << "frames";
  // Delivered first: a step back may be waiting for these frames, not for the decoder to go.
  m_deliver(std::move(result));
  if (job.closeAfter) closePipeline();
}

bool LookBehindDecoder::openPipeline(const QByteArray& uri) {
  if (m_pipeline && m_pipeline->uri == uri && !m_pipeline->failed.load()) return true;
  closePipeline();
  auto p = std::make_unique<Pipeline>();
  p->owner = this;
  p->uri = uri;
  if (m_idlePriority) p->pool = GstRef<GstTaskPool>::adoptFloating(NewIdleTaskPool());
  p->pipeline = GstRef<GstElement>::adoptFloating(gst_pipeline_new("look-behind"));
  auto decoder =
      GstRef<GstElement>::adoptFloating(gst_element_factory_make("uridecodebin", nullptr));
  p->converter = MakeFrameConverter("look-behind-converter", 1);
  p->sink = GstRef<GstElement>::adoptFloating(gst_element_factory_make("appsink", nullptr));
  if ((m_idlePriority && !p->pool) || !p->pipeline || !decoder || !p->converter || !p->sink) {
    qCWarning(lcMedia) << "the look-behind decoder lacks an element";
    return false;
  }
  // Its demuxer must read the colours as the playback pipeline's does, or no frame would match.
  WatchDemuxedColour(GST_BIN(p->pipeline.get()));
  g_object_set(decoder.get(), "uri", uri.constData(), "expose-all-streams", FALSE, nullptr);
  g_object_set(p->sink.get(), "sync", FALSE, "enable-last-sample", FALSE, "max-buffers", 2u,
               nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink*, gpointer data) {
    auto* pipeline = static_cast<Pipeline*>(data);
    ++pipeline->samples;
    pipeline->owner->wake();
    return GST_FLOW_OK;
  };
  callbacks.eos = [](GstAppSink*, gpointer data) {
    auto* pipeline = static_cast<Pipeline*>(data);
    pipeline->ended = true;
    pipeline->owner->wake();
  };
  gst_app_sink_set_callbacks(GST_APP_SINK(p->sink.get()), &callbacks, p.get(), nullptr);
  gst_bin_add_many(GST_BIN(p->pipeline.get()), decoder.get(), p->converter.get(), p->sink.get(),
                   nullptr);
  if (!gst_element_link(p->converter.get(), p->sink.get())) {
    qCWarning(lcMedia) << "the look-behind decoder cannot link its converter to its sink";
    return false;
  }

  // Frames outside the job's run never reach the converter; one past its end, or any after a
  // cancel, ends the stream there, so that nothing decodes on for nothing.
  auto input = GstRef<GstPad>::adopt(gst_element_get_static_pad(p->converter.get(), "sink"));
  gst_pad_add_probe(
      input.get(), GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* pipeline = static_cast<Pipeline*>(data);
        const GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
        ++pipeline->owner->m_progress;
        if (!pipeline->prerolled.load()) return GST_PAD_PROBE_OK;  // opening: the first frame
        if (pipeline->jobCancels.load() != pipeline->owner->m_cancels.load() ||
            (GST_CLOCK_TIME_IS_VALID(pts) && int64_t(pts) > pipeline->lastPtsNs.load())) {
          gst_buffer_unref(GST_PAD_PROBE_INFO_BUFFER(info));
          GST_PAD_PROBE_INFO_FLOW_RETURN(info) = GST_FLOW_EOS;
          pipeline->ended = true;
          pipeline->owner->wake();
          return GST_PAD_PROBE_HANDLED;
        }
        if (GST_CLOCK_TIME_IS_VALID(pts) && int64_t(pts) < pipeline->firstPtsNs.load())
          return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
      },
      p.get(), nullptr);

  g_signal_connect(decoder.get(), "pad-added",
                   G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer data) {
                     auto* pipeline = static_cast<Pipeline*>(data);
                     if (isVideo(pad) && !pipeline->videoLinked.exchange(true)) {
                       auto input = GstRef<GstPad>::adopt(
                           gst_element_get_static_pad(pipeline->converter.get(), "sink"));
                       if (gst_pad_link(pad, input.get()) == GST_PAD_LINK_OK) return;
                       qCWarning(lcMedia) << "the look-behind decoder cannot link its video";
                     }
                     // Sound and the rest go nowhere.
                     GstElement* discard = gst_element_factory_make("fakesink", nullptr);
                     if (!discard) return;
                     g_object_set(discard, "sync", FALSE, "async", FALSE, nullptr);
                     gst_bin_add(GST_BIN(pipeline->pipeline.get()), discard);
                     auto discardInput =
                         GstRef<GstPad>::adopt(gst_element_get_static_pad(discard, "sink"));
                     gst_pad_link(pad, discardInput.get());
                     gst_element_sync_state_with_parent(discard);
                   }),
                   p.get());

  auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(p->pipeline.get()));
  gst_bus_set_sync_handler(
      bus.get(),
      [](GstBus*, GstMessage* message, gpointer data) {
        auto* pipeline = static_cast<Pipeline*>(data);
        // Nobody reads this bus: every message is dropped here, and a handler that drops a
        // message owns it.
        const auto owned = GstRef<GstMessage>::adopt(message);
        if (pipeline->pool && UseTaskPoolForNewTask(message, pipeline->pool.get()))
          return GST_BUS_DROP;
        // Prerolled, on a frame or on a gap (a stream whose first frame comes late).
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ASYNC_DONE) {
          pipeline->prerolled = true;
          pipeline->owner->wake();
        }
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
          GError* error = nullptr;
          gst_message_parse_error(message, &error, nullptr);
          qCInfo(lcMedia) << "the look-behind decoder stopped:"
                          << (error ? error->message : "an error");
          if (error) g_error_free(error);
          pipeline->failed = true;
          pipeline->owner->wake();
        }
        return GST_BUS_DROP;
      },
      p.get(), nullptr);

  m_pipeline = std::move(p);
  Pipeline& opened = *m_pipeline;
  gst_element_set_state(opened.pipeline.get(), GST_STATE_PAUSED);
  if (!waitFor([&] { return opened.prerolled.load() || opened.failed.load(); }, StepTimeoutMs) ||
      !opened.prerolled.load()) {
    if (!cancelled()) qCInfo(lcMedia) << "the look-behind decoder could not open" << uri;
    closePipeline();
    return false;
  }
  return true;
}

void LookBehindDecoder::closePipeline() {
  if (!m_pipeline) return;
  gst_element_set_state(m_pipeline->pipeline.get(), GST_STATE_NULL);
  auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(m_pipeline->pipeline.get()));
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
  m_pipeline.reset();
}
