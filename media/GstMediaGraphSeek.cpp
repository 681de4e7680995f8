// Positions, durations, seeks and frame steps of the playback pipeline, and the real end of
// program streams.
#include <gst/gst.h>

#include <QMetaObject>
#include <algorithm>
#include <climits>
#include <limits>

#include "core/formats/Bitmap.h"
#include "core/graph/VideoWindow.h"
#include "core/sources/FlagWait.h"
#include "core/sources/FrameRateFromStamps.h"
#include "core/sources/ProgramFlags.h"
#include "media/FrameMemory.h"
#include "media/GstBitmap.h"
#include "media/GstMediaGraph.h"
#include "media/MediaLog.h"
#include "media/VideoStampScan.h"

namespace {

constexpr int64_t DefaultFrameNs = 40'000'000;
// How long StepForward waits for the next frame.
constexpr int StepTimeoutMs = 2000;
// A seek that brings no frame in this time is taken as lost and corrected; a correction that
// brings nothing in its own time is given up (the waits then end on the frame held).
constexpr int LandingTimeoutMs = 3000;
constexpr int CorrectionTimeoutMs = 3000;
constexpr int MaxSeekCorrections = 3;
// Timestamps read by the demuxer alone when the caps' rate is absent or contradicted.
constexpr size_t ScannedStamps = 64;
constexpr int ScanTimeoutMs = 3000;
constexpr int EndScanTimeoutMs = 5000;
// Each wait of LearnTrueEnd (the first frame, the run to the end, the way back) is bounded.
constexpr int EndProbeWaitMs = 10000;

}  // namespace

// --- Frame rate and conversions
// -------------------------------------------------------------------

void GstMediaGraph::readFrameRate() {
  // While the rate is being decided, the caps' rate stands.
  if (m_fpsFinal || m_settlingRate) return;
  // The caps the video sink negotiated are final; those the decoder first announced may still
  // carry a rate the parser refines later.
  GstRef<GstCaps> caps;
  bool final = false;
  if (m_videoSink) {
    auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_videoSink.get(), "sink"));
    caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad.get()));
    final = bool(caps);
  }
  if (!caps) {
    std::lock_guard lock(m_streamsLock);
    for (const auto& stream : m_streams)
      if (stream.kind == StreamKind::Video) {
        caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(stream.pad.get()));
        break;
      }
  }
  if (!caps || gst_caps_is_empty(caps.get())) return;
  // 0/1 is a variable rate: frames then have no fixed grid.
  FrameRate stated{0, 1};
  int num = 0, den = 0;
  if (gst_structure_get_fraction(gst_caps_get_structure(caps.get(), 0), "framerate", &num, &den) &&
      num > 0 && den > 0)
    stated = {num, den};
  FrameRate rate = stated;
  if (final && !m_live) {
    // A frame has come: the demuxer has given the first frames' timestamps by now, which tell
    // the rate when the caps state none or one they contradict (ASF).
    std::vector<int64_t> stamps;
    {
      std::lock_guard lock(m_stampsLock);
      stamps = m_demuxedStamps;
    }
    FrameRateDecision decision = DecideFrameRate(stated, stamps);
    // The few frames the playback queues hold may not tell 29.97 from 30 fps: when the caps
    // are absent or contradicted, the demuxer alone reads more of them.
    if (stamps.size() < ScannedStamps && (decision.fromStamps || stated.num <= 0) &&
        !m_uri.isEmpty()) {
      m_settlingRate = true;
      const uint64_t generation = m_generation.load();
      const std::vector<int64_t> scanned =
          ScanVideoStamps(m_uri, ScannedStamps, ScanTimeoutMs).stampsNs;
      m_settlingRate = false;
      if (m_generation.load() != generation) return;  // another medium was loaded meanwhile
      if (scanned.size() > stamps.size()) decision = DecideFrameRate(stated, scanned);
    }
    rate = decision.rate;
    if (decision.fromStamps)
      qCInfo(lcMedia).noquote() << "counting frames at" << decision.reason;
    else
      qCDebug(lcMedia).noquote() << "counting frames at" << decision.reason;
  }
  if (rate.num > 0 && rate.den > 0 && rate.num <= INT_MAX && rate.den <= INT_MAX) {
    m_fpsDen = int(rate.den);
    m_fpsNum = int(rate.num);
  }
  m_fpsFinal = final;
  if (final) readSeekable();
}

void GstMediaGraph::readSeekable() {
  auto query = GstRef<GstQuery>::adopt(gst_query_new_seeking(GST_FORMAT_TIME));
  gboolean seekable = TRUE;
  if (!m_live && gst_element_query(m_pipeline.get(), query.get()))
    gst_query_parse_seeking(query.get(), nullptr, &seekable, nullptr, nullptr);
  m_seekable = seekable;
  if (seekable) return;
  qCInfo(lcMedia) << "the demuxer cannot seek in this file: moves go forward frame by frame";
  // Nor can it tell the duration: the last frame is learned by decoding the file once on the
  // side (such files are short cuts), as far as that goes in its time.
  m_settlingRate = true;
  const uint64_t generation = m_generation.load();
  const VideoStamps scan =
      ScanVideoStamps(m_uri, std::numeric_limits<int>::max(), EndScanTimeoutMs, true);
  m_settlingRate = false;
  if (m_generation.load() != generation || !scan.reachedEnd || scan.stampsNs.empty()) {
    qCInfo(lcMedia) << "the end of this file is not known";
    return;
  }
  const auto [first, last] = std::minmax_element(scan.stampsNs.begin(), scan.stampsNs.end());
  m_learnedLastFrame = frameIndexOfStampNs(*last - *first);
}

