// Streaming threads that run only when the processors have nothing else to do (SCHED_IDLE), for
// work done ahead of need. Each task gets a thread of its own: the framework's shared threads are
// reused by every pipeline, and a thread cannot leave the idle class once in it without
// privileges, so marking one of those would slow the playback pipeline for good.
#pragma once

#include <gst/gst.h>

// A new task pool (the caller owns the reference).
GstTaskPool* NewIdleTaskPool();

// Gives every task a pipeline starts its thread from the pool: handles the stream-status
// messages of a bus sync handler (call it from there for every message; returns whether the
// message was one of those).
bool UseTaskPoolForNewTask(GstMessage* message, GstTaskPool* pool);
