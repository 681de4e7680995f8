/*
 * Implements the live capture source on the graph module's shared media graph. Render clears that
 * graph, attaches the window, builds the device's pipeline, inserts the frame filter, runs it and
 * waits for a first frame, an error, the device's loss or this source's destruction. m_alive is a
 * lifetime token: code that may re-enter the event loop keeps a weak_ptr to it and touches no
 * member once it has expired. A tape deck is driven by mode numbers through its transport. Every
 * tape reading also moves a pending shuttle one step toward TapeTarget, so a seek advances only as
 * often as positions are read.
 */
#include "core/sources/grabcapture.h"

#include <QDateTime>

#include "core/Log.h"
#include "core/devices/CaptureSettings.h"
#include "core/formats/Bitmap.h"
#include "core/graph/GraphModule.h"
#include "core/graph/VideoWindow.h"
#include "core/settings/PSFunctions.h"
#include "core/sources/FlagWait.h"
#include "core/sources/ProgramFlags.h"
#include "core/text/restext.h"

// Set to 5 by SetPosition and decremented by shuttleStep each time the tape is found on its target
// frame; the seek ends at zero. As a global it is shared by all capture sources.
int32_t TapeSeekCountdown = 0;

namespace {

// A live device that gives no picture within this time is reported instead of waited on.
constexpr int FirstFrameTimeoutMs = 10000;

// The characters at 1-based positions first..first+count-1 of `text`; those outside are left out.
QString charsAt(const QString& text, qsizetype first, qsizetype count) {
  // Positions before the first character are clipped: first = 0 and count = 2 give start 0 and end
  // 1, so only one character comes back.
  const qsizetype start = std::max<qsizetype>(first - 1, 0);
  const qsizetype end = std::min<qsizetype>(first - 1 + count, text.size());
  return end > start ? text.mid(start, end - start) : QString();
}

}  // namespace

QString TapeTimecodeText(uint32_t bcdCount, TTimecode* code) {
  // A 32-bit count has at most eight hex digits, so padding to ten always puts "00" at positions
  // 0-1, which are skipped. Each later byte's two BCD nibbles print as two decimal digits.
  const QString hex = QStringLiteral("%1").arg(bcdCount, 10, 16, QLatin1Char('0')).toUpper();
  QString hours = hex.mid(2, 2);
  // Only one leading zero of the hours is dropped: a count of 0 gives hours "0" and the text
  // "0:00:00:00".
  if (hours.startsWith(QLatin1Char('0'))) hours = hours.mid(1);
  const QString minutes = hex.mid(4, 2), seconds = hex.mid(6, 2), frames = hex.mid(8, 2);
  if (code) {
    code->Hours = int8_t(StrToIntSafe(hours));
    code->Minutes = uint8_t(StrToIntSafe(minutes));
    code->Seconds = uint8_t(StrToIntSafe(seconds));
    code->Frames = uint8_t(StrToIntSafe(frames));
  }
  return QStringLiteral("%1:%2:%3:%4").arg(hours, minutes, seconds, frames);
}

TTimecode ParseTapeTarget(const QString& text) {
  const qsizetype length = text.size();
  TTimecode target;
  // Read from the end, with separators never checked: for "1:02:03:04" (length 10), frames are
  // characters 9-10 ("04"), seconds 6-7 ("03"), minutes 3-4 ("02") and hours left(1) ("1").
  target.Frames = uint8_t(StrToIntSafe(charsAt(text, length - 1, 2)));
  target.Seconds = uint8_t(StrToIntSafe(charsAt(text, length - 4, 2)));
  target.Minutes = uint8_t(StrToIntSafe(charsAt(text, length - 7, 2)));
  // Hours take every character in front of the minutes' separator, so any number of hour digits is
  // read; text shorter than ten characters leaves them empty.
  target.Hours = int8_t(StrToIntSafe(text.left(std::max<qsizetype>(length - 9, 0))));
  return target;
}

QString TGrabCapturePosition::GetText() const {
  // Without text the wall clock is shown: "hh:mm:ss:zzz" has 12 characters, and left(11) drops the
  // last millisecond digit, leaving hundredths.
  if (!Text.isEmpty()) return Text;
  return QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz")).left(11);
}

// --- Construction and destruction ----------------------------------------------------------------