int64_t GstMediaGraph::FrameStartNs(int64_t frame) const {
  if (frame <= 0) return 0;
  const int num = m_fpsNum.load();
  if (num <= 0) return frame * DefaultFrameNs;
  return int64_t(
      gst_util_uint64_scale(guint64(frame), GST_SECOND * guint64(m_fpsDen.load()), guint64(num)));
}

int64_t GstMediaGraph::FrameIndexAtNs(int64_t ns) const {
  if (ns < 0) return 0;
  // The frame containing the time, where a time a thousandth of a frame (at least one unit)
  // short of a frame start counts as that frame: positions are frame starts rounded down to
  // 100 ns (333333 for frame 1 at 30 fps), and sources add whole-unit frame lengths
  // (3 s + 7 x 333333 for 0:00:03:07), which falls a few units short at such rates.
  const int num = m_fpsNum.load();
  const guint64 frameNum = num > 0 ? guint64(num) : 25;
  const guint64 frameDen = num > 0 ? guint64(m_fpsDen.load()) : 1;
  const guint64 frameUnits = 10'000'000 * frameDen / frameNum;
  const guint64 units = guint64(ns) / 100 + std::max<guint64>(1, frameUnits / 1000);
  return int64_t(gst_util_uint64_scale(units, frameNum, 10'000'000 * frameDen));
}

int64_t GstMediaGraph::frameIndexOfStreamNs(int64_t streamNs) const {
  return frameIndexOfStampNs(std::max<int64_t>(0, streamNs - frameOriginNs()));
}

int64_t GstMediaGraph::frameIndexOfStampNs(int64_t ns) const {
  if (ns < 0) return 0;
  // A frame is named by the slot of the grid its own start falls in: with a variable rate a
  // frame may start anywhere in its slot, and after an accurate seek the decoder clips the
  // first frame to the seek point, half a frame in. Containers that round their timestamps
  // (to whole milliseconds) may put a start just before its slot: that much is forgiven.
  const int num = m_fpsNum.load();
  const guint64 frameNum = num > 0 ? guint64(num) : 25;
  const guint64 frameDen = num > 0 ? guint64(m_fpsDen.load()) : 1;
  const guint64 frameNs = gst_util_uint64_scale(GST_SECOND, frameDen, frameNum);
  const guint64 roundingNs = std::min<guint64>(1'500'000, frameNs / 8);
  return int64_t(gst_util_uint64_scale(guint64(ns) + roundingNs, frameNum, GST_SECOND * frameDen));
}

int64_t GstMediaGraph::GetStreamFrameDuration() {
  readFrameRate();
  if (m_fpsNum <= 0) return 0;
  // Rounded up: n frames of this length never fall short of the start of frame n within a
  // second, so a timecode converted back to time lands inside its frame (29.97, 30, 60 fps).
  return int64_t(
      gst_util_uint64_scale_ceil(guint64(m_fpsDen.load()), 10'000'000, guint64(m_fpsNum.load())));
}

FrameRate GstMediaGraph::GetStreamFrameRate() {
  readFrameRate();
  if (m_fpsNum <= 0) return {0, 1};
  return {m_fpsNum.load(), m_fpsDen.load()};
}

// --- Duration and position
// ------------------------------------------------------------------------

int64_t GstMediaGraph::frameOriginNs() const {
  const int64_t first = m_firstPtsNs.load();
  return first < 0 ? 0 : std::max<int64_t>(0, first + m_shiftNs.load());
}

int64_t GstMediaGraph::seekOriginNs() const {
  const int64_t first = m_firstPtsNs.load();
  return first < 0 ? 0 : std::max<int64_t>(0, first + m_seekShiftNs.load());
}

int64_t GstMediaGraph::durationNs() {
  // The real end, once learned, is the end of the last frame.
  if (m_learnedLastFrame >= 0) return FrameStartNs(m_learnedLastFrame + 1);
  if (m_durationNs <= 0) {
    gint64 ns = -1;
    if (!gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &ns) || ns <= 0) {
      // Before the sinks have their caps the pipeline may not answer: ask the streams.
      for (const auto& pad : DecodedStreams().video)
        if (gst_pad_query_duration(pad.get(), GST_FORMAT_TIME, &ns) && ns > 0) break;
    }
    if (ns <= 0) return 0;
    m_durationNs = ns;
  }
  // The duration is where the stream ends, counted as seeks count; media time runs from the
  // first frame.
  if (m_firstPtsNs.load() < 0) return m_durationNs;
  return std::max<int64_t>(0, m_durationNs - seekOriginNs());
}

