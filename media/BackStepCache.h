// Decoded frames kept for backward steps. On long-GOP video a step back decodes from the previous
// key frame; the run that does so keeps the frames just before its target here, and the next
// steps back are shown from them without decoding again. Frames are keyed by the index their own
// time gives, so a frame served is always the frame asked for. Bounded in memory whatever the
// frame size.
#pragma once

#include <gst/video/video.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "media/GstRef.h"

class BackStepCache {
 public:
  static constexpr size_t MaxBytes = size_t(256) << 20;
  // Even small frames are not kept beyond this many: the run that collects them converts each.
  static constexpr int MaxRunFrames = 120;
  // The run of a first step back from a place.
  static constexpr int FirstRunFrames = 16;

  struct Frame {
    GstRef<GstBuffer> buffer;
    GstVideoInfo info{};
    int64_t streamTimeNs = -1;
    bool flipped = false;
  };

  // How many frames of this size one run may keep (at least 1).
  static int RunLength(size_t frameBytes);

  // Forgets every frame and collects, from now on, those with an index in [first, last].
  void Arm(int64_t first, int64_t last);
  // Collects the frame of that index too, the frame shown next (the pivot): the range grows
  // when the index continues it (the frames kept stay), and starts again at that index otherwise.
  void Extend(int64_t index);
  // Collects the frames of [first, last] as well: the range becomes the union when the two meet
  // or overlap (the frames kept stay), and [first, last] alone otherwise.
  void Widen(int64_t first, int64_t last);
  bool Has(int64_t index) const;
  // Whether a frame of that index would be kept. Any thread.
  bool Wants(int64_t index) const;
  // Offers a frame that passed; kept when inside the armed range. Over the bound, the kept frame
  // furthest from the pivot goes (the top of the range unless set). Any thread.
  void Offer(int64_t index, Frame frame);
  // The frame shown, from which the next steps go, until the next Arm or Drop.
  void SetPivot(int64_t index);
  // The frame of that index, when kept.
  std::optional<Frame> Find(int64_t index) const;
  // Forgets every frame and collects nothing more until the next Arm.
  void Drop();
  size_t Bytes() const;
  bool Empty() const;

 private:
  mutable std::mutex m_lock;
  std::map<int64_t, Frame> m_frames;
  size_t m_bytes = 0;
  int64_t m_first = 0;
  int64_t m_last = -1;  // nothing armed while m_last < m_first
  int64_t m_pivot = -1;  // -1: the top of the range
};
