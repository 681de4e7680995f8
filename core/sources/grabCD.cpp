/*
 * Plays a disc as a list of track files through one inner TgrabFile, created by the first Render
 * and reused for later tracks. Volume, state and steps go to that player, or give the empty
 * source's answers before it exists; each render copies the track's timing back. Calls that may
 * wait keep a weak_ptr to m_alive and touch no member once it has expired.
 */
#include "core/sources/grabCD.h"

#include <algorithm>

#include "core/formats/Bitmap.h"
#include "core/graph/GraphModule.h"
#include "core/settings/PSFunctions.h"
#include "core/text/restext.h"

TgrabCD::TgrabCD(const QString& drive, std::unique_ptr<DiscVolume> disc, int /*volume*/,
                 GraphModule& dm)
    : m_dm(dm), m_disc(std::move(disc)) {
  Volume = 0;
  Drive = drive;
  const QString label = m_disc ? m_disc->VolumeLabel() : QString();
  DiscTracks found;
  if (m_disc) found = FindDiscTracks(*m_disc);
  m_trackFolderOnDisc = found.folder;
  TrackFolder = drive + QLatin1Char('/') + found.folder + QLatin1Char('/');
  Description = DiscDescription(found.kind, drive, label);
  Tracks = found.tracks;
  Description += TrackCountText(Tracks.size());
  if (Tracks.isEmpty()) return;
  Track = 1;
  TrackPath = TrackFolder + Tracks.first();
}

// m_alive expires before the player is destroyed, so a call of this object still waiting inside
// the player sees that when it returns.
TgrabCD::~TgrabCD() {
  m_alive.reset();
  m_player.reset();  // stops the pipeline and detaches the video window
}

// 2 with no player, as the empty source answers.
int TgrabCD::GetState() { return m_player ? m_player->GetState() : 2; }

int TgrabCD::GetVolume() { return m_player ? m_player->GetVolume() : 10000; }

void TgrabCD::SetVolume(int volume) {
  Volume = volume;
  if (m_player) m_player->SetVolume(volume);
}

// Both Time and Duration get the track length; a position of any other class is left as it was.
void TgrabCD::GetDuration(TGrabPosition& position) {
  auto* p = dynamic_cast<TGrabCDPosition*>(&position);
  if (!p) return;
  p->Time = Duration;
  p->Duration = Duration;
  p->Grab = this;
  p->Track = Track;
}

void TgrabCD::GetPosition(TGrabPosition& position) {
  auto* p = dynamic_cast<TGrabCDPosition*>(&position);
  if (!p) return;
  p->Time = m_player ? m_dm.fg().GetCurrentPosition() : 0;
  p->Grab = this;
  p->Duration = Duration;
  p->Track = Track;
}

// Remembers the window for later track changes. The player's render may wait, so an expired
// m_alive means this object is gone and the code returns without reading members. Timing is copied
// whatever code the render gave.
uint8_t TgrabCD::Render(VideoWindow* window) {
  m_videoWindow = window;
  if (Track < 1 || Track > Tracks.size() || !m_disc) return RenderMediaFailed;
  const QString location = m_disc->TrackLocation(m_trackFolderOnDisc, Tracks[Track - 1]);
  if (!m_player) {
    m_player = std::make_unique<TgrabFile>(location, m_dm);
    m_player->SetVolume(Volume);
  }
  m_player->FileName = location;
  const std::weak_ptr<int> alive = m_alive;
  const uint8_t code = m_player->Render(window);
  if (alive.expired()) return RenderUnexpectedFailure;
  Duration = m_player->Duration;
  FrameDuration = m_player->FrameDuration;
  Rate = m_player->Rate;
  return code;
}

// No range check here: callers clamp the number. Only this object's survival is reported, not the
// render's code.
bool TgrabCD::renderTrack(int32_t number) {
  Track = number;
  TrackPath = TrackFolder + Tracks[number - 1];
  const std::weak_ptr<int> alive = m_alive;
  Render(m_videoWindow);
  return !alive.expired();
}

// State is read before rendering so play can resume on the new track. On the last of five tracks,
// AvanceTrack clamps 6 to 5, renders track 5 again and rewinds it.
bool TgrabCD::changeTrack(int32_t number) {
  if (Tracks.isEmpty()) return false;
  const int state = GetState();
  if (!renderTrack(std::clamp<int32_t>(number, 1, int32_t(Tracks.size())))) return false;
  ReculeHome();
  if (state == 3) Play();
  return true;
}

bool TgrabCD::AvanceTrack() { return changeTrack(Track + 1); }

bool TgrabCD::ReculeTrack() { return changeTrack(Track - 1); }