int64_t GstMediaGraph::lastFrameIndex() {
  if (m_learnedLastFrame >= 0) return m_learnedLastFrame;
  const int64_t ns = durationNs();
  if (ns <= 0) return -1;
  // The last frame: the one that holds the time a quarter frame before the end.
  return FrameIndexAtNs(std::max<int64_t>(0, ns - FrameStartNs(1) / 4 - 1000));
}

int64_t GstMediaGraph::GetDuration() {
  readFrameRate();
  const int64_t ns = durationNs();
  if (m_timeFormat == TimeFormat::Frame) return ns > 0 ? lastFrameIndex() + 1 : 0;
  return ns / 100;
}

bool GstMediaGraph::heldFrameIsCurrent(int64_t* streamTimeNs) const {
  if (!m_holder) return false;
  const HeldFrameStamp stamp = m_holder->HeldStamp();
  if (!stamp.valid || stamp.epoch <= m_positionEpoch || stamp.streamTimeNs < 0) return false;
  *streamTimeNs = stamp.streamTimeNs;
  return true;
}

int64_t GstMediaGraph::currentPositionNs() {
  if (GetState() == GraphState::Paused) {
    // While a seek is still finding its frame, the frame it goes to.
    if (seekCheckActive() && m_pendingTargetNs >= 0) return m_pendingTargetNs;
    // The frame shown, not the seek target the position query would repeat. The decoder clips
    // the first frame after an accurate seek to the seek point: the frame's start is the start
    // of the frame period that holds its time.
    int64_t held = 0;
    if (heldFrameIsCurrent(&held)) {
      held = std::max<int64_t>(0, held - frameOriginNs());
      return m_fpsNum > 0 ? FrameStartNs(frameIndexOfStampNs(held)) : held;
    }
    if (m_pendingTargetNs >= 0) return m_pendingTargetNs;
  }
  gint64 ns = -1;
  if (gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &ns) && ns >= 0)
    return std::max<int64_t>(0, ns - frameOriginNs());
  return std::max<int64_t>(m_pendingTargetNs, 0);
}

int64_t GstMediaGraph::PositionOfStreamTime(int64_t streamTime) {
  readFrameRate();
  const int64_t ns = std::max<int64_t>(0, streamTime * 100 - frameOriginNs());
  return (m_fpsNum > 0 ? FrameStartNs(frameIndexOfStampNs(ns)) : ns) / 100;
}

bool GstMediaGraph::MoveUnderWay() {
  if (!m_decoder || m_live || m_loadRun || !pausedTarget()) return false;
  if (seekCheckActive()) return true;
  // A step sent whose frame has not come yet. Only that: a grab run from inside the step's own
  // wait (a button clicked meanwhile) must not wait for the step's call to return, which it
  // holds up itself.
  if (m_stepping > 0 && m_holder && !m_videoEnded.load() &&
      m_holder->DeliveredSerial() < m_stepFrameSerial)
    return true;
  // A seek that has not brought a frame yet (and that will bring one: not past the end).
  int64_t held = 0;
  return m_pendingTargetNs >= 0 && !m_videoEnded.load() && !heldFrameIsCurrent(&held);
}

int64_t GstMediaGraph::GetCurrentPosition() {
  readFrameRate();
  const int64_t ns = currentPositionNs();
  if (m_timeFormat == TimeFormat::Frame) return FrameIndexAtNs(ns);
  return ns / 100;
}

// --- Seeks --------------------------------------------------------------------------------------

void GstMediaGraph::seekToNs(int64_t ns) {
  seekToStreamNs(seekOriginNs() + std::max<int64_t>(ns, 0));
}

int64_t GstMediaGraph::seekPointNs(int64_t frame) const {
  // Half a frame in: the accurate seek lands inside the frame whatever the timestamps' rounding,
  // and even where the container overstates the frames' length (ASF at 29.97 fps says 40 ms),
  // which makes the decoder keep the frame before when the seek point is close to the start.
  const int64_t start = FrameStartNs(frame);
  return start + (FrameStartNs(frame + 1) - start) / 2;
}

void GstMediaGraph::seekToStreamNs(int64_t streamNs) {
  // Sent through the video sink alone: a seek on the pipeline goes to every sink, and some
  // demuxers (avidemux) then flush and seek once per stream, dropping a step that comes between.
  GstElement* target = m_videoSink ? m_videoSink.get() : m_pipeline.get();
  const auto seek = [target](int64_t ns) {
    return gst_element_send_event(
        target, gst_event_new_seek(1.0, GST_FORMAT_TIME,
                                   GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                   GST_SEEK_TYPE_SET, std::max<int64_t>(ns, 0), GST_SEEK_TYPE_NONE,
                                   GST_CLOCK_TIME_NONE));
  };
  // Some demuxers cannot place a time they have not read (an MPEG-TS cut short by a stream
  // copy has too few clock references), and a seek they refuse leaves them streaming without a
  // segment: moves in such a file start from its first frame, and the seek check steps on to
  // the frame asked for.
  if (streamNs > 0 && !m_seekable.load()) streamNs = 0;
  if (m_seeksByClockReference.load()) streamNs = std::max<int64_t>(0, streamNs - GST_SECOND);
  if (!seek(streamNs)) qCInfo(lcMedia) << "the demuxer refused a seek to" << streamNs << "ns";
}

