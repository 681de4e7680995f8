#include "core/sources/GrabFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>

#include "core/Log.h"
#include "core/formats/Bitmap.h"
#include "core/formats/aviinfo.h"
#include "core/graph/GraphModule.h"
#include "core/graph/VideoWindow.h"
#include "core/sources/FlagWait.h"
#include "core/sources/ProgramFlags.h"
#include "core/sources/SceneFileReader.h"
#include "core/sources/TimingTrace.h"

namespace {
// How long a grab waits for a step or seek still on its way before it takes what is held.
constexpr int GrabMoveWaitMs = 5000;
}  // namespace

TgrabFile::TgrabFile(const QString& path, GraphModule& dm) : m_dm(dm) {
  FileName = path;
  Description = path;
  codecCheck();
  Volume = 0;
}

void TgrabFile::codecCheck() {
  const QString name = QFileInfo(FileName).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  if (dot < 0 || name.mid(dot).toLower() != ".avi") return;
  try {
    TFriendlyAviParam avi(FileName);
    VideoCodec = avi.GetVideoHandler().left(4);
    // Scene detection reads DV recording dates: only DV video carries them.
    CanDetectScenes = VideoCodec == "dvsd" || VideoCodec == "dsvd";
  } catch (...) {
    LogCaughtException(lcCore, "reading the AVI header");
    VideoCodec.clear();
    CanDetectScenes = false;
  }
}

TgrabFile::~TgrabFile() {
  m_alive.reset();  // any wait still on the stack returns without touching this object
  MediaGraph& fg = m_dm.fg();
  fg.Stop();
  if (m_videoWindow && fg.AttachedVideoWindow() == m_videoWindow) {
    m_videoWindow->SetVideoVisible(false);
    fg.DetachVideoWindow();
  }
  fg.Clear();
}

int TgrabFile::GetState() { return int(m_dm.fg().GetState()); }

int TgrabFile::GetVolume() { return m_dm.fg().GetVolume(); }

void TgrabFile::SetVolume(int volume) {
  Volume = volume;
  m_dm.fg().SetVolume(volume);
}

void TgrabFile::GetDuration(TGrabPosition& position) {
  if (auto* p = dynamic_cast<TGrabFilePosition*>(&position)) p->Time = Duration;
}

void TgrabFile::GetPosition(TGrabPosition& position) {
  auto* p = dynamic_cast<TGrabFilePosition*>(&position);
  if (!p) return;
  p->Time = m_dm.fg().GetCurrentPosition();
  p->Grab = this;
  p->Duration = Duration;
}

// Waits on the user-interface thread until `flag` is raised by the frame-holding element, the
// pipeline reports an error or the end (no frame will come), or this source is destroyed.
// Returns false in the last case: the caller must not touch any member then.
bool TgrabFile::waitForFrame(std::atomic<bool> FrameArrivals::*flag) {
  MediaGraph& fg = m_dm.fg();
  // Kept for the wait: closing the window inside it may take the holder away.
  const std::shared_ptr<FrameArrivals> arrivals = m_dm.Superposer().SharedArrivals();
  const std::weak_ptr<int> alive = m_alive;
  bool ended = false;
  auto previousError = std::move(fg.OnError);
  auto previousComplete = std::move(fg.OnComplete);
  fg.OnError = [&ended](const QString&) {
    ended = true;
    WakeWaiters();
  };
  fg.OnComplete = [&ended] {
    ended = true;
    WakeWaiters();
  };
  WaitUntil([&] { return ((*arrivals).*flag).load() || ended || alive.expired(); });
  fg.OnError = std::move(previousError);
  fg.OnComplete = std::move(previousComplete);
  return !alive.expired();
}

