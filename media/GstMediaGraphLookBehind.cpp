// The frames before the one shown, decoded ahead of need while the video is paused and nothing
// else runs (see LookBehindDecoder), and kept with those of the backward steps.
#include <algorithm>
#include <utility>

#include "media/GstMediaGraph.h"
#include "media/MediaLog.h"

namespace {

// How long the pipeline must stay still before the look-behind starts: a burst of keys starts
// nothing, and the work begins well within the second a user takes before stepping back.
constexpr int LookBehindIdleMs = 60;
// While a move is still under way the start is tried again, at most this many times.
constexpr int LookBehindRetries = 100;
// Frames decoded ahead: enough for a few quick steps back; the next steps back that must decode
// keep their own runs.
constexpr int LookBehindFrames = 24;
// Frames this large (beyond 2560x1440 in 24 bits) are decoded ahead by a pipeline made for each
// job and let go after it, and none is opened in advance: their decoder alone holds hundreds of
// megabytes.
constexpr size_t LargeFrameBytes = size_t(12) << 20;
// A move waiting for the frames being decoded checks this often that they come at a quarter of
// the playing speed at least, and waits this long at most: frames from idle threads that yield
// to a busy machine come far slower, and decoding again at normal priority is then quicker.
constexpr int LookBehindCheckMs = 250;
constexpr int LookBehindAwaitMaxMs = 2000;

}  // namespace

void GstMediaGraph::cancelLookBehind() {
  ++m_lookBehindSerial;
  m_lookBehindRetries = 0;
  m_lookBehindRunning = false;
  if (m_lookBehindTimer) m_lookBehindTimer->stop();
  if (m_lookBehind) m_lookBehind->Cancel();
  if (m_lookBehindAwaited >= 0) {
    // The step that waited for the job is given up for the command that cancels it: the frame
    // shown is the position again.
    m_lookBehindAwaited = -1;
    m_lookBehindAwaitTimer->stop();
    m_positionEpoch = 0;
    m_pendingTargetNs = -1;
  }
}

bool GstMediaGraph::awaitLookBehind(int64_t frame) {
  if (!m_lookBehindRunning || !m_holder || m_stepping > 0 || !pausedTarget() ||
      seekCheckActive() || frame < m_lookBehindShown.first || frame >= m_lookBehindShown.index)
    return false;
  if (m_lookBehindAwaited < 0) {
    // Only from the frame the job looks behind, still shown as it was.
    const HeldFrame held = m_holder->Held();
    if (held.stamp.serial != m_lookBehindShown.heldSerial ||
        held.stamp.flipped != m_lookBehindShown.flipped)
      return false;
    // The frame held is no longer the position: the step is under way.
    m_positionEpoch = m_holder->Epoch();
    m_lookBehindAwaitProgress = m_lookBehind->Progress();
    m_lookBehindAwaitClock.start();
    // Only idle threads can fall behind a decode started again: a job at normal priority is
    // waited for to the end.
    if (m_lookBehindIdle) m_lookBehindAwaitTimer->start(LookBehindCheckMs);
  }
  m_lookBehindAwaited = frame;
  m_pendingTargetNs = FrameStartNs(frame);
  m_videoEnded = false;
  qCDebug(lcMedia) << "the move to frame" << frame << "waits for the frames decoded ahead";
  return true;
}

void GstMediaGraph::checkAwaitedLookBehind() {
  if (m_lookBehindAwaited < 0 || !m_lookBehind) {
    takeAwaitedStep();
    return;
  }
  const uint64_t progress = m_lookBehind->Progress();
  const uint64_t frames = progress - m_lookBehindAwaitProgress;
  m_lookBehindAwaitProgress = progress;
  const double fps = m_fpsNum > 0 ? double(m_fpsNum) / double(m_fpsDen) : 25.0;
  const uint64_t enough = std::max<uint64_t>(1, uint64_t(fps * LookBehindCheckMs / 4000.0));
  const bool tooSlow = frames < enough;
  if (!tooSlow && m_lookBehindAwaitClock.elapsed() < LookBehindAwaitMaxMs) return;
  qCInfo(lcMedia) << "the frames decoded ahead"
                  << (tooSlow ? "come too slowly (the machine is busy):" : "take too long:")
                  << "the move to frame" << m_lookBehindAwaited << "decodes its own";
  takeAwaitedStep();
}

void GstMediaGraph::takeAwaitedStep() {
  m_lookBehindAwaitTimer->stop();
  const int64_t frame = std::exchange(m_lookBehindAwaited, -1);
  if (frame < 0) return;
  // The frame shown is the position again, and the step goes from there.
  m_positionEpoch = 0;
  m_pendingTargetNs = -1;
  moveToFrame(frame);
}

void GstMediaGraph::scheduleLookBehind() {
  if (!m_lookBehindTimer || !m_decoder || m_live || !m_uri.startsWith("file:")) return;
  m_lookBehindTimer->start(LookBehindIdleMs);
}