TGrabCapture::TGrabCapture(const CaptureDeviceEntry& device, CaptureDeviceList* devices,
                           GraphModule& dm)
    : m_dm(dm) {
  DeviceName = device.name;
  Description = device.name;
  Volume = 0;
  // A throwing FindFilter is logged and ends the same way as a device that is not found or a null
  // list: no device, and Render fails later.
  try {
    if (devices) m_device = devices->FindFilter(device);
  } catch (const std::exception& error) {
    qCWarning(lcCore) << "capture device" << device.name << "could not be opened:" << error.what();
  }
  if (!m_device) {
    qCWarning(lcCore) << "capture device not found:" << device.name << device.id;
    return;
  }
  // Either pointer may be null; the Has flags record that, so later calls test a bool before using
  // the pointer.
  m_transport = m_device->GetTransport();
  m_timecodeReader = m_device->GetTimecodeReader();
  HasTransport = m_transport != nullptr;
  HasTimecodeReader = m_timecodeReader != nullptr;
  IsTape = m_device->DeviceType() == DeviceTypeVcr;
}

TGrabCapture::~TGrabCapture() {
  m_alive.reset();  // a wait still on the stack returns without touching this object
  MediaGraph& fg = m_dm.fg();
  fg.Stop();
  if (HasTransport) m_transport->SetMode(TapeMode::Stop);
  // The window is detached only while the graph still holds this source's window, so a window
  // attached since then is left alone.
  if (m_videoWindow && fg.AttachedVideoWindow() == m_videoWindow) {
    m_videoWindow->SetVideoVisible(false);
    fg.DetachVideoWindow();
  }
  fg.Clear();
  // Hands back the handler that SetDeviceLostHandler displaced, and only when one was installed.
  if (m_deviceLostInstalled) fg.OnDeviceLost = std::move(m_previousDeviceLost);
}

void TGrabCapture::SetDeviceLostHandler(std::function<void()> handler) {
  DeviceLostHandler = handler;
  MediaGraph& fg = m_dm.fg();
  // Only the first install saves the graph's handler, so after repeated calls the destructor still
  // restores the one found first.
  if (!m_deviceLostInstalled) m_previousDeviceLost = fg.OnDeviceLost;
  m_deviceLostInstalled = true;
  fg.OnDeviceLost = std::move(handler);
}

// --- Graph ---------------------------------------------------------------------------------------

// Waits on the user-interface thread for the first frame, an error, the device's loss, the
// timeout or this source's destruction. False in the last case: no member may be touched then.
bool TGrabCapture::waitForFirstFrame() {
  MediaGraph& fg = m_dm.fg();
  const std::weak_ptr<int> alive = m_alive;
  // Kept for the wait: closing the window inside it may take the holder away.
  const std::shared_ptr<FrameArrivals> arrivals = m_dm.Superposer().SharedArrivals();
  bool ended = false;
  // The graph's handlers are swapped for ones that end the wait. They are put back only while the
  // source still lives.
  auto previousError = std::move(fg.OnError);
  auto previousLost = std::move(fg.OnDeviceLost);
  const auto end = [&ended] {
    ended = true;
    WakeWaiters();
  };
  fg.OnError = [end](const QString& message) {
    qCWarning(lcCore) << "capture device failed:" << message;
    end();
  };
  fg.OnDeviceLost = end;
  // A standing tape also ends the wait, because such a deck sends no frame until it plays.
  WaitUntil(
      [&] {
        return arrivals->RenderFrameArrived.load() || ended || alive.expired() || tapeStanding();
      },
      FirstFrameTimeoutMs);
  if (alive.expired()) return false;
  fg.OnError = std::move(previousError);
  fg.OnDeviceLost = std::move(previousLost);
  return true;
}

