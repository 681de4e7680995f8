// What one frame-holding element tells the waits of its holder: that a frame has arrived. The
// element raises these from the streaming thread; the user-interface thread clears the one it is
// about to wait on, asks for a frame, then waits until it is raised.
#pragma once

#include <atomic>

#include "core/sources/FlagWait.h"

struct FrameArrivals {
  std::atomic<bool> RenderFrameArrived{false};  // ends a load's or a run's wait
  std::atomic<bool> SeekFrameArrived{false};    // ends a seek's wait

  // A frame arrived (or a wait must end at once): both, and every wait re-checks. The seek's
  // first: a load's wait ends on RenderFrameArrived, and a seek wait that starts right after it
  // must not be ended by this frame's late SeekFrameArrived.
  void RaiseBoth() {
    RaiseFlag(SeekFrameArrived);
    RaiseFlag(RenderFrameArrived);
  }
};