void GstMediaGraph::SetPositions(int64_t current) {
  if (!m_decoder) return;
  readFrameRate();
  int64_t frame = m_timeFormat == TimeFormat::Frame ? current : FrameIndexAtNs(current * 100);
  frame = std::max<int64_t>(frame, 0);
  // Past the last frame there is nothing to show: the last frame stands for the end.
  const int64_t last = lastFrameIndex();
  if (last >= 0) frame = std::min(frame, last);
  if (awaitLookBehind(frame)) return;
  moveToFrame(frame);
}

void GstMediaGraph::moveToFrame(int64_t frame) {
  cancelLookBehind();
  const LookBehindAfter lookBehind{*this};
  // A frame kept on the way here (by a step back's run, or shown while paused) is shown at once.
  // Otherwise a step back (to the frame before the one shown) starts its decode a run of frames
  // early and keeps them on its way; a paused seek keeps the frame it lands on, where forward
  // steps then add theirs, so that stepping back over them decodes nothing.
  if (showKeptFrame(frame)) return;
  const bool paused = m_holder && m_fpsNum > 0 && pausedTarget();
  const bool stepBack =
      frame > 0 && paused && !seekCheckActive() && FrameIndexAtNs(currentPositionNs()) == frame + 1;
  int64_t runFirst = frame;
  if (stepBack) {
    const HeldFrame held = m_holder->Held();
    const size_t frameBytes = held.buffer ? gst_buffer_get_size(held.buffer.get()) : 0;
    const int cap = BackStepCache::RunLength(frameBytes);
    const int run = std::clamp(m_nextBackRunFrames, 1, cap);
    m_nextBackRunFrames = std::min(cap, run * 2);
    runFirst = std::max<int64_t>(0, frame - run + 1);
  } else {
    m_nextBackRunFrames = BackStepCache::FirstRunFrames;
  }
  dropKeptFrames();
  if (!m_seekable.load() && paused) {
    moveWithoutSeeking(frame);
    return;
  }
  if (paused) m_keptFrames.Arm(runFirst, frame);

  const int64_t startNs = FrameStartNs(frame);
  m_positionEpoch = m_holder ? m_holder->Epoch() : 0;
  m_pendingTargetNs = startNs;
  m_videoEnded = false;
  bool checked = false;
  uint64_t serial = 0;
  {
    std::lock_guard lock(m_seekLock);
    serial = ++m_seek.serial;
    // Without a fixed frame rate there is no frame grid to check against.
    checked = m_holder && m_fpsNum > 0;
    m_seek.phase = checked ? SeekPhase::Landing : SeekPhase::Idle;
    m_seek.target = frame;
    m_seek.epoch = m_positionEpoch;
    m_seek.corrections = 0;
    m_seek.frameSeen = false;
    m_seek.lastBelow = -1;
  }
  if (checked)
    m_seekWatchdog->start(LandingTimeoutMs);
  else
    m_seekWatchdog->stop();
  // Near the learned end of a program stream an accurate seek finds no key frame to land on
  // (it ends or stalls until the watchdog): start at once from further back, as a correction.
  const int64_t framesPerSecond = m_fpsNum > 0 ? (m_fpsNum + m_fpsDen - 1) / m_fpsDen : 25;
  if (checked && m_learnedLastFrame >= 0 && frame > m_learnedLastFrame - framesPerSecond) {
    correctSeek(serial);
    return;
  }
  // A run lands early, and the landing check steps it on to the target.
  seekToNs(seekPointNs(runFirst));
}

void GstMediaGraph::moveWithoutSeeking(int64_t frame) {
  // Frame by frame from the one held: exact, where a seek would land anywhere. Going back takes
  // loading the file again (the file source does it), which the pipeline cannot do itself.
  const int64_t from = FrameIndexAtNs(currentPositionNs());
  if (frame <= from) {
    if (frame < from)
      qCWarning(lcMedia) << "frame" << frame
                         << "is before the frame held and this file cannot "
                            "be sought: staying on frame"
                         << from;
    announceFrame();
    return;
  }
  // Steps flush nothing: the frames they bring are of the epoch held now.
  m_positionEpoch = m_holder->Epoch() - 1;
  m_pendingTargetNs = FrameStartNs(frame);
  m_videoEnded = false;
  uint64_t serial = 0;
  {
    std::lock_guard lock(m_seekLock);
    serial = ++m_seek.serial;
    m_seek.phase = SeekPhase::Stepping;
    m_seek.counted = true;
    m_seek.target = frame;
    m_seek.epoch = m_positionEpoch;
    m_seek.corrections = MaxSeekCorrections;  // nothing to correct by seeking
    m_seek.frameSeen = false;
    m_seek.lastBelow = -1;
  }
  stepTowardsTarget(serial, frame - from);
}

