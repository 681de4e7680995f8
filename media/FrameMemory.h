// Memory for whole video frames. Touching a fresh 1080p frame page by page costs thousands of
// page faults, which dominates the first picture of a command line; frames are therefore backed
// by huge pages where the system offers them (transparent huge pages on request), and by plain
// pages otherwise. Freed frame mappings are kept for the next frame of the same size (up to
// 64 MB), so stepping through a video faults nothing in. Only media/ includes this.
#pragma once

#include <gst/gst.h>

#include <cstddef>

// Requests at least one huge page large get their own mapping; smaller ones, which no huge page
// could back, go to the framework's usual allocator.
inline constexpr size_t FrameMemoryThresholdBytes = size_t(2) << 20;

// Makes the frame allocator the framework's default, so that every buffer pool without an
// allocator of its own (decoders, converters, the frame-holding element) uses it, and fixes the
// heap's thresholds for the frame-sized blocks that still come from it. Once per process, after
// gst_init.
void InstallFrameMemoryAllocator();

// The allocator itself (no reference given), for tests and for buffers made outside a pool.
GstAllocator* FrameMemoryAllocator();

// A copy of a frame (its bytes and its metadata) in frame memory; null on failure. For frames
// kept outside their pool: the copies come and go at every step, and frame memory is reused.
GstBuffer* CopyFrameBuffer(GstBuffer* frame);
