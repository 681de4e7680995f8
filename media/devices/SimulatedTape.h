// The simulated camcorder's tape: a 60-minute PAL tape whose position moves with a clock at the
// speed of the transport mode (play 1x, slowest 1/4x, fastest 4x, winding 20x, each direction).
// Thread-safe: the picture is painted on a streaming thread while the window drives the deck.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

class SimulatedTape {
 public:
  // Milliseconds of a monotonic clock. Tests give a clock they move themselves.
  using Clock = std::function<int64_t()>;
  static constexpr int64_t FramesPerSecond = 25;
  static constexpr int64_t SixtyMinutes = 60 * 60 * FramesPerSecond;

  explicit SimulatedTape(int64_t lengthFrames = SixtyMinutes, Clock clock = {});

  // The frame under the head now.
  int64_t Frame();
  // The transport mode now: a wind that reaches either end of the tape stops there.
  int Mode();
  void SetMode(int mode);
  // Puts the tape at a frame, as if it had been wound there.
  void Place(int64_t frame);
  int64_t Length() const { return m_length; }

  // Tape seconds a second of the clock in a mode (negative backwards, 0 standing).
  static double Speed(int mode);
  // The timecode of a frame as the deck reports it: two binary-coded decimal digits each for
  // hours, minutes, seconds and frames, hours in the top byte.
  static uint32_t TimecodeCount(int64_t frame);

 private:
  void advanceLocked();

  std::mutex m_lock;
  const int64_t m_length;
  Clock m_clock;
  double m_frame = 0;
  int m_mode;
  int64_t m_lastMs = 0;
};