bool GstMediaGraph::CanSeek() const { return m_seekable.load(); }

bool GstMediaGraph::pausedTarget() const {
  GST_OBJECT_LOCK(m_pipeline.get());
  const GstState target = GST_STATE_TARGET(m_pipeline.get());
  GST_OBJECT_UNLOCK(m_pipeline.get());
  return target == GST_STATE_PAUSED;
}

bool GstMediaGraph::seekCheckActive() const {
  std::lock_guard lock(m_seekLock);
  return m_seek.phase != SeekPhase::Idle;
}

void GstMediaGraph::cancelSeekCheck() {
  {
    std::lock_guard lock(m_seekLock);
    m_seek.phase = SeekPhase::Idle;
    ++m_seek.serial;
  }
  if (m_seekWatchdog) m_seekWatchdog->stop();
}

void GstMediaGraph::offerFrame(const HeldFrameStamp& stamp) {
  if (stamp.streamTimeNs < 0 || m_fpsNum <= 0) return;
  const int64_t index = frameIndexOfStreamNs(stamp.streamTimeNs);
  m_pipelineFrame = index;
  m_keptShown = -1;  // the pipeline's own frame is the one shown now
  if (!m_keptFrames.Wants(index)) return;
  const HeldFrame held = m_holder->Held();
  if (held.stamp.serial != stamp.serial || !held.buffer) return;
  keepCopy(index, held);
}

void GstMediaGraph::keepCopy(int64_t index, const HeldFrame& held) {
  // A copy: the element's own buffers go back to its pool, which would otherwise keep as many
  // as were ever kept, long after the kept frames are dropped.
  auto copy = GstRef<GstBuffer>::adopt(CopyFrameBuffer(held.buffer.get()));
  if (!copy) {
    qCWarning(lcMedia) << "could not keep frame" << index << "(no memory for its copy)";
    return;
  }
  m_keptFrames.Offer(index,
                     {std::move(copy), held.info, held.stamp.streamTimeNs, held.stamp.flipped});
}

bool GstMediaGraph::showKeptFrame(int64_t index) {
  if (!m_holder || m_fpsNum <= 0 || m_stepping > 0 || !pausedTarget() || seekCheckActive())
    return false;
  const auto frame = m_keptFrames.Find(index);
  // Kept before the flip changed: shown the wrong way up.
  if (!frame || frame->flipped != m_holder->VerticalFlip()) return false;
  m_holder->HoldFrame(frame->buffer.get(), frame->info, frame->streamTimeNs, frame->flipped);
  m_pendingTargetNs = FrameStartNs(index);
  m_keptShown = index;
  m_keptFrames.SetPivot(index);
  {
    std::lock_guard lock(m_windowLock);
    if (m_window) {
      const Bitmap shown =
          ShareVideoBuffer(frame->buffer.get(), frame->info, Bitmap::Format::BGR24);
      if (!shown.IsEmpty()) m_window->ShowFrame(shown);
    }
  }
  announceFrame();
  WakeWaiters();
  return true;
}

void GstMediaGraph::keepHeldFrame(int64_t index) {
  const HeldFrame held = m_holder->Held();
  if (!held.buffer || held.stamp.streamTimeNs < 0 ||
      frameIndexOfStreamNs(held.stamp.streamTimeNs) != index)
    return;
  m_keptFrames.Extend(index);
  keepCopy(index, held);
}

void GstMediaGraph::dropKeptFrames() {
  m_keptFrames.Drop();
  m_keptShown = -1;
}

