// The counting rate from the caps and the first frames' timestamps, as containers really write
// them: ASF's whole milliseconds at 29.97 fps under 25 fps caps, Matroska's rounded stamps that
// confirm exact caps, variable rates from phones.
#include <gtest/gtest.h>

#include <cmath>

#include "core/sources/FrameRateFromStamps.h"

namespace {

// n stamps of a regular rate starting at `startNs`, rounded down to `roundNs` as a container
// writes them, in decode order when `bFrames` (I P B B P B B ...).
std::vector<int64_t> stampsOf(FrameRate rate, int n, int64_t startNs, int64_t roundNs,
                              bool bFrames = false) {
  // Each stamp is the exact time of frame i, startNs plus i·den/num seconds in nanoseconds, and
  // llround then takes the nearest multiple of roundNs: at 30000/1001 from 46 ms with 1 ms
  // rounding, frame 1 is 79,366,666.67 ns and becomes 79,000,000.
  std::vector<int64_t> stamps;
  for (int i = 0; i < n; ++i) {
    const double exact = double(startNs) + 1e9 * i * double(rate.den) / double(rate.num);
    stamps.push_back(int64_t(std::llround(exact / double(roundNs))) * roundNs);
  }
  // Swapping each pair i and i+2 from index 1 reverses every group of three after the first stamp,
  // so stamps 0..6 come out as 0, 3, 2, 1, 6, 5, 4; a tail shorter than three stays in order.
  if (bFrames)
    for (size_t i = 1; i + 2 < stamps.size(); i += 3) std::swap(stamps[i], stamps[i + 2]);
  return stamps;
}

// Stamps from a list of intervals in milliseconds.
std::vector<int64_t> stampsFromIntervals(std::initializer_list<double> intervalsMs) {
  // The first frame sits at 0 and each interval is added to the previous stamp; the cast
  // truncates, so a millisecond value that is not exact in floating point can lose up to a
  // nanosecond.
  std::vector<int64_t> stamps{0};
  for (double ms : intervalsMs) stamps.push_back(stamps.back() + int64_t(ms * 1e6));
  return stamps;
}

// One row of the table: the caps and stamps handed to DecideFrameRate, the rate it must return,
// and whether that rate must be reported as taken from the stamps rather than from the caps.
struct Case {
  const char* what;
  FrameRate caps;
  std::vector<int64_t> stamps;
  FrameRate expected;
  bool fromStamps;
};

TEST(FrameRateFromStampsTest, CountsOnTheRateTheFramesShow) {
  const FrameRate ntsc{30000, 1001};
  const Case cases[] = {
      {"ASF at 29.97 fps under 25 fps caps, whole-ms stamps",
       {25, 1},
       stampsOf(ntsc, 40, 46'000'000, 1'000'000),
       ntsc,
       true},
      {"ASF at 29.97 fps with no rate in its caps",
       {0, 1},
       stampsOf(ntsc, 40, 46'000'000, 1'000'000),
       ntsc,
       true},
      {"Matroska at 29.97 fps: rounded stamps confirm the caps", ntsc,
       stampsOf(ntsc, 40, 23'000'000, 1'000'000, true), ntsc, false},
      {"Matroska at 23.976 fps",
       {24000, 1001},
       stampsOf({24000, 1001}, 30, 21'000'000, 1'000'000, true),
       {24000, 1001},
       false},
      {"caps of 30 for a 29.97 fps stream: 60 precise stamps tell them apart",
       {30, 1},
       stampsOf(ntsc, 60, 0, 1),
       ntsc,
       true},
      {"exact caps at 25 fps and 90 kHz stamps",
       {25, 1},
       stampsOf({25, 1}, 30, 1'400'000'000, 11),
       {25, 1},
       false},
      {"too few stamps: the caps", {25, 1}, {0, 33'000'000, 67'000'000}, {25, 1}, false},
      {"the same frame twice is counted once",
       {25, 1},
       {0, 10'000, 40'000'000, 80'000'000, 120'000'000, 160'000'000},
       {25, 1},
       false},
      {"an unusual regular rate stays exact", {0, 1}, stampsOf({12, 1}, 20, 0, 1), {12, 1}, true},
      {"a gap in a 25 fps clip keeps the caps' grid",
       {25, 1},
       stampsFromIntervals({40, 40, 40, 40, 40, 40, 40, 40, 40, 520, 40, 40, 40}),
       {25, 1},
       false},
      {"a phone switching between 30 and 15 fps under average caps",
       {45, 2},
       stampsFromIntervals(
           {33.3, 33.4, 33.3, 33.4, 33.3, 66.7, 66.7, 66.6, 66.7, 33.3, 33.4, 33.3}),
       {30, 1},
       true},
      {"a variable rate with no caps takes its closest frames",
       {0, 1},
       stampsFromIntervals({41.7, 41.7, 41.7, 83.4, 41.7, 41.7, 41.7, 83.4}),
       {24000, 1001},
       true},
  };
  // Every case also needs a non-empty reason, and a failed rate check prints the rate found
  // together with that reason.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FrameRateDecision decision = DecideFrameRate(c.caps, c.stamps);
    EXPECT_EQ(decision.rate, c.expected)
        << decision.rate.num << "/" << decision.rate.den << ": " << decision.reason.toStdString();
    EXPECT_EQ(decision.fromStamps, c.fromStamps);
    EXPECT_FALSE(decision.reason.isEmpty());
  }
}

// SnapFrameRate takes a frame interval in nanoseconds. 33,366,667 is 1001/30000 s and snaps to
// 29.97, 33,333,333 snaps to exactly 30, and an interval of zero gives the empty rate 0/1.
TEST(FrameRateFromStampsTest, SnapsToTheNearestStandardRateWithinAMillisecond) {
  EXPECT_EQ(SnapFrameRate(33'366'667), (FrameRate{30000, 1001}));
  EXPECT_EQ(SnapFrameRate(33'333'333), (FrameRate{30, 1}));
  EXPECT_EQ(SnapFrameRate(33'700'000), (FrameRate{30000, 1001})) << "within a millisecond";
  EXPECT_EQ(SnapFrameRate(41'700'000), (FrameRate{24000, 1001}));
  EXPECT_EQ(SnapFrameRate(20'000'000), (FrameRate{50, 1}));
  EXPECT_EQ(SnapFrameRate(100'000'000), (FrameRate{10, 1})) << "no standard rate near: exact";
  EXPECT_EQ(SnapFrameRate(0), (FrameRate{0, 1}));
}

}  // namespace
