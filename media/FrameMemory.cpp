#include "media/FrameMemory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "media/MediaLog.h"

namespace {

constexpr size_t HugePageBytes = FrameMemoryThresholdBytes;
constexpr size_t PageBytes = 4096;

size_t roundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// One anonymous mapping, starting on a huge-page boundary so that the kernel can back every whole
// huge page of it (the tail stays in small pages, so nothing is wasted), and unmapped when the
// memory wrapping it is freed.
struct FrameMapping {
  void* base = nullptr;
  size_t bytes = 0;
};

void unmapFrame(gpointer data) {
  auto* mapping = static_cast<FrameMapping*>(data);
  if (munmap(mapping->base, mapping->bytes) != 0)
    qCWarning(lcMedia) << "could not release a frame's memory:" << errno;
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
  void* base = mapAligned(bytes);
  if (!base) {
    qCWarning(lcMedia) << "no memory mapping for a frame of" << size << "bytes; using the heap";
    return gst_allocator_alloc(self->usual, size, params);
  }
  // The data starts after the prefix, on the alignment asked; fresh anonymous memory is already
  // zero, so the zero-prefix and zero-padding flags hold as they are.
  const auto start = (reinterpret_cast<uintptr_t>(base) + params->prefix + alignMask) & ~alignMask;
  const size_t offset = start - reinterpret_cast<uintptr_t>(base);
  return gst_memory_new_wrapped(GstMemoryFlags(params->flags), base, bytes, offset, size,
                                new FrameMapping{base, bytes}, unmapFrame);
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
    gst_allocator_set_default(GST_ALLOCATOR(gst_object_ref(FrameMemoryAllocator())));
  });
}