bool GstMediaGraph::admitFrame(const HeldFrameStamp& stamp) {
  if (m_probingEnd.load()) return false;  // frames of the run to the end wake no wait
  offerFrame(stamp);
  std::lock_guard lock(m_seekLock);
  if (m_seek.phase == SeekPhase::Idle) return true;
  if (stamp.epoch <= m_seek.epoch) return false;  // still from before the seek
  // Playing: the frames go by anyway, nothing to correct.
  if (!pausedTarget() || stamp.streamTimeNs < 0) {
    m_seek.phase = SeekPhase::Idle;
    return true;
  }
  m_seek.frameSeen = true;
  ++m_seek.framesSeen;
  const uint64_t serial = m_seek.serial;
  if (m_seekShiftMoved.exchange(false) && m_seek.phase == SeekPhase::Landing) {
    // The seek went by a count the demuxer's seeks do not use: made again by theirs.
    if (!m_seekShiftLogged) {
      m_seekShiftLogged = true;
      qCInfo(lcMedia) << "this container's seeks count its time otherwise than its first segment "
                         "did; seeks follow its seeks from now on";
    }
    m_seek.epoch = std::numeric_limits<uint64_t>::max();  // nothing counts until the new seek
    QMetaObject::invokeMethod(
        m_receiver.get(), [this, serial] { retargetSeek(serial); }, Qt::QueuedConnection);
    return false;
  }
  const int64_t index = frameIndexOfStreamNs(stamp.streamTimeNs);
  if (index == m_seek.target) {
    m_seek.phase = SeekPhase::Idle;
    return true;
  }
  // The stream went from the frame before the target straight past it: the target lies in a
  // gap of its timestamps (a variable rate, a dropped frame). What shows at that time is the
  // frame before, as a player shows it: go to that one.
  const auto retargetToFrameBefore = [&] {
    m_seek.target = m_seek.lastBelow;
    m_seek.phase = SeekPhase::Landing;
    m_seek.epoch = std::numeric_limits<uint64_t>::max();  // nothing counts until the new seek
    QMetaObject::invokeMethod(
        m_receiver.get(), [this, serial] { retargetSeek(serial); }, Qt::QueuedConnection);
    return false;
  };
  if (m_seek.phase == SeekPhase::Stepping && m_seek.counted && index > m_seek.target)
    return retargetToFrameBefore();
  if (index < m_seek.target) m_seek.lastBelow = std::max(m_seek.lastBelow, index);
  if (m_seek.phase == SeekPhase::Stepping) {
    if (m_seek.counted) return false;  // on the way to the target
    // The frame after the landing one: from here on the decoder leaves no frame out. Past the
    // target right after a correction's landing (decoded from well before, so nothing was left
    // out): a gap, as above.
    if (index > m_seek.target)
      return m_seek.corrections > 0 && m_seek.lastBelow >= 0 ? retargetToFrameBefore()
                                                             : requestCorrectionLocked();
    m_seek.counted = true;
    const int64_t frames = m_seek.target - index;
    QMetaObject::invokeMethod(
        m_receiver.get(), [this, serial, frames] { stepTowardsTarget(serial, frames); },
        Qt::QueuedConnection);
    return false;
  }
  if (index > m_seek.target) return requestCorrectionLocked();
  // Landed early (a correction went back further than the key frame): step the rest. A step
  // counts buffers, and right after a seek the decoder may leave out frames it cannot decode
  // (those of an open group of pictures): one step first, the rest counted from the next frame.
  m_seek.phase = SeekPhase::Stepping;
  m_seek.counted = false;
  QMetaObject::invokeMethod(
      m_receiver.get(), [this, serial] { stepTowardsTarget(serial, 1); }, Qt::QueuedConnection);
  return false;
}

bool GstMediaGraph::requestCorrectionLocked() {
  if (m_seek.corrections >= MaxSeekCorrections) {
    m_seek.phase = SeekPhase::Idle;
    return true;
  }
  m_seek.epoch = std::numeric_limits<uint64_t>::max();  // nothing counts until the new seek
  const uint64_t serial = m_seek.serial;
  QMetaObject::invokeMethod(
      m_receiver.get(), [this, serial] { correctSeek(serial); }, Qt::QueuedConnection);
  return false;
}

bool GstMediaGraph::takeOverVideoEnd() {
  std::lock_guard lock(m_seekLock);
  if (m_seek.phase == SeekPhase::Landing) {
    // A seek past the last key frame: go back further (or let a pending correction run).
    if (m_seek.epoch == std::numeric_limits<uint64_t>::max()) return true;
    return !requestCorrectionLocked();
  }
  m_seek.phase = SeekPhase::Idle;
  return false;
}

void GstMediaGraph::retargetSeek(uint64_t serial) {
  int64_t startNs = 0;
  int64_t target = 0;
  {
    std::lock_guard lock(m_seekLock);
    if (m_seek.phase == SeekPhase::Idle || serial != m_seek.serial) return;
    target = m_seek.target;
    m_seek.frameSeen = false;
    m_seek.lastBelow = -1;
    m_seek.epoch = m_holder->Epoch();
    startNs = FrameStartNs(m_seek.target);
  }
  m_pendingTargetNs = startNs;
  m_videoEnded = false;
  m_pendingStepSerial = 0;
  m_seekWatchdog->start(CorrectionTimeoutMs);
  seekToNs(seekPointNs(target));
}

void GstMediaGraph::correctSeek(uint64_t serial) {
  int64_t streamNs = 0;
  {
    std::lock_guard lock(m_seekLock);
    if (m_seek.phase == SeekPhase::Idle || serial != m_seek.serial) return;
    ++m_seek.corrections;
    m_seek.phase = SeekPhase::Landing;
    m_seek.frameSeen = false;
    m_seek.lastBelow = -1;
    m_seek.epoch = m_holder->Epoch();
    // Further back each time; the last time from the very start of the stream (a demuxer that
    // lands on the next key frame lands on the first frame only from there).
    const int64_t targetNs = FrameStartNs(m_seek.target);
    const int64_t backNs = m_seek.corrections == 1 ? GST_SECOND : 4 * GST_SECOND;
    if (m_seek.corrections < MaxSeekCorrections && targetNs > backNs)
      streamNs = seekOriginNs() + targetNs - backNs + FrameStartNs(1) / 2;
  }
  m_videoEnded = false;
  m_pendingStepSerial = 0;
  m_seekWatchdog->start(CorrectionTimeoutMs);
  seekToStreamNs(streamNs);
}

