/*
 * Computes intervalometer intervals in media ticks of 100 ns (10,000,000 per second) and runs the
 * capture countdown against an injected clock. SetInterval stores the interval, and FixRun
 * prepares a file or disc run. For a capture run, StartCountdown and then repeated Tick calls do
 * the counting: SecondsLeft holds whole seconds still to count, and SubSecondTicks holds the
 * fraction waited before them. The timer is only modelled: StartTimer and SetTimerInterval keep
 * m_dueMs, which the window reads to schedule the next Tick.
 */
#include "core/settings/IntervalloLogic.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int64_t TicksPerSecond = 10'000'000;
constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
constexpr int64_t TicksPerMs = 10'000;
// 400,000 ticks is 40 ms.
constexpr int64_t FallbackFrameDuration = 400'000;

// A timer interval from media time; a period of 0 ms would fire without end.
int timerMs(int64_t ticks) { return int(std::max<int64_t>(1, ticks / TicksPerMs)); }

}  // namespace

int64_t SteadyIntervalloClock::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t IntervalloUnitLength(int unit, int64_t frameDuration) {
  switch (unit) {
    case UnitFrames:
      return frameDuration > 0 ? frameDuration : FallbackFrameDuration;
    case UnitMinutes:
      return TicksPerMinute;
    default:
      return TicksPerSecond;
  }
}

int64_t PicturesToTakeFrom(int64_t time, int64_t duration, int64_t intervalTicks) {
  // Past the end there is nothing to take (a plain truncating division would still give one).
  if (intervalTicks <= 0 || time > duration) return 0;
  // e.g. time 0, duration 25 s, interval 10 s: 25/10 + 1 = 3 pictures, at 0, 10 and 20 s.
  return (duration - time) / intervalTicks + 1;
}

void TIntervalloLogic::SetInterval(int value, int unit, int64_t frameDuration) {
  // e.g. value 3 in frames of 400,000 ticks gives 1,200,000 ticks: SubSecondTicks 1,200,000,
  // SecondsLeft 0.
  IntervalInTicks = int64_t(std::max(value, 1)) * IntervalloUnitLength(unit, frameDuration);
  SubSecondTicks = IntervalInTicks % TicksPerSecond;
  SecondsLeft = IntervalInTicks / TicksPerSecond;
}

void TIntervalloLogic::FixRun(int64_t time, int64_t duration, int32_t track) {
  RunStartTime = time;
  RunTrack = track;
  PicturesToTake = PicturesToTakeFrom(time, duration, IntervalInTicks);
  // Here SecondsLeft becomes the count of pictures left; a later StartCountdown overwrites it.
  SecondsLeft = PicturesToTake;
}

bool TIntervalloLogic::StartCountdown(int64_t* firstCount) {
  SecondsLeft = IntervalInTicks / TicksPerSecond;
  SubSecondTicks = IntervalInTicks % TicksPerSecond;
  bool showCount = false;
  // A fractional interval, or one under a second, first waits out the fraction with no count
  // shown. e.g. 1.5 s waits 500 ms, then shows 1, and a second later shows 0 and takes the
  // picture.
  if (SubSecondTicks != 0 || SecondsLeft <= 0) {
    SetTimerInterval(timerMs(SubSecondTicks));
  } else {
    showCount = true;
    if (firstCount) *firstCount = SecondsLeft;
    // The first count is shown now, so one second is already spent. e.g. 3 s shows 3, 2, 1 and 0 a
    // second apart, and the picture is taken with 0, three seconds in.
    SecondsLeft -= 1;
    SetTimerInterval(1000);
  }
  StartTimer();
  return showCount;
}

void TIntervalloLogic::Tick(const TickActions& actions, bool beepOn, bool stopRequested) {
  // Ticks that arrive after StopTimer are ignored.
  if (!m_timerActive) return;
  // The timer's next period is fixed when it fires, before its handler runs; a handler that
  // overran a whole period gets its next tick at once.
  const int64_t now = m_clock.NowMs();
  m_dueMs += m_intervalMs;
  if (m_dueMs < now) m_dueMs = now;
  if (stopRequested) return;

  if (actions.showCount) actions.showCount(SecondsLeft);
  if (SecondsLeft > 0) {
    SecondsLeft -= 1;
    // The new SecondsLeft is below 5 only for shown counts 5 down to 1, so each of those beeps.
    if (beepOn && SecondsLeft < 5 && actions.playSound) actions.playSound(QStringLiteral("BEEP0"));
    // From a sub-second wait this restarts the period now; during a steady count the interval is
    // unchanged, so the schedule is kept.
    SetTimerInterval(1000);
    return;
  }
  if (beepOn && actions.playSound) actions.playSound(QStringLiteral("BEEP1"));
  if (actions.takePicture) actions.takePicture();
  // Reloads the count for the next picture as StartCountdown does. In the whole-seconds case, this
  // tick counts as the first second.
  SecondsLeft = IntervalInTicks / TicksPerSecond;
  const int64_t rest = IntervalInTicks % TicksPerSecond;
  if (rest > 0) {
    SetTimerInterval(timerMs(rest));
  } else {
    SetTimerInterval(1000);
    SecondsLeft -= 1;
  }
}

void TIntervalloLogic::StartTimer() {
  m_timerActive = true;
  // The first tick is due one period after now, using whatever interval was last set.
  m_dueMs = m_clock.NowMs() + m_intervalMs;
}

void TIntervalloLogic::SetTimerInterval(int intervalMs) {
  intervalMs = std::max(intervalMs, 1);
  // An unchanged interval leaves m_dueMs alone, so calling SetTimerInterval(1000) on each tick of
  // a steady count doesn't shift its schedule.
  if (intervalMs == m_intervalMs) return;
  m_intervalMs = intervalMs;
  if (m_timerActive) m_dueMs = m_clock.NowMs() + m_intervalMs;
}