uint8_t TGrabCapture::Render(VideoWindow* window) {
  // Taken before any graph call that may run the event loop; each later check returns
  // RenderUnexpectedFailure once the source is gone.
  const std::weak_ptr<int> alive = m_alive;
  try {
    MediaGraph& fg = m_dm.fg();
    // The window of a previous render is stopped, hidden and detached before the graph is cleared
    // and rebuilt.
    if (m_videoWindow) {
      fg.Stop();
      m_videoWindow->SetVideoVisible(false);
      fg.DetachVideoWindow();
    }
    fg.Clear();
    // The graph is idle here, so settings the device refused while it streamed get another chance
    // before it opens again.
    applyDeferredSettings();
    m_videoWindow = window;
    fg.AttachVideoWindow(window);

    // Without a device (or when it gives no picture) the frame-holding element has no video
    // to hold: the same failure as a graph without a picture.
    if (!m_device || !fg.RenderDevice(*m_device))
      return alive.expired() ? RenderUnexpectedFailure : RenderFrameFilterFailed;
    if (alive.expired()) return RenderUnexpectedFailure;
    const uint8_t code = m_dm.InsertFrameFilter();
    if (code != RenderOk) return code;

    if (FrameDuration == 0) FrameDuration = DefaultFrameDuration;
    fg.SetVolume(Volume);
    FrameArrivals& arrivals = m_dm.Superposer().Arrivals();
    // Cleared before Run so that the wait sees only frames from this graph.
    arrivals.RenderFrameArrived = false;
    fg.Run();
    // The lifetime token is checked before the wait and again inside it; once false, nothing of
    // this object may be touched.
    if (alive.expired() || !waitForFirstFrame()) return RenderUnexpectedFailure;
    // A deck whose tape stands sends no picture until it plays: loaded, it shows its tape.
    if (!arrivals.RenderFrameArrived && !tapeStanding()) return RenderMediaFailed;
    return RenderOk;
  } catch (const std::exception& error) {
    qCWarning(lcCore) << "capture render failed:" << error.what();
    return RenderUnexpectedFailure;
  } catch (...) {
    qCWarning(lcCore) << "capture render failed";
    return RenderUnexpectedFailure;
  }
}

void TGrabCapture::StopGraph() {
  m_dm.fg().Stop();
  applyDeferredSettings();
}

void TGrabCapture::applyDeferredSettings() {
  CaptureSettings* settings = Settings();
  // A refusal is only logged; the caller carries on.
  if (settings && !settings->ApplyDeferred())
    qCWarning(lcCore) << "the capture device did not take every setting chosen while it streamed:"
                      << DeviceName;
}

void TGrabCapture::TakeGraphApart() {
  MediaGraph& fg = m_dm.fg();
  fg.Stop();
  if (m_videoWindow && fg.AttachedVideoWindow() == m_videoWindow) {
    m_videoWindow->SetVideoVisible(false);
    fg.DetachVideoWindow();
  }
  // Forgotten even when another window is attached, so the next Render does not stop or detach
  // that window.
  m_videoWindow = nullptr;
  // The device is let go, so that a dialog may change what only an idle device accepts.
  fg.Clear();
  applyDeferredSettings();
}

int TGrabCapture::GetVolume() { return m_dm.fg().GetVolume(); }

void TGrabCapture::SetVolume(int volume) {
  // Kept so that Render applies the same volume to the next graph it builds.
  Volume = volume;
  m_dm.fg().SetVolume(volume);
}

void TGrabCapture::GrabFrame(Bitmap& bitmap, TGrabPosition* framePosition) {
  // On a tape the reading also moves a pending shuttle one step. The picture is the one the
  // superposer holds, not one fetched from the device.
  if (framePosition) GetPosition(*framePosition);
  m_dm.Superposer().CopyHeldFrame(bitmap);
}

// --- Tape ----------------------------------------------------------------------------------------

void TGrabCapture::setMode(int mode) {
  if (HasTransport) m_transport->SetMode(mode);
}

bool TGrabCapture::tapeStanding() {
  int mode = 0;
  // False when GetMode fails: without an answer the deck counts as sending pictures.
  return IsTape && HasTransport && m_transport->GetMode(mode) && !TapeMode::SendsPictures(mode);
}

int TGrabCapture::modeNow() {
  // Without a transport, the mode from the last tape reading is returned.
  int mode = TransportMode;
  if (HasTransport) m_transport->GetMode(mode);
  return mode;
}

int TGrabCapture::GetState() {
  if (!HasTransport) return 0;
  // Maps play to 3, freeze to 2 and stop to 1; any other mode, or no transport, gives 0.
  switch (modeNow()) {
    case TapeMode::Play:
      return 3;
    case TapeMode::Stop:
      return 1;
    case TapeMode::Freeze:
      return 2;
    default:
      return 0;
  }
}

void TGrabCapture::GetDuration(TGrabPosition& position) {
  position.SetText(IsTape ? restext::DurationTape : restext::DurationLiveStream);
}

void TGrabCapture::GetPosition(TGrabPosition& position) { readPosition(&position); }

void TGrabCapture::readPosition(TGrabPosition* position) {
  if (IsTape && HasTimecodeReader) {
    uint32_t count = 0;
    // A failed read counts as 0, which shows as 0:00:00:00 and still drives a pending shuttle
    // toward its target from there.
    if (!m_timecodeReader->GetTimecode(count)) count = 0;
    TTimecode now;
    const QString text = TapeTimecodeText(count, &now);
    if (position) position->SetText(text);
    // Keeps TransportMode current, so modeNow has a value to fall back on.
    if (HasTransport) m_transport->GetMode(TransportMode);
    if (TapeSeekPending) shuttleStep(now);
    return;
  }
  // Without a tape timecode the position is the current date and time, so it keeps moving.
  if (position)
    position->SetText(
        QDateTime::currentDateTime().toString(QStringLiteral("dd:MM:yyyy - hh:mm:ss")));
}