void GstMediaGraph::stepTowardsTarget(uint64_t serial, int64_t frames) {
  {
    std::lock_guard lock(m_seekLock);
    if (m_seek.phase != SeekPhase::Stepping || serial != m_seek.serial) return;
  }
  m_seekWatchdog->start(CorrectionTimeoutMs);
  // The sink must hold the landed frame first, or the step would be taken by that frame: the
  // end of the preroll (ASYNC_DONE) sends it then.
  if (gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC) {
    m_pendingStepSerial = serial;
    m_pendingStepFrames = frames;
    return;
  }
  m_pendingStepSerial = 0;
  if (!m_videoSink || !gst_element_send_event(
                          m_videoSink.get(), gst_event_new_step(GST_FORMAT_BUFFERS, guint64(frames),
                                                                1.0, TRUE, FALSE)))
    onSeekWatchdog();
}

void GstMediaGraph::onSeekWatchdog() {
  uint64_t serial = 0;
  bool correct = false;
  {
    std::lock_guard lock(m_seekLock);
    if (m_seek.phase == SeekPhase::Idle) return;
    // Still bringing frames towards its target: slow, not stuck.
    if (m_seek.phase == SeekPhase::Stepping && m_seek.framesSeen != m_seek.framesAtWatchdog) {
      m_seek.framesAtWatchdog = m_seek.framesSeen;
      m_seekWatchdog->start(CorrectionTimeoutMs);
      return;
    }
    // A seek that brought nothing at all (a demuxer stuck past the last key frame) is retried
    // further back; anything else is given up on the frame held.
    correct = m_seek.phase == SeekPhase::Landing && !m_seek.frameSeen &&
              m_seek.corrections < MaxSeekCorrections;
    if (!correct) m_seek.phase = SeekPhase::Idle;
    serial = m_seek.serial;
  }
  if (correct) {
    correctSeek(serial);
    return;
  }
  // Given up: the frame held is what stays shown, and the position and the grab go by it.
  m_positionEpoch = 0;
  announceFrame();
}

// --- Frame step ---------------------------------------------------------------------------------

bool GstMediaGraph::prerolling() const {
  return gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC;
}

