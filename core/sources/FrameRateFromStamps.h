// The rate a video's frames are counted in, from what its caps state and what the timestamps of
// its first frames show. Containers do not always tell the truth: ASF states 25 fps (or nothing)
// for 29.97 fps video and rounds its timestamps to whole milliseconds, phones write variable
// rates whose caps give an average. A grid that is too coarse makes frames unreachable and
// gives two frames one name; one that is wrong makes every name drift.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "core/sources/GrabUnit.h"

struct FrameRateDecision {
  FrameRate rate;  // {0, 1} when neither the caps nor the timestamps give one
  bool fromStamps = false;
  QString reason;  // for the log: which rate was used and why
};

// `caps` is {0, 1} when the caps state no rate (or a variable one). `stampsNs` are presentation
// times of the first frames in any order (decode order is fine), in nanoseconds.
//
// - Too few timestamps (fewer than 4 distinct): the caps' rate.
// - Regular timestamps (every interval within 1.5 ms of their mean): the caps' rate when it
//   agrees with the mean to within what the timestamps' rounding allows; otherwise the mean's
//   rate, snapped to the nearest standard rate within 1 ms a frame.
// - Irregular (variable rate, dropped frames): the caps' rate, unless the closest frames come
//   faster than it, in which case the rate of the closest frames (snapped), so that no two
//   frames share a slot of the grid.
FrameRateDecision DecideFrameRate(FrameRate caps, std::vector<int64_t> stampsNs);

// The standard rate whose frame length lies within 1 ms of `frameNs` (the nearest of them), or
// the exact rate of that length (in thousandths of a frame a second) when none does.
FrameRate SnapFrameRate(double frameNs);
