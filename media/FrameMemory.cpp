#include "media/FrameMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "media/MediaLog.h"

namespace {

constexpr size_t HugePageBytes = FrameMemoryThresholdBytes;
constexpr size_t PageBytes = 4096;
constexpr int HeapBlockLimitBytes = 32 << 20;  // larger blocks get mappings of their own
constexpr int HeapRetainBytes = 64 << 20;     // free heap kept before any is given back

size_t roundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// One anonymous mapping, starting on a huge-page boundary so that the kernel can back every whole
// huge page of it (the tail stays in small pages, so nothing is wasted).
struct FrameMapping {
  void* base = nullptr;
  size_t bytes = 0;
};

void unmap(const FrameMapping& mapping) {
  if (munmap(mapping.base, mapping.bytes) != 0)
    qCWarning(lcMedia) << "could not release a frame's memory:" << errno;
}

// Mappings given back, kept for the next frame of the same size: a stream's frames all have one
// size, and a reused mapping costs no page fault at all. Bounded; the oldest go first.
class SpareMappings {
 public:
  static constexpr size_t LimitBytes = size_t(64) << 20;

  void* take(size_t bytes) {
    std::lock_guard lock(m_lock);
    for (auto it = m_spares.begin(); it != m_spares.end(); ++it) {
      if (it->bytes != bytes) continue;
      void* base = it->base;
      m_bytes -= bytes;
      m_spares.erase(it);
      return base;
    }
    return nullptr;
  }

  void give(const FrameMapping& mapping) {
    std::deque<FrameMapping> released;
    {
      std::lock_guard lock(m_lock);
      m_spares.push_back(mapping);
      m_bytes += mapping.bytes;
      while (m_bytes > LimitBytes) {
        released.push_back(m_spares.front());
        m_bytes -= m_spares.front().bytes;
        m_spares.pop_front();
      }
    }
    for (const FrameMapping& each : released) unmap(each);
  }

 private:
  std::mutex m_lock;
  std::deque<FrameMapping> m_spares;
  size_t m_bytes = 0;
};

SpareMappings& spares() {
  static SpareMappings* const kept = new SpareMappings;  // used up to the process's last frame
  return *kept;
}

void releaseFrame(gpointer data) {
  auto* mapping = static_cast<FrameMapping*>(data);
  spares().give(*mapping);
  delete mapping;
}

// Maps `bytes` (whole pages) at a huge-page boundary: a larger mapping is made and its unaligned
// ends given back.
void* mapAligned(size_t bytes) {
  const size_t reserved = bytes + HugePageBytes;
  void* raw = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = roundUp(start, HugePageBytes);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + reserved;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
  void* base = reinterpret_cast<void*>(aligned);
  // Advice only: without huge pages the mapping is still good memory.
  madvise(base, bytes, MADV_HUGEPAGE);
  return base;
}

}  // namespace

struct FrameAllocator {
  GstAllocator parent;
  GstAllocator* usual;  // the framework's own allocator, for everything small
};

struct FrameAllocatorClass {
  GstAllocatorClass parent_class;
};

G_DEFINE_TYPE(FrameAllocator, frame_allocator, GST_TYPE_ALLOCATOR)

namespace {

GstMemory* allocateFrame(GstAllocator* allocator, gsize size, GstAllocationParams* params) {
  auto* self = reinterpret_cast<FrameAllocator*>(allocator);
  const size_t alignMask = params->align;
  const size_t wanted = params->prefix + size + params->padding + alignMask;
  if (wanted < FrameMemoryThresholdBytes) return gst_allocator_alloc(self->usual, size, params);
  const size_t bytes = roundUp(wanted, PageBytes);
  void* base = spares().take(bytes);
  const bool reused = base != nullptr;
  if (!reused) base = mapAligned(bytes);
  if (!base) {
    qCWarning(lcMedia) << "no memory mapping for a frame of" << size << "bytes; using the heap";
    return gst_allocator_alloc(self->usual, size, params);
  }
  // The data starts after the prefix, on the alignment asked.
  const auto start = (reinterpret_cast<uintptr_t>(base) + params->prefix + alignMask) & ~alignMask;
  const size_t offset = start - reinterpret_cast<uintptr_t>(base);
  // A fresh mapping is zero throughout; a reused one is zeroed where the flags ask for it.
  auto* bytesAt = static_cast<uint8_t*>(base);
  if (reused && (params->flags & GST_MEMORY_FLAG_ZERO_PREFIXED))
    std::memset(bytesAt + offset - params->prefix, 0, params->prefix);
  if (reused && (params->flags & GST_MEMORY_FLAG_ZERO_PADDED))
    std::memset(bytesAt + offset + size, 0, std::min(params->padding, bytes - offset - size));
  return gst_memory_new_wrapped(GstMemoryFlags(params->flags), base, bytes, offset, size,
                                new FrameMapping{base, bytes}, releaseFrame);
}

void freeFrame(GstAllocator*, GstMemory* memory) {
  // Memory made here is wrapped memory, freed by its own allocator; nothing else comes here.
  qCWarning(lcMedia) << "frame allocator asked to free memory it did not make";
  (void)memory;
}

}  // namespace

static void frame_allocator_class_init(FrameAllocatorClass* klass) {
  auto* allocatorClass = GST_ALLOCATOR_CLASS(klass);
  allocatorClass->alloc = allocateFrame;
  allocatorClass->free = freeFrame;
}

static void frame_allocator_init(FrameAllocator* self) {
  self->usual = gst_allocator_find(GST_ALLOCATOR_SYSMEM);
  self->parent.mem_type = GST_ALLOCATOR_SYSMEM;
}

GstAllocator* FrameMemoryAllocator() {
  static GstAllocator* const allocator = [] {
    auto* made = GST_ALLOCATOR(g_object_new(frame_allocator_get_type(), nullptr));
    gst_object_ref_sink(made);  // lives for the process
    return made;
  }();
  return allocator;
}

void InstallFrameMemoryAllocator() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Frame-sized blocks still come from the heap (the decoders' own copies of the frames they
    // keep as references): fixed thresholds keep them in the heap and let the heap hold on to
    // what they free, where the adaptive ones would hand each one fresh memory to fault in.
    mallopt(M_MMAP_THRESHOLD, HeapBlockLimitBytes);
    mallopt(M_TRIM_THRESHOLD, HeapRetainBytes);
    gst_allocator_set_default(GST_ALLOCATOR(gst_object_ref(FrameMemoryAllocator())));
  });
}

GstBuffer* CopyFrameBuffer(GstBuffer* frame) {
  const gsize size = gst_buffer_get_size(frame);
  GstBuffer* copy = gst_buffer_new_allocate(FrameMemoryAllocator(), size, nullptr);
  if (!copy) return nullptr;
  gst_buffer_copy_into(copy, frame, GST_BUFFER_COPY_METADATA, 0, gsize(-1));
  GstMapInfo from, to;
  if (!gst_buffer_map(frame, &from, GST_MAP_READ)) {
    gst_buffer_unref(copy);
    return nullptr;
  }
  if (gst_buffer_map(copy, &to, GST_MAP_WRITE)) {
    std::memcpy(to.data, from.data, size);
    gst_buffer_unmap(copy, &to);
  } else {
    gst_buffer_unref(std::exchange(copy, nullptr));
  }
  gst_buffer_unmap(frame, &from);
  return copy;
}
