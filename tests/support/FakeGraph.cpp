#include "tests/support/FakeGraph.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/sources/FlagWait.h"
#include "core/sources/ProgramFlags.h"

// Frames come from another thread in real life: deliver them later, through the event loop.
void FakeMediaGraph::deliverFrameLater() const {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [arrivals = arrivals] { arrivals->RaiseBoth(); },
      Qt::QueuedConnection);
}

void FakeMediaGraph::Run() {
  state = GraphState::Running;
  if (frameOnRun) deliverFrameLater();
}

int64_t FakeMediaGraph::toFormat(int64_t time) const {
  return format == TimeFormat::Frame ? time / streamFrameDuration : time;
}

void FakeMediaGraph::SetPositions(int64_t current) {
  seeks.push_back(current);
  position = format == TimeFormat::Frame ? current * streamFrameDuration : current;
  if (frameOnSeek) deliverFrameLater();
}

bool FakeMediaGraph::StepForward() {
  if (state != GraphState::Paused) return false;
  const int64_t next = FrameStartTime(FrameAtTime(position, rate, FileTimecodeOffset) + 1, rate);
  if (next >= duration) return false;
  if (duringStep) {
    // The real step runs the window's events while it waits: whatever ends it says so.
    const uint64_t abort = AbortCount.load();
    const int clearsBefore = clears;
    duringStep();
    if (AbortCount.load() != abort || clears != clearsBefore) return false;
  }
  ++steps;
  position = next;
  deliverFrameLater();
  return true;
}