void GstMediaGraph::startLookBehind() {
  if (!m_holder || !m_decoder || m_live || !m_seekable.load() || m_fpsNum <= 0 ||
      m_probingEnd.load() || !m_uri.startsWith("file:") || (m_lookBehind && m_lookBehind->Refused()))
    return;
  if (!pausedTarget() || GetState() != GraphState::Paused) return;
  // Already at work behind the frame shown.
  if (m_lookBehindRunning && m_holder->Held().stamp.serial == m_lookBehindShown.heldSerial) return;
  // A move still on its way: the frame shown is not the one to look behind yet.
  if (prerolling() || seekCheckActive() || m_stepping > 0 || MoveUnderWay()) {
    if (++m_lookBehindRetries <= LookBehindRetries) m_lookBehindTimer->start(LookBehindIdleMs);
    return;
  }
  int64_t streamNs = 0;
  const HeldFrame held = m_holder->Held();
  if (!heldFrameIsCurrent(&streamNs) || !held.buffer || held.stamp.streamTimeNs != streamNs ||
      !GST_BUFFER_PTS_IS_VALID(held.buffer.get()))
    return;
  const int64_t shown = frameIndexOfStreamNs(streamNs);
  if (!m_lookBehind) {
    m_lookBehind = std::make_unique<LookBehindDecoder>(
        [this](LookBehindDecoder::Result result) {
          auto delivered = std::make_shared<LookBehindDecoder::Result>(std::move(result));
          QMetaObject::invokeMethod(
              m_receiver.get(), [this, delivered] { acceptLookBehind(std::move(*delivered)); },
              Qt::QueuedConnection);
        },
        m_lookBehindIdle);
  }
  const size_t frameBytes = gst_buffer_get_size(held.buffer.get());
  const bool large = frameBytes >= LargeFrameBytes;
  if (shown <= 0 || m_keptFrames.Has(shown - 1)) {
    // Nothing to decode: the medium is opened all the same, for the first step back later.
    if (large) return;
    LookBehindDecoder::Job open;
    open.serial = ++m_lookBehindSerial;
    open.uri = m_uri;
    m_lookBehind->Start(std::move(open));
    return;
  }
  // Within what the kept frames may still take, so that they and the copies on their way stay
  // within the bound together.
  const size_t room = BackStepCache::MaxBytes - std::min(BackStepCache::MaxBytes, m_keptFrames.Bytes());
  const int frames = int(std::min<size_t>(
      {size_t(LookBehindFrames), size_t(BackStepCache::RunLength(frameBytes)), room / frameBytes}));
  if (frames <= 0) return;
  const int64_t first = std::max<int64_t>(0, shown - frames);
  // The frame shown may be clipped to the point its seek aimed at (half a frame in); its stream
  // time and timestamp are clipped alike, and their difference holds for every frame.
  const int64_t shownPts = int64_t(GST_BUFFER_PTS(held.buffer.get()));
  const int64_t shift = streamNs - shownPts;
  const int64_t frameNs = FrameStartNs(1);

  LookBehindDecoder::Job job;
  job.serial = ++m_lookBehindSerial;
  job.uri = m_uri;
  // As the playback pipeline's own seeks aim, a frame early: the key frame before it follows.
  int64_t seekNs = seekOriginNs() + FrameStartNs(first) - frameNs;
  if (m_seeksByClockReference.load()) seekNs -= GST_SECOND;
  job.seekStreamNs = std::max<int64_t>(0, seekNs);
  job.firstPtsNs = shownPts - (FrameStartNs(shown) - FrameStartNs(first)) - frameNs;
  job.lastPtsNs = shownPts + frameNs;
  job.indexOfPts = [this, shift](int64_t ptsNs) { return frameIndexOfStreamNs(ptsNs + shift); };
  job.firstIndex = first;
  job.shownIndex = shown;
  job.shown = held.buffer;
  job.shownInfo = held.info;
  job.flipped = held.stamp.flipped;
  job.closeAfter = large;
  m_lookBehindShown = {held.stamp.serial, shift, shown, first, held.stamp.flipped};
  m_lookBehindRunning = true;

  m_lookBehind->Start(std::move(job));
}

void GstMediaGraph::acceptLookBehind(LookBehindDecoder::Result result) {
  // A command since the job started: the frames may no longer meet the frame shown, and nothing
  // is kept (the command took over any step that waited).
  if (result.serial != m_lookBehindSerial) return;
  m_lookBehindRunning = false;
  keepLookedBehind(std::move(result));
  takeAwaitedStep();
}

void GstMediaGraph::keepLookedBehind(LookBehindDecoder::Result result) {
  if (result.frames.empty() || !m_holder) return;
  // Another frame shown, or the other way up: the frames no longer meet it.
  const LookBehindShown& shown = m_lookBehindShown;
  const HeldFrame held = m_holder->Held();
  if (held.stamp.serial != shown.heldSerial || held.stamp.flipped != shown.flipped ||
      !pausedTarget())
    return;
  const int64_t first = result.frames.front().index;
  m_keptFrames.Widen(first, shown.index);
  // Over the bound, frames past the one shown go before those the steps back will need.
  m_keptFrames.SetPivot(shown.index);
  if (!m_keptFrames.Has(shown.index)) keepCopy(shown.index, held);
  for (LookBehindDecoder::Frame& frame : result.frames)
    m_keptFrames.Offer(frame.index, {std::move(frame.buffer), held.info,
                                     frame.ptsNs + shown.shiftNs, shown.flipped});
  qCDebug(lcMedia) << "frames" << first << "to" << shown.index - 1
                   << "kept ahead of a step back";
}
