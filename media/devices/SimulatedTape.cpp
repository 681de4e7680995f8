/*
 * Keeps the tape position as a fractional frame and moves it lazily: each public call takes the
 * lock and first lets advanceLocked credit the clock time since the previous call at the current
 * mode's speed, so an end of the tape is only noticed on the next call. TimecodeCount is a pure
 * conversion from a frame number.
 */
#include "media/devices/SimulatedTape.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

#include "core/devices/CaptureDevice.h"

namespace {

// Counts from the first call: the static timer is started once and only read afterwards.
int64_t steadyMs() {
  static const QElapsedTimer started = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  return started.elapsed();
}

// Packs the last two decimal digits of a value into a byte, tens in the high nibble: 47 gives
// 0x47.
uint32_t bcd(int64_t value) { return uint32_t((value / 10) % 10) << 4 | uint32_t(value % 10); }

}  // namespace

// A length below 1 becomes 1, so the last frame, m_length - 1, is never negative and the clamps
// below keep a valid range.
SimulatedTape::SimulatedTape(int64_t lengthFrames, Clock clock)
    : m_length(std::max<int64_t>(lengthFrames, 1)),
      m_clock(clock ? std::move(clock) : Clock(&steadyMs)),
      m_mode(TapeMode::Stop) {
  m_lastMs = m_clock();
}

double SimulatedTape::Speed(int mode) {
  switch (mode) {
    case TapeMode::Play:
      return 1;
    case TapeMode::PlaySlowestFwd:
      return 0.25;
    case TapeMode::PlayFastestFwd:
      return 4;
    case TapeMode::FastForward:
      return 20;
    case TapeMode::PlaySlowestRev:
      return -0.25;
    case TapeMode::PlayFastestRev:
      return -4;
    case TapeMode::Rewind:
      return -20;
    default:
      return 0;
  }
}

void SimulatedTape::advanceLocked() {
  const int64_t now = m_clock();
  // A clock that steps back counts as no time, not as a move backwards.
  const int64_t elapsed = std::max<int64_t>(now - m_lastMs, 0);
  m_lastMs = now;
  const double speed = Speed(m_mode);
  if (speed == 0 || elapsed == 0) return;
  // At FastForward for 500 ms: 20 * 25 * 500 / 1000 = 250 frames.
  m_frame += speed * double(FramesPerSecond) * double(elapsed) / 1000.0;
  const double last = double(m_length - 1);
  if (m_frame <= 0 || m_frame >= last) {
    // A deck stops itself at either end of the tape.
    m_frame = std::clamp(m_frame, 0.0, last);
    m_mode = TapeMode::Stop;
  }
}

int64_t SimulatedTape::Frame() {
  std::lock_guard lock(m_lock);
  advanceLocked();
  return int64_t(std::floor(m_frame));
}

int SimulatedTape::Mode() {
  std::lock_guard lock(m_lock);
  advanceLocked();
  return m_mode;
}

void SimulatedTape::SetMode(int mode) {
  std::lock_guard lock(m_lock);
  advanceLocked();
  switch (mode) {
    case TapeMode::Play:
    case TapeMode::Stop:
    case TapeMode::Freeze:
    case TapeMode::FastForward:
    case TapeMode::Rewind:
    case TapeMode::PlayFastestFwd:
    case TapeMode::PlaySlowestFwd:
    case TapeMode::PlayFastestRev:
    case TapeMode::PlaySlowestRev:
      m_mode = mode;
      // Stopping or pausing leaves the head on a whole frame, as a deck shows one.
      if (Speed(mode) == 0) m_frame = std::floor(m_frame);
      break;
    default:
      break;  // a deck ignores a mode it does not know
  }
}

// Advancing first spends the time before the placing; the mode is kept, so a running deck goes on
// from the new frame.
void SimulatedTape::Place(int64_t frame) {
  std::lock_guard lock(m_lock);
  advanceLocked();
  m_frame = double(std::clamp<int64_t>(frame, 0, m_length - 1));
}

// Frame 90061 is 11 frames into second 3602, that is 1 h 0 min 2 s, giving 0x01000211.
uint32_t SimulatedTape::TimecodeCount(int64_t frame) {
  const int64_t f = frame % FramesPerSecond;
  const int64_t totalSeconds = frame / FramesPerSecond;
  const int64_t s = totalSeconds % 60, m = (totalSeconds / 60) % 60, h = totalSeconds / 3600;
  return bcd(h) << 24 | bcd(m) << 16 | bcd(s) << 8 | bcd(f);
}
