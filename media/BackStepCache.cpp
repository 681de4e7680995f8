/*
 * Holds decoded frames for the index window [m_first, m_last], with all state under m_lock so
 * Offer and Wants may come from any thread. Arm, Extend and Widen move the window, Offer stores
 * frames and Find serves them, and m_bytes lets Offer evict around m_pivot.
 */
#include "media/BackStepCache.h"

#include <algorithm>
#include <iterator>

int BackStepCache::RunLength(size_t frameBytes) {
  if (frameBytes == 0) return 1;
  // With 8 MiB frames, 256 MiB / 8 MiB gives 32; with 1 MiB frames the quotient of 256 is cut to
  // MaxRunFrames.
  return int(std::clamp<size_t>(MaxBytes / frameBytes, 1, MaxRunFrames));
}

void BackStepCache::Arm(int64_t first, int64_t last) {
  std::lock_guard lock(m_lock);
  m_frames.clear();
  m_bytes = 0;
  m_first = first;
  m_last = last;
  m_pivot = -1;
}

void BackStepCache::Extend(int64_t index) {
  std::lock_guard lock(m_lock);
  m_pivot = index;
  // A window of [10, 20] given 21 becomes [10, 21]; given 5 or 23 it restarts as that index alone,
  // and the kept frames go.
  if (m_last >= m_first && index >= m_first && index <= m_last + 1) {
    m_last = std::max(m_last, index);
    return;
  }
  m_frames.clear();
  m_bytes = 0;
  m_first = m_last = index;
}

void BackStepCache::Widen(int64_t first, int64_t last) {
  if (last < first) return;
  std::lock_guard lock(m_lock);
  // Touching ranges count as meeting: [10, 20] widened by [21, 30] gives [10, 30], but widened by
  // [22, 30] it is replaced.
  if (m_last >= m_first && first <= m_last + 1 && last + 1 >= m_first) {
    m_first = std::min(m_first, first);
    m_last = std::max(m_last, last);
    return;
  }
  m_frames.clear();
  m_bytes = 0;
  m_first = first;
  m_last = last;
}

bool BackStepCache::Has(int64_t index) const {
  std::lock_guard lock(m_lock);
  return m_frames.count(index) > 0;
}

bool BackStepCache::Wants(int64_t index) const {
  std::lock_guard lock(m_lock);
  return m_last >= m_first && index >= m_first && index <= m_last;
}

void BackStepCache::Offer(int64_t index, Frame frame) {
  if (!frame.buffer) return;
  std::lock_guard lock(m_lock);
  if (m_last < m_first || index < m_first || index > m_last) return;
  const size_t bytes = gst_buffer_get_size(frame.buffer.get());
  // For the same index, the old buffer's size leaves m_bytes before the new one's is added.
  if (auto it = m_frames.find(index); it != m_frames.end()) {
    m_bytes -= gst_buffer_get_size(it->second.buffer.get());
    m_frames.erase(it);
  }
  m_frames.emplace(index, std::move(frame));
  m_bytes += bytes;
  // Over the bound (frames larger than the run was sized for): the frames furthest from where
  // the steps go on go first.
  const int64_t pivot = m_pivot >= 0 ? m_pivot : m_last;
  // At least one frame always stays, even when it alone is over MaxBytes. Ties go to the lowest:
  // with pivot 15 and frames 10 to 20, 15-10 equals 20-15, so frame 10 goes.
  while (m_bytes > MaxBytes && m_frames.size() > 1) {
    auto lowest = m_frames.begin();
    auto highest = std::prev(m_frames.end());
    auto furthest = pivot - lowest->first >= highest->first - pivot ? lowest : highest;
    m_bytes -= gst_buffer_get_size(furthest->second.buffer.get());
    m_frames.erase(furthest);
  }
}

void BackStepCache::SetPivot(int64_t index) {
  std::lock_guard lock(m_lock);
  m_pivot = index;
}

std::optional<BackStepCache::Frame> BackStepCache::Find(int64_t index) const {
  std::lock_guard lock(m_lock);
  const auto it = m_frames.find(index);
  if (it == m_frames.end()) return std::nullopt;
  return it->second;
}

void BackStepCache::Drop() {
  std::lock_guard lock(m_lock);
  m_pivot = -1;
  m_frames.clear();
  m_bytes = 0;
  // This leaves m_last < m_first, so Wants returns false and Offer keeps nothing.
  m_first = 0;
  m_last = -1;
}

size_t BackStepCache::Bytes() const {
  std::lock_guard lock(m_lock);
  return m_bytes;
}

bool BackStepCache::Empty() const {
  std::lock_guard lock(m_lock);
  return m_frames.empty();
}
