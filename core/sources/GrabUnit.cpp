/*
 * Implements the timecode and progress arithmetic for the sources, and the empty source's
 * constructor and grab. Exact-rate conversions pass through a frame number: FrameAtTime maps a
 * time to a frame, FrameToTimecode splits a frame into whole seconds and a count, and the reverse
 * path rebuilds the frame first. Products use 128 bits and are clamped to the int64 range by
 * saturated.
 */
#include "core/sources/GrabUnit.h"

#include <limits>

#include "core/formats/Bitmap.h"
#include "core/settings/PSFunctions.h"
#include "core/settings/Preferences.h"
#include "core/sources/ProgramFlags.h"
#include "core/text/restext.h"

// Hours goes through uint8_t so a negative hour fills only the low byte; sign-extended, -1 would
// overwrite the other three fields.
uint32_t TTimecode::Packed() const {
  return uint32_t(uint8_t(Hours)) | uint32_t(Minutes) << 8 | uint32_t(Seconds) << 16 |
         uint32_t(Frames) << 24;
}

// The low byte read back as int8_t restores a negative hour, so FromPacked(Packed()) gives the
// same timecode.
TTimecode TTimecode::FromPacked(uint32_t value) {
  return {int8_t(uint8_t(value)), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

namespace {

// Absurd positions (a damaged file's duration, a typed timecode of a thousand hours) clamp to the
// ends of the range instead of wrapping round to the other end.
int64_t saturated(__int128 value) {
  if (value > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (value < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return int64_t(value);
}

}  // namespace

// Example: time 12'345'678, frame length 400'000 and offset 200 give 1 second and 2'345'878 /
// 400'000 = 5 frames; a zero frame length gives 0 frames.
TTimecode TimeToTimecode(int64_t time, int64_t frameDuration, int64_t offset) {
  const int64_t t = saturated(__int128(time) + offset);
  TTimecode code;
  code.Frames = uint8_t(frameDuration != 0 ? (t % UnitsPerSecond) / frameDuration : 0);
  const int64_t seconds = t / UnitsPerSecond;
  code.Seconds = uint8_t(seconds % 60);
  const int64_t minutes = seconds / 60;
  code.Minutes = uint8_t(minutes % 60);
  code.Hours = int8_t(uint8_t(minutes / 60));
  return code;
}

int64_t TimecodeToTime(const TTimecode& code, int64_t frameDuration) {
  const int64_t seconds = int64_t(code.Hours) * 3600 + int64_t(code.Minutes) * 60 + code.Seconds;
  return seconds * UnitsPerSecond + int64_t(code.Frames) * frameDuration;
}

namespace {

// Floor and ceiling of a / b for b > 0, on 128-bit products so that long media never overflow.
int64_t floorDiv(__int128 a, __int128 b) {
  // Division truncates toward zero, so an inexact negative quotient steps down: -7 / 2 gives -3,
  // corrected to -4.
  __int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return saturated(q);
}

int64_t ceilDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return saturated(q);
}

// A rate that cannot be a rate counts as 25 fps.
FrameRate usable(FrameRate rate) { return rate.num > 0 && rate.den > 0 ? rate : FrameRate{}; }

}  // namespace

// At 29.97 fps frame 1 starts at 333'666.67 units, stored as 333'666.
int64_t FrameStartTime(int64_t frame, FrameRate rate) {
  rate = usable(rate);
  return floorDiv(__int128(frame) * rate.den * UnitsPerSecond, rate.num);
}

// At 29.97 fps, time 333'666 plus offset 1 gives 1.000001 frames, which is frame 1; without the
// offset it would land in frame 0.
int64_t FrameAtTime(int64_t time, FrameRate rate, int64_t offset) {
  rate = usable(rate);
  return floorDiv((__int128(time) + offset) * rate.num, __int128(rate.den) * UnitsPerSecond);
}

int64_t FirstFrameOfSecond(int64_t second, FrameRate rate) {
  rate = usable(rate);
  return ceilDiv(__int128(second) * rate.num, rate.den);
}

// At 29.97 fps frame 59 is in second floor(59 x 1001 / 30000) = 1, which starts at frame 30, so it
// reads 0:00:01:29.
TTimecode FrameToTimecode(int64_t frame, FrameRate rate) {
  rate = usable(rate);
  const int64_t seconds = floorDiv(__int128(frame) * rate.den, rate.num);
  TTimecode code;
  code.Frames = uint8_t(frame - FirstFrameOfSecond(seconds, rate));
  code.Seconds = uint8_t(seconds % 60);
  const int64_t minutes = seconds / 60;
  code.Minutes = uint8_t(minutes % 60);
  code.Hours = int8_t(uint8_t(minutes / 60));
  return code;
}

int64_t TimecodeToFrame(const TTimecode& code, FrameRate rate) {
  const int64_t seconds = int64_t(code.Hours) * 3600 + int64_t(code.Minutes) * 60 + code.Seconds;
  return FirstFrameOfSecond(seconds, rate) + code.Frames;
}

// At 25 fps frame 60 is second 2, count 10; three seconds later gives 125 + 10 = 135.
int64_t FrameAfterSeconds(int64_t frame, int64_t seconds, FrameRate rate) {
  rate = usable(rate);
  const int64_t second = floorDiv(__int128(frame) * rate.den, rate.num);
  const __int128 frames = __int128(frame) - FirstFrameOfSecond(second, rate);
  return saturated(__int128(FirstFrameOfSecond(saturated(__int128(second) + seconds), rate)) +
                   frames);
}

TTimecode TimeToTimecode(int64_t time, FrameRate rate, int64_t offset) {
  return FrameToTimecode(FrameAtTime(time, rate, offset), rate);
}

int64_t TimecodeToTime(const TTimecode& code, FrameRate rate) {
  return FrameStartTime(TimecodeToFrame(code, rate), rate);
}

QString TimecodeText(const TTimecode& code) {
  return QString::asprintf("%d:%.2d:%.2d:%.2d", int(code.Hours), int(code.Minutes),
                           int(code.Seconds), int(code.Frames));
}

// Fields fill from the hours: "5:10" gives 5 hours and 10 frames, since a field with no colon
// after it reads 0 and leaves the text for the frames.
TTimecode ParseTimecodeText(const QString& text) {
  // Each of hours, minutes and seconds is the text before the next ":" (empty when there is none).
  QString rest = text;
  auto nextField = [&rest]() {
    const qsizetype colon = rest.indexOf(':');
    if (colon < 0) return 0;
    const int value = StrToIntSafe(rest.left(colon));
    rest = rest.mid(colon + 1);
    return value;
  };
  TTimecode code;
  code.Hours = int8_t(uint8_t(nextField()));
  code.Minutes = uint8_t(nextField());
  code.Seconds = uint8_t(nextField());
  code.Frames = uint8_t(StrToIntSafe(rest));
  return code;
}

// Example: 30 s of 120 s gives 250'000; a duration of 0 or less gives 0 rather than dividing.
int64_t TimeToProgress(int64_t time, int64_t duration) {
  if (duration <= 0) return 0;
  // 128-bit intermediate: a long recording times a million overflows 64 bits.
  return saturated(__int128(ProgressScale) * time / duration);
}

int64_t ProgressToTime(int64_t progress, int64_t duration) {
  return saturated(__int128(duration) * progress / ProgressScale);
}

TGrab::TGrab() : Volume(Prefs.SoundVolume * 100), Description(restext::ClickToLoad) {
  HasAudio = false;
}

// Clears the program-wide SourceReady flag and only sizes the bitmap; framePosition is ignored.
void TGrab::GrabFrame(Bitmap& bitmap, TGrabPosition*) {
  SourceReady = false;
  bitmap.SetWidth(384);
  bitmap.SetHeight(288);
}