uint8_t TgrabFile::Render(VideoWindow* window) {
  // Every pipeline call below may process window events, and closing the window destroys this
  // source: after each, return at once when that happened.
  const std::weak_ptr<int> alive = m_alive;
  try {
    MediaGraph& fg = m_dm.fg();
    if (m_videoWindow) {
      fg.Stop();
      m_videoWindow->SetVideoVisible(false);
      fg.DetachVideoWindow();
    }
    fg.Clear();
    m_videoWindow = window;
    fg.AttachVideoWindow(window);

    uint8_t code = RenderMediaFailed;
    if (fg.RenderFile(FileName)) {
      if (alive.expired()) return RenderUnexpectedFailure;
      code = m_dm.InsertFrameFilter();
      TraceMark("frame filter linked");
    }
    if (alive.expired()) return RenderUnexpectedFailure;
    fg.SetTimeFormat(TimeFormat::MediaTime);
    readTimeline();
    if (code != RenderOk) return code;

    fg.SetVolume(Volume);
    FrameArrivals& arrivals = m_dm.Superposer().Arrivals();
    arrivals.RenderFrameArrived = false;
    fg.Run();
    TraceMark("run asked");
    if (alive.expired() || !waitForFrame(&FrameArrivals::RenderFrameArrived))
      return RenderUnexpectedFailure;
    TraceMark("first frame");
    if (!arrivals.RenderFrameArrived) return RenderMediaFailed;  // ended or failed before any frame
    fg.Pause();
    TraceMark("paused");
    if (alive.expired()) return RenderUnexpectedFailure;
    // Where the video starts, and the rate its first frames' timestamps show, are only known
    // once its first frame is there: the duration and rate read before may be wrong.
    readTimeline();
    return RenderOk;
  } catch (...) {
    LogCaughtException(lcCore, "Render");
    return RenderUnexpectedFailure;
  }
}

void TgrabFile::readTimeline() {
  MediaGraph& fg = m_dm.fg();
  // Steps and timecodes count the stream's own frames on its exact rate, so that every frame
  // of a 29.97 or 50 fps video can be reached and named; 25 fps when the stream does not say.
  if (const FrameRate rate = fg.GetStreamFrameRate(); rate.num > 0 && rate.den > 0) Rate = rate;
  if (const int64_t streamFrame = fg.GetStreamFrameDuration(); streamFrame > 0)
    FrameDuration = streamFrame;
  if (FrameDuration == 0) FrameDuration = DefaultFrameDuration;
  if (const int64_t known = fg.GetDuration(); known > 0) Duration = known;
}

void TgrabFile::SetPosition(TGrabPosition& position, bool wait) {
  auto* p = dynamic_cast<TGrabFilePosition*>(&position);
  if (!p) return;
  MediaGraph& fg = m_dm.fg();
  const GraphState state = fg.GetState();
  const int64_t target = p->Time;
  if (!reachBackFor(target)) return;
  if (wait) {
    const std::weak_ptr<int> alive = m_alive;
    m_dm.Superposer().Arrivals().SeekFrameArrived = false;
    fg.SetPositions(target);
    fg.Pause();
    if (alive.expired() || !waitForFrame(&FrameArrivals::SeekFrameArrived)) return;
  } else {
    fg.SetPositions(target);
  }
  if (state == GraphState::Running) fg.Run();
}

void TgrabFile::GrabFrame(Bitmap& bitmap, TGrabPosition* framePosition) {
  MediaGraph& fg = m_dm.fg();
  if (fg.MoveUnderWay()) {
    // A step or seek still on its way (long-GOP video decodes back to its frame for up to a
    // second): the picture taken is the moved-to frame, not the one still held. Escape ends it.
    const std::weak_ptr<int> alive = m_alive;
    const uint64_t abort = AbortCount.load();
    const bool arrived = WaitUntil(
        [&] { return alive.expired() || AbortCount.load() != abort || !fg.MoveUnderWay(); },
        GrabMoveWaitMs);
    if (alive.expired()) return;  // destroyed inside the wait: nothing of it may be touched
    if (!arrived) qWarning("grab: the frame moved to did not arrive; taking the frame held");
  }
  // The position is that of the frame copied (its own stream time), never one read beside it.
  const int64_t frameTime = m_dm.Superposer().CopyHeldFrameTimed(bitmap);
  if (!framePosition) return;
  GetPosition(*framePosition);
  if (auto* p = dynamic_cast<TGrabFilePosition*>(framePosition); p && frameTime >= 0)
    p->Time = fg.PositionOfStreamTime(frameTime);
}

void TgrabFile::moveTo(int64_t target) {
  if (reachBackFor(target)) m_dm.fg().SetPositions(target);
}