bool GstMediaGraph::StepForward() {
  if (!m_videoSink || !m_holder || GetState() != GraphState::Paused || m_videoEnded) return false;
  // A seek still finding its frame (or a step back waiting for the frames decoded ahead):
  // stepping from whatever it holds now would miss the target.
  if (seekCheckActive() || m_lookBehindAwaited >= 0) return false;
  const int64_t last = lastFrameIndex();
  if (last >= 0 && FrameIndexAtNs(currentPositionNs()) >= last) return false;
  cancelLookBehind();
  const LookBehindAfter lookBehind{*this};
  // Showing a frame kept by a backward step: the next one is kept too, up to the frame the
  // pipeline holds, from which a step goes on.
  if (const int64_t shown = m_keptShown.load(); shown >= 0 && shown < m_pipelineFrame.load())
    return showKeptFrame(shown + 1);

  // The waits below run the window's events: Escape may end them, and another medium may be
  // loaded meanwhile, which this step must never reach.
  const uint64_t generation = m_generation.load();
  const uint64_t abort = AbortCount.load();
  const auto interrupted = [&] {
    return m_generation.load() != generation || AbortCount.load() != abort;
  };
  ++m_stepping;
  struct Done {
    int& stepping;
    ~Done() { --stepping; }
  } done{m_stepping};
  // A step given before the sink holds its frame would be taken by that frame: let the
  // pipeline finish prerolling first (the bus wakes this wait).
  if (prerolling()) WaitUntil([&] { return interrupted() || !prerolling(); }, StepTimeoutMs);
  if (interrupted() || prerolling()) return false;

  // The frame shown and the one this step brings are kept for the steps back.
  const int64_t heldFrame = m_pipelineFrame.load();
  if (heldFrame >= 0) {
    if (!m_keptFrames.Has(heldFrame)) keepHeldFrame(heldFrame);
    m_keptFrames.Extend(heldFrame + 1);
  }

  // Counted from the frame held, not the last one delivered: a frame whose flags have been
  // raised may not be counted as delivered yet, and would pass for the step's frame.
  const uint64_t before = m_holder->HeldStamp().serial;
  // A step on the video sink shows the next frame without a flush: far cheaper than a seek.
  // Its frame: one more than whatever is held or already on its way (set before sending, since
  // the frame may come at once).
  const uint64_t previousStepFrame = m_stepFrameSerial;
  m_stepFrameSerial = std::max(m_stepFrameSerial, before) + 1;
  bool stepped = gst_element_send_event(
      m_videoSink.get(), gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
  if (!stepped) m_stepFrameSerial = previousStepFrame;
  if (stepped) {
    WaitUntil(
        [&] {
          return interrupted() || m_holder->DeliveredSerial() > before || m_videoEnded.load();
        },
        StepTimeoutMs);
    stepped = m_generation.load() == generation && m_holder->DeliveredSerial() > before;
  }
  // On a loaded machine the sink has been seen to let a run of frames by on a one-frame step
  // (the decoder far behind the clock when the pause came): the frame is judged once the sink
  // holds still again, and the caller goes to the next frame by an exact seek when it is wrong.
  if (stepped && prerolling())
    WaitUntil([&] { return interrupted() || !prerolling(); }, StepTimeoutMs);
  if (stepped && m_generation.load() != generation) return false;
  if (stepped && heldFrame >= 0 && m_pipelineFrame.load() != heldFrame + 1) {
    qCInfo(lcMedia) << "a one-frame step from frame" << heldFrame << "brought frame"
                    << m_pipelineFrame.load() << "; the frame after is sought instead";
    return false;
  }
  return stepped;
}

// --- The real end of program streams ----------------------------------------------------------

bool GstMediaGraph::endNeedsLearning() const {
  // Whatever element brought the stream in (a file decoder, a disc track's source and decoder):
  // the demuxer tells.
  bool found = false;
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(m_pipeline.get()));
  GValue item = G_VALUE_INIT;
  bool done = false;
  while (!done) {
    switch (gst_iterator_next(it, &item)) {
      case GST_ITERATOR_OK: {
        GstElementFactory* factory =
            gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
        const char* name = factory ? GST_OBJECT_NAME(factory) : "";
        if (g_str_equal(name, "mpegpsdemux") || g_str_equal(name, "tsdemux")) found = true;
        g_value_reset(&item);
        break;
      }
      case GST_ITERATOR_RESYNC:
        gst_iterator_resync(it);
        break;
      default:
        done = true;
    }
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return found;
}

void GstMediaGraph::LearnTrueEnd() {
  m_learnedLastFrame = -1;
  dropKeptFrames();
  if (m_live || !m_holder || !m_videoSink || !endNeedsLearning()) return;
  const uint64_t generation = m_generation.load();
  const uint64_t abort = AbortCount.load();
  const auto gone = [&] { return m_generation.load() != generation; };
  const auto lost = [&] { return gone() || AbortCount.load() != abort; };

  // The first frame fixes the origin positions count from.
  WaitUntil([&] { return lost() || (!prerolling() && m_firstPtsNs.load() >= 0); }, EndProbeWaitMs);
  if (lost() || m_firstPtsNs.load() < 0) return;
  readFrameRate();
  // A file that cannot be sought has had its end learned otherwise (or not at all).
  if (!m_seekable.load()) return;
  const int64_t reported = durationNs();
  if (reported <= 0) return;

  // Run the last second (or more, when no frame comes from there) to the end, unclocked and
  // unseen; the last frame through the frame-holding element is the real last frame.
  m_probingEnd = true;
  g_object_set(m_videoSink.get(), "sync", FALSE, nullptr);
  if (m_audioSink) g_object_set(m_audioSink.get(), "sync", FALSE, nullptr);
  int64_t lastStampNs = -1;
  for (const int64_t back : {int64_t(GST_SECOND), int64_t(4 * GST_SECOND), reported}) {
    const int64_t from = std::max<int64_t>(0, reported - back);
    const uint64_t epoch = m_holder->Epoch();
    m_videoEnded = false;
    seekToStreamNs(seekOriginNs() + from);
    setPipelineState(GST_STATE_PLAYING);
    WaitUntil([&] { return lost() || m_videoEnded.load(); }, EndProbeWaitMs);
    if (gone()) return;
    setPipelineState(GST_STATE_PAUSED);
    const HeldFrameStamp stamp = m_holder->HeldStamp();
    if (lost()) break;
    if (m_videoEnded.load() && stamp.valid && stamp.epoch > epoch && stamp.streamTimeNs >= 0) {
      lastStampNs = stamp.streamTimeNs;
      break;
    }
    if (from == 0) break;
  }
  applySync();
  m_probingEnd = false;
  m_videoEnded = false;
  if (lastStampNs >= 0) {
    const int64_t last = frameIndexOfStreamNs(lastStampNs);
    // The container's duration is a lower bound: a run that ended early says nothing new.
    if (FrameStartNs(last + 1) >= reported - FrameStartNs(1) / 2) m_learnedLastFrame = last;
    qCDebug(lcMedia) << "the program stream's last frame:" << last << "of" << reported
                     << "ns reported; taken:" << (m_learnedLastFrame >= 0);
  } else if (!lost()) {
    qWarning("the end of this program stream could not be run; its duration stays as reported");
  }

  // Back to the first frame, as the load left it.
  const TimeFormat format = m_timeFormat;
  m_timeFormat = TimeFormat::MediaTime;
  SetPositions(0);
  m_timeFormat = format;
  WaitUntil([&] { return lost() || (!seekCheckActive() && !prerolling()); }, EndProbeWaitMs);
}

void GstMediaGraph::announceFrame() {
  if (m_holder) m_holder->Arrivals().RaiseBoth();
}