void TgrabCD::SetPosition(TGrabPosition& position, bool wait) {
  auto* p = dynamic_cast<TGrabCDPosition*>(&position);
  if (!p || Tracks.isEmpty()) return;
  // The target is taken before any wait: `position` may be the window's own, which its refresh
  // rewrites while the new track renders.
  const int64_t time = p->Time;
  const int state = GetState();
  // Above the last track means the last; below the first, the first.
  const int32_t wanted = std::clamp<int32_t>(p->Track, 1, int32_t(Tracks.size()));
  const std::weak_ptr<int> alive = m_alive;
  // Renders only when the wanted track differs from the current one; the player then moves within
  // that track to the saved time.
  if (wanted != Track && !renderTrack(wanted)) return;
  if (!m_player) return;
  TGrabFilePosition target(m_player.get(), time);
  m_player->SetPosition(target, wait);
  if (alive.expired()) return;
  if (state == 3) Play();
}

void TgrabCD::GrabFrame(Bitmap& bitmap, TGrabPosition* framePosition) {
  // With no player the position comes from GetPosition, with Time 0, and the picture from the
  // frame the superposer holds.
  if (!m_player) {
    if (framePosition) GetPosition(*framePosition);
    m_dm.Superposer().CopyHeldFrame(bitmap);
    return;
  }
  // The track's player waits for a move under way (a track change, a step) and gives the time of
  // the frame it copies, so the picture never carries another frame's position.
  const std::weak_ptr<int> alive = m_alive;
  TgrabFile* player = m_player.get();
  TGrabFilePosition grabbed(player, 0);
  player->GrabFrame(bitmap, &grabbed);
  // The pointer check refuses to fill a position for a player that is no longer this object's.
  if (alive.expired() || m_player.get() != player || !framePosition) return;
  GetPosition(*framePosition);
  if (auto* p = dynamic_cast<TGrabCDPosition*>(framePosition)) p->Time = grabbed.Time;
}

// Steps do nothing before the first render creates the player.
void TgrabCD::AvanceLow() {
  if (m_player) m_player->AvanceLow();
}
void TgrabCD::AvanceMedium() {
  if (m_player) m_player->AvanceMedium();
}
void TgrabCD::AvanceHigh() {
  if (m_player) m_player->AvanceHigh();
}
void TgrabCD::AvanceEnd() {
  if (m_player) m_player->AvanceEnd();
}
void TgrabCD::ReculeLow() {
  if (m_player) m_player->ReculeLow();
}
void TgrabCD::ReculeMedium() {
  if (m_player) m_player->ReculeMedium();
}
void TgrabCD::ReculeHigh() {
  if (m_player) m_player->ReculeHigh();
}
void TgrabCD::ReculeHome() {
  if (m_player) m_player->ReculeHome();
}
void TgrabCD::Play() {
  if (m_player) m_player->Play();
}
void TgrabCD::Pause() {
  if (m_player) m_player->Pause();
}

// --- Position ------------------------------------------------------------------------------------

FrameRate TGrabCDPosition::rate() const { return Grab ? Grab->Rate : FrameRate{}; }

QString TGrabCDPosition::GetText() const {
  // The disc offset of one unit keeps a frame's start, rounded down, reading as that frame; the
  // track number prints with two digits.
  const TTimecode code = TimeToTimecode(Time, rate(), DiscTimecodeOffset);
  return QString::asprintf("%d:%.2d:%.2d:%.2d (%s %.2d)", int(code.Hours), int(code.Minutes),
                           int(code.Seconds), int(code.Frames),
                           restext::TrackWord.toUtf8().constData(), int(Track));
}

void TGrabCDPosition::SetText(const QString& text) {
  // Hours, minutes and seconds as in every timecode; the track part, when there is one, is cut
  // off the frames and read on its own.
  const qsizetype paren = text.indexOf(QLatin1Char('('));
  const QString timecode = paren < 0 ? text : text.left(paren);
  Time = TimecodeToTime(ParseTimecodeText(timecode), rate());
  if (paren < 0) return;  // no track given: the track stays as it is
  QString track = text.mid(paren + 1).trimmed();
  // The track word is matched in any case; what remains, less a closing parenthesis, is read as
  // the number.
  if (track.startsWith(restext::TrackWord, Qt::CaseInsensitive))
    track = track.mid(restext::TrackWord.size());
  if (track.endsWith(QLatin1Char(')'))) track.chop(1);
  Track = StrToIntSafe(track);
}

// Progress runs over the current track's Duration, not the whole disc.
int64_t TGrabCDPosition::GetProgress() const { return TimeToProgress(Time, Duration); }

void TGrabCDPosition::SetProgress(int64_t progress) { Time = ProgressToTime(progress, Duration); }
