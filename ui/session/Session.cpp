// The session's source, its moves and its readings.
#include "ui/session/Session.h"

#include <QLoggingCategory>
#include <algorithm>
#include <typeinfo>

#include "core/Log.h"
#include "core/settings/Preferences.h"
#include "core/sources/GrabFile.h"
#include "core/sources/ProgramFlags.h"
#include "core/sources/RecordingTimes.h"

Q_LOGGING_CATEGORY(lcSession, "pictorel.session")

namespace {
// GetState's answer for a source that plays; paused, stopped or not yet rendered, it does not.
constexpr int StatePlaying = 3;
}  // namespace

Session::Session(QObject* parent)
    : QObject(parent), m_source(std::make_unique<TGrab>()),
      m_position(std::make_unique<TGrabPosition>()) {}

Session::~Session() = default;

void Session::Install(std::unique_ptr<TGrab> source, std::unique_ptr<TGrabPosition> position) {
  if (m_tornDown) return;
  m_position.reset();
  m_source.reset();  // the old source's Destroy, before the new one starts
  m_source = std::move(source);
  m_position = std::move(position);
  ++m_serial;
  m_reading = {};
  m_frame = {};
  // A file's recording time is read while it loads, so that its pictures need not wait; not for
  // BMP pictures, which carry none (the reading would only take processor time from the load).
  if (m_recordingTimes && Prefs.WriteOrigin && Prefs.ImageExtension != ExtensionBmp)
    if (const auto* file = dynamic_cast<const TgrabFile*>(m_source.get()))
      m_recordingTimes->Prepare(file->FileName);
  emit sourceChanged();
}

void Session::Release() {
  if (m_tornDown) return;
  m_position.reset();
  m_source.reset();
}

std::unique_ptr<TGrab> Session::TakeSource() {
  m_position.reset();
  return std::move(m_source);
}

void Session::Empty() { Install(std::make_unique<TGrab>(), std::make_unique<TGrabPosition>()); }

void Session::TearDown() {
  if (m_tornDown) return;
  m_tornDown = true;
  m_position.reset();
  m_source.reset();
  m_frame = {};
  m_picture = {};
}

bool Session::SourceReady() const { return !m_tornDown && ::SourceReady; }

void Session::MarkReady() { ::SourceReady = true; }

// --- Moves ---------------------------------------------------------------------------------------

bool Session::Move(Step step) {
  if (m_tornDown || !m_source) return false;
  TGrab& source = *m_source;
  bool moved = true;
  switch (step) {
    case Step::Home: source.ReculeHome(); break;
    case Step::End: source.AvanceEnd(); break;
    case Step::BackFrame: source.ReculeLow(); break;
    case Step::ForwardFrame: source.AvanceLow(); break;
    case Step::BackSecond: source.ReculeMedium(); break;
    case Step::ForwardSecond: source.AvanceMedium(); break;
    case Step::BackMinute: source.ReculeHigh(); break;
    case Step::ForwardMinute: source.AvanceHigh(); break;
    case Step::BackTrack: moved = source.ReculeTrack(); break;
    case Step::ForwardTrack: moved = source.AvanceTrack(); break;
  }
  // The move may have waited; the window may have closed meanwhile.
  if (m_tornDown) return false;
  Refresh(true);
  return moved;
}

std::unique_ptr<TGrabPosition> Session::targetFrom(const QString& text) const {
  std::unique_ptr<TGrabPosition> target = m_position->Clone();
  target->SetText(text);
  return target;
}

bool Session::GoTo(const QString& timecode, bool wait) {
  if (m_tornDown || !m_source) return false;
  std::unique_ptr<TGrabPosition> target;
  try {
    target = targetFrom(timecode);
  } catch (...) {
    LogCaughtException(lcSession, "reading a typed timecode");
    return false;
  }
  m_source->SetPosition(*target, wait);
  if (m_tornDown) return false;
  Refresh(true);
  return true;
}

void Session::GoToTime(int64_t time, int32_t track, bool wait) {
  if (m_tornDown || !m_source) return;
  std::unique_ptr<TGrabPosition> target = m_position->Clone();
  target->SetPlayTime(time);
  if (track != 0) target->SetPlayTrack(track);
  m_source->SetPosition(*target, wait);
  if (m_tornDown) return;
  Refresh(true);
}

void Session::GoToProgress(int64_t progress) {
  if (m_tornDown || !m_source) return;
  std::unique_ptr<TGrabPosition> target = m_position->Clone();
  target->SetProgress(std::clamp<int64_t>(progress, 0, ProgressScale));
  m_source->SetPosition(*target, false);
  if (m_tornDown) return;
  Refresh(true);
}

bool Session::GoToPicture() {
  if (m_tornDown || m_picture.Timecode.isEmpty()) return false;
  return GoTo(m_picture.Timecode, true);
}

void Session::ShowAgain() {
  if (m_tornDown || !m_source) return;
  std::unique_ptr<TGrabPosition> here = m_position->Clone();
  m_source->GetPosition(*here);
  m_source->SetPosition(*here, true);
  if (!m_tornDown) Refresh(true);
}

bool Session::Playing() const {
  return !m_tornDown && m_source && m_source->GetState() == StatePlaying;
}

bool Session::TogglePlay() {
  if (m_tornDown || !m_source) return false;
  if (!Playing()) {
    // From the last frame, playing starts again at the beginning, as players do.
    m_source->GetPosition(*m_position);
    const int64_t duration = m_position->PlayDuration();
    if (duration > 0 && m_position->PlayTime() + m_source->FrameDuration >= duration)
      m_source->ReculeHome();
    if (m_tornDown) return false;
    m_source->Play();
  } else {
    m_source->Pause();
  }
  if (m_tornDown) return false;
  Refresh(true);
  return m_reading.Playing;
}

void Session::Play() {
  if (m_tornDown || !m_source) return;
  m_source->Play();
  if (!m_tornDown) Refresh(true);
}

void Session::Pause() {
  if (m_tornDown || !m_source) return;
  m_source->Pause();
  if (!m_tornDown) Refresh(true);
}

void Session::Stop() {
  if (m_tornDown || !m_source) return;
  m_source->Stop();
  if (!m_tornDown) Refresh(true);
}

void Session::VideoEnded() {
  // Only a source that was playing has anything to show: it now stands on its last frame.
  if (m_tornDown || !m_source || m_source->GetState() != StatePlaying) return;
  Pause();
}

void Session::readPosition(PositionReading& into) {
  m_source->GetPosition(*m_position);
  into.Timecode = m_position->GetText();
  into.Progress = std::clamp<int64_t>(m_position->GetProgress(), 0, ProgressScale);
  // The duration is read into a copy: the position object keeps the position.
  const std::unique_ptr<TGrabPosition> length = m_position->Clone();
  m_source->GetDuration(*length);
  into.Duration = length->GetText();
  // A capture source's state is its tape's transport, which the tape buttons show.
  into.Playing = m_source->Kind() != SourceKind::Capture && m_source->GetState() == StatePlaying;
}

void Session::Refresh(bool always) {
  if (m_tornDown || !m_source) return;
  PositionReading now;
  readPosition(now);
  const bool changed = !(now == m_reading);
  m_reading = now;
  if (Prefs.NameSuffixKind == SuffixTimecode) buildTimecodeName(m_reading.Timecode);
  if (changed || always) emit positionChanged(m_reading);
}