void TGrabCapture::SetPosition(TGrabPosition& position, bool) {
  if (!HasTransport || !IsTape) return;
  // The wait flag is not used: the seek runs later, one step per reading.
  TapeTarget = ParseTapeTarget(position.GetText());
  TGrabCapturePosition reading;
  // Read before the seek is armed: if a seek is already pending, this reading takes one step
  // toward the new target.
  readPosition(&reading);
  TapeSeekCountdown = 5;
  TapeSeekPending = true;
}

// One move of the shuttle towards TapeTarget from the tape's reading `now`: wind while hours or
// minutes are far, play fast while seconds are far, creep within two seconds, and pause on the
// target frame until it has been found there five times.
void TGrabCapture::shuttleStep(const TTimecode& now) {
  const TTimecode& target = TapeTarget;
  // The worked example: target 0:10:30:05 and now 0:10:28:20 give hours 0, minutes 0, seconds 2;
  // as 5 < 20, case 2 picks slowest forward.
  int d = target.Hours - now.Hours;
  if (d > 1) return setMode(TapeMode::FastForward);
  if (d < -1) return setMode(TapeMode::Rewind);
  // The difference carries into the finer unit: hours 1 apart with target minutes 0 and now 59
  // give 60 + 0 - 59 = 1, so the tape is one minute away, not one hour.
  d = d * 60 + target.Minutes - now.Minutes;
  if (d > 1) return setMode(TapeMode::FastForward);
  if (d < -1) return setMode(TapeMode::Rewind);
  d = d * 60 + target.Seconds - now.Seconds;
  if (d > 2) return setMode(TapeMode::PlayFastestFwd);
  if (d < -2) return setMode(TapeMode::PlayFastestRev);
  switch (d) {
    case 2:
      return setMode(target.Frames >= now.Frames ? TapeMode::PlayFastestFwd
                                                 : TapeMode::PlaySlowestFwd);
    case 1:
      return setMode(TapeMode::PlaySlowestFwd);
    case -2:
      return setMode(target.Frames <= now.Frames ? TapeMode::PlayFastestRev
                                                 : TapeMode::PlaySlowestRev);
    case -1:
      return setMode(TapeMode::PlaySlowestRev);
    default:
      break;
  }
  // Inside the target second only the frames decide the direction.
  if (now.Frames < target.Frames) return setMode(TapeMode::PlaySlowestFwd);
  if (now.Frames > target.Frames) return setMode(TapeMode::PlaySlowestRev);
  setMode(TapeMode::Freeze);
  // The seek ends only after the countdown's number of readings on the exact frame, in case the
  // tape drifts off it.
  if (--TapeSeekCountdown <= 0) TapeSeekPending = false;
}

// --- Steps and tape commands ---------------------------------------------------------------------

void TGrabCapture::AvanceLow() { setMode(TapeMode::PlaySlowestFwd); }

void TGrabCapture::AvanceMedium() { setMode(TapeMode::PlayFastestFwd); }

void TGrabCapture::AvanceHigh() {
  if (!HasTransport) return;
  // From Stop the deck winds; from any other mode it plays at its fastest instead.
  setMode(modeNow() == TapeMode::Stop ? TapeMode::FastForward : TapeMode::PlayFastestFwd);
}

void TGrabCapture::ReculeLow() { setMode(TapeMode::PlaySlowestRev); }

void TGrabCapture::ReculeMedium() { setMode(TapeMode::PlayFastestRev); }

void TGrabCapture::ReculeHigh() {
  if (!HasTransport) return;
  setMode(modeNow() == TapeMode::Stop ? TapeMode::Rewind : TapeMode::PlayFastestRev);
}

void TGrabCapture::Play() {
  // Only Play, Pause and Stop cancel a pending shuttle; without that, the next reading would
  // change the deck's mode again.
  TapeSeekPending = false;
  setMode(TapeMode::Play);
}

void TGrabCapture::Pause() {
  TapeSeekPending = false;
  setMode(TapeMode::Freeze);
}

void TGrabCapture::Stop() {
  TapeSeekPending = false;
  setMode(TapeMode::Stop);
}