bool TgrabFile::reachBackFor(int64_t target) {
  MediaGraph& fg = m_dm.fg();
  if (fg.CanSeek() || FrameAtTime(target, Rate, FileTimecodeOffset) >= currentFrame()) return true;
  // A file that cannot be sought goes back by being loaded again: it then holds its first frame,
  // from which the move goes forward.
  const std::weak_ptr<int> alive = m_alive;
  const uint8_t code = Render(m_videoWindow);
  if (alive.expired()) return false;
  if (code == RenderOk) return true;
  qCWarning(lcCore) << "could not load" << FileName << "again to go back in it (code" << code
                    << ")";
  return false;
}

int64_t TgrabFile::currentFrame() {
  return FrameAtTime(m_dm.fg().GetCurrentPosition(), Rate, FileTimecodeOffset);
}

// Start of `frame`, kept within the clip.
int64_t TgrabFile::frameTarget(int64_t frame) const {
  if (frame <= 0) return 0;
  return std::min(FrameStartTime(frame, Rate), Duration);
}

void TgrabFile::AvanceLow() {
  MediaGraph& fg = m_dm.fg();
  const int64_t target = frameTarget(currentFrame() + 1);
  // Paused on a frame, the next one is shown by a step, far cheaper than a seek. The step may
  // wait for a preroll, and the window's events run meanwhile: this source may be gone after it.
  if (fg.GetState() == GraphState::Paused && target < Duration) {
    const std::weak_ptr<int> alive = m_alive;
    const uint64_t abort = AbortCount.load();
    if (fg.StepForward()) return;
    if (alive.expired() || AbortCount.load() != abort) return;
  }
  moveTo(target);
}

void TgrabFile::AvanceMedium() { moveTo(frameTarget(FrameAfterSeconds(currentFrame(), 1, Rate))); }

void TgrabFile::AvanceHigh() { moveTo(frameTarget(FrameAfterSeconds(currentFrame(), 60, Rate))); }

void TgrabFile::AvanceEnd() { moveTo(Duration); }

void TgrabFile::ReculeLow() { moveTo(frameTarget(currentFrame() - 1)); }

void TgrabFile::ReculeMedium() { moveTo(frameTarget(FrameAfterSeconds(currentFrame(), -1, Rate))); }

void TgrabFile::ReculeHigh() { moveTo(frameTarget(FrameAfterSeconds(currentFrame(), -60, Rate))); }

void TgrabFile::ReculeHome() { moveTo(0); }

void TgrabFile::Play() { m_dm.fg().Run(); }

void TgrabFile::Pause() { m_dm.fg().Pause(); }

bool TgrabFile::sceneMove(bool next) {
  const QString name = QFileInfo(FileName).fileName();
  const qsizetype dot = name.lastIndexOf('.');
  const QString base = dot < 0 ? FileName : FileName.left(FileName.size() - (name.size() - dot));
  const auto scenes = ReadSceneStarts(base + ".scn");
  if (!scenes) return false;

  MediaGraph& fg = m_dm.fg();
  fg.SetTimeFormat(TimeFormat::Frame);
  const auto current = uint32_t(fg.GetCurrentPosition());
  const uint32_t target =
      next ? NextSceneStart(*scenes, current) : PreviousSceneStart(*scenes, current);
  fg.SetPositions(int64_t(target));
  fg.SetTimeFormat(TimeFormat::MediaTime);
  return true;
}

bool TgrabFile::AvanceTrack() { return sceneMove(true); }

bool TgrabFile::ReculeTrack() { return sceneMove(false); }

TGrabFilePosition::TGrabFilePosition(TgrabFile* source, int64_t time) {
  Grab = source;
  Duration = source ? source->Duration : 0;
  Time = time;
}

FrameRate TGrabFilePosition::rate() const { return Grab ? Grab->Rate : FrameRate{}; }

QString TGrabFilePosition::GetText() const {
  return TimecodeText(TimeToTimecode(Time, rate(), FileTimecodeOffset));
}

void TGrabFilePosition::SetText(const QString& text) {
  Time = TimecodeToTime(ParseTimecodeText(text), rate());
}

int64_t TGrabFilePosition::GetProgress() const { return TimeToProgress(Time, Duration); }

void TGrabFilePosition::SetProgress(int64_t progress) { Time = ProgressToTime(progress, Duration); }
