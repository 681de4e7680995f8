// Moves that a test makes and then waits for, as the window waits for the frame a move brings.
#pragma once

#include <functional>

#include "core/graph/GraphModule.h"
#include "core/sources/FlagWait.h"

// Runs `move` and waits up to `timeoutMs` for a frame to reach the module's holder after a seek
// or a step. False when none came in time.
inline bool MoveAndWaitForFrame(GraphModule& dm, const std::function<void()>& move,
                                int timeoutMs) {
  std::atomic<bool>& arrived = dm.Superposer().Arrivals().SeekFrameArrived;
  arrived = false;
  move();
  return WaitUntil([&] { return arrived.load(); }, timeoutMs);
}
