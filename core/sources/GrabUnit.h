// The abstract frame source, its position object and the timecode.
// The plain TGrab is the empty source: every operation does nothing.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class Bitmap;
class VideoWindow;
class TGrab;

// Media time: 100 ns units.
constexpr int64_t UnitsPerSecond = 10'000'000;
constexpr int64_t DefaultFrameDuration = 400'000;  // 40 ms, 25 frames per second

// Render result codes.
enum RenderCode : uint8_t {
  RenderOk = 0,
  RenderUnexpectedFailure = 1,
  RenderFrameFilterFailed = 2,
  RenderMediaFailed = 3,
};

// One packed 32-bit value, least significant byte first: hours (signed), minutes, seconds, frames.
struct TTimecode {
  int8_t Hours = 0;
  uint8_t Minutes = 0;
  uint8_t Seconds = 0;
  uint8_t Frames = 0;

  uint32_t Packed() const;
  static TTimecode FromPacked(uint32_t value);
  bool operator==(const TTimecode&) const = default;
};

// File positions round 20 microseconds up so that a time just short of a frame start shows that
// frame.
constexpr int64_t FileTimecodeOffset = 200;
// Disc positions add one unit: a frame's start is rounded down to whole units, and must still read
// as that frame at 29.97 fps.
constexpr int64_t DiscTimecodeOffset = 1;

TTimecode TimeToTimecode(int64_t time, int64_t frameDuration, int64_t offset);
int64_t TimecodeToTime(const TTimecode& code, int64_t frameDuration);

// A stream's exact frame rate: num frames every den seconds (30000/1001 for 29.97 fps). Frame n
// starts at n x den / num s; no frame length rounded to whole units enters the arithmetic, so
// nothing drifts however long the video.
struct FrameRate {
  int64_t num = 25;
  int64_t den = 1;
  bool operator==(const FrameRate&) const = default;
};

// Start of frame n in media time, rounded down to whole units.
int64_t FrameStartTime(int64_t frame, FrameRate rate);
// The frame that holds time + offset (offset: FileTimecodeOffset or DiscTimecodeOffset).
int64_t FrameAtTime(int64_t time, FrameRate rate, int64_t offset);
// The first frame that starts within whole second s: ceil(s x num / den).
int64_t FirstFrameOfSecond(int64_t second, FrameRate rate);
// Frame n as whole seconds S = floor(n x den / num) and frames n - FirstFrameOfSecond(S).
TTimecode FrameToTimecode(int64_t frame, FrameRate rate);
// The frame a timecode names: FirstFrameOfSecond(S) + frames; a frame count past the end of
// that second carries on into the next ones.
int64_t TimecodeToFrame(const TTimecode& code, FrameRate rate);
// The frame `seconds` later (earlier when negative) with the same frame count in its second:
// S:f becomes (S + seconds):f.
int64_t FrameAfterSeconds(int64_t frame, int64_t seconds, FrameRate rate);
// The same conversions as the ones above on the exact rate; at 25 fps they give the same results.
TTimecode TimeToTimecode(int64_t time, FrameRate rate, int64_t offset);
int64_t TimecodeToTime(const TTimecode& code, FrameRate rate);
QString TimecodeText(const TTimecode& code);       // "%d:%.2d:%.2d:%.2d"
TTimecode ParseTimecodeText(const QString& text);  // never fails; non-numbers count as 0

// Progress in millionths of the duration.
constexpr int64_t ProgressScale = 1'000'000;
int64_t TimeToProgress(int64_t time, int64_t duration);
int64_t ProgressToTime(int64_t progress, int64_t duration);

// What kind of source a TGrab is, for the behaviour that differs by kind (runs, names, bars).
enum class SourceKind { Empty, File, Disc, Capture };

class TGrabPosition {
 public:
  TGrabPosition() = default;
  TGrabPosition(const TGrabPosition&) = default;
  TGrabPosition& operator=(const TGrabPosition&) = default;
  virtual ~TGrabPosition() = default;
  // An object of the same class holding the same place: a move's target, which nothing the move
  // waits for can change.
  virtual std::unique_ptr<TGrabPosition> Clone() const {
    return std::make_unique<TGrabPosition>(*this);
  }
  virtual QString GetText() const { return {}; }
  virtual void SetText(const QString& text) {}
  virtual int64_t GetProgress() const { return 0; }
  virtual void SetProgress(int64_t progress) {}
  // The time within what plays (a file, or a disc's current track) and that length, in media
  // time; both 0 for a source without a timeline (empty, live).
  virtual int64_t PlayTime() const { return 0; }
  virtual void SetPlayTime(int64_t time) {}
  virtual int64_t PlayDuration() const { return 0; }
  // The disc track the time is in (1-based); 0 for a source without tracks.
  virtual int32_t PlayTrack() const { return 0; }
  virtual void SetPlayTrack(int32_t track) {}

  TGrab* Grab = nullptr;  // not owned
};

class TGrab {
 public:
  TGrab();
  virtual ~TGrab() = default;  // the source's Destroy: stops and releases what it holds
  TGrab(const TGrab&) = delete;
  TGrab& operator=(const TGrab&) = delete;

  virtual SourceKind Kind() const { return SourceKind::Empty; }
  virtual int GetState() { return 2; }
  virtual int GetVolume() { return 10000; }
  virtual void SetVolume(int volume) { Volume = volume; }
  virtual void GetDuration(TGrabPosition& position) {}
  virtual void GetPosition(TGrabPosition& position) {}
  virtual void SetPosition(TGrabPosition& position, bool wait) {}
  virtual uint8_t Render(VideoWindow* window) { return RenderOk; }
  // Copies the frame shown into `bitmap` and, when `framePosition` is given (an object of this
  // source's position class), sets it to that frame's own position: the picture's name and text
  // never come from a position read beside the frame.
  virtual void GrabFrame(Bitmap& bitmap, TGrabPosition* framePosition = nullptr);
  virtual void AvanceLow() {}
  virtual void AvanceMedium() {}
  virtual void AvanceHigh() {}
  virtual void AvanceEnd() {}
  virtual void ReculeLow() {}
  virtual void ReculeMedium() {}
  virtual void ReculeHigh() {}
  virtual void ReculeHome() {}
  virtual void Play() {}
  virtual void Pause() {}
  virtual void Stop() {}
  virtual bool AvanceTrack() { return false; }
  virtual bool ReculeTrack() { return false; }

  // One frame's length, rounded up to whole units; the timecodes use FrameRate.
  int64_t FrameDuration = DefaultFrameDuration;
  // The exact rate frames and timecodes count in (25 fps unless the stream says otherwise).
  FrameRate Rate;
  int32_t Volume = 0;
  bool IsTape = false;
  QString Description;
};
