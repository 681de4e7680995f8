// Frame-sized buffers come from their own mappings, laid out as the framework asked (prefix,
// alignment, zeroed), small ones from the usual allocator; the framework uses it by default.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "media/FrameMemory.h"
#include "media/GstRef.h"
#include "media/GstRuntime.h"

namespace {

// Start of the memory's whole block: map.data lies offset bytes into it, past the prefix and any
// alignment shift.
uintptr_t mappingStart(GstMemory* memory, const GstMapInfo& map) {
  return reinterpret_cast<uintptr_t>(map.data) - memory->offset;
}

TEST(FrameMemoryTest, FrameSizedBuffersAreLaidOutAsAskedOnAHugePageBoundary) {
  EnsureGstInitialised();
  struct Case {
    gsize size;
    gsize prefix, padding, align;
  };
  // align is GStreamer's mask form, so 63 asks for 64-byte alignment and 0 for none; (2u << 20) +
  // 1 is one byte over 2 MiB.
  for (const Case c : {Case{1920 * 1080 * 3, 0, 0, 63}, Case{1920 * 1088 * 3 / 2, 64, 32, 127},
                       Case{(2u << 20) + 1, 0, 0, 0}, Case{3840 * 2160 * 4, 0, 0, 4095}}) {
    SCOPED_TRACE(c.size);
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    params.prefix = c.prefix;
    params.padding = c.padding;
    params.align = c.align;
    GstMemory* memory = gst_allocator_alloc(nullptr, c.size, &params);
    ASSERT_NE(memory, nullptr);
    GstMapInfo map;
    ASSERT_TRUE(gst_memory_map(memory, &map, GST_MAP_READWRITE));
    EXPECT_EQ(map.size, c.size);
    // With a mask, the address ANDed with align is zero exactly when the address is a multiple of
    // align + 1.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(map.data) & c.align, 0u);
    EXPECT_GE(memory->offset, c.prefix);
    // The block must hold the prefix and alignment offset, the data and the padding behind it.
    EXPECT_GE(memory->maxsize, memory->offset + c.size + c.padding);
    EXPECT_EQ(mappingStart(memory, map) % FrameMemoryThresholdBytes, 0u);
    // Fresh and whole: zero from end to end, and every byte writable.
    EXPECT_EQ(map.data[0], 0);
    // Only the two ends are read for zero; the memset then writes every byte, which faults if any
    // part of the requested range is not mapped writable.
    EXPECT_EQ(map.data[c.size - 1], 0);
    std::memset(map.data, 0x5a, c.size);
    gst_memory_unmap(memory, &map);
    gst_memory_unref(memory);
  }
}

TEST(FrameMemoryTest, IsTheDefaultAndLeavesSmallBuffersToTheUsualAllocator) {
  EnsureGstInitialised();
  // gst_allocator_find(nullptr) returns the default allocator with a new reference, and it must be
  // the frame allocator for plain gst_buffer_new_allocate calls to use it.
  EXPECT_EQ(gst_allocator_find(nullptr), FrameMemoryAllocator());
  gst_object_unref(FrameMemoryAllocator());  // the reference gst_allocator_find gave

  // Small: the usual allocator's memory, with no huge-page mapping behind it.
  auto small = GstRef<GstBuffer>::adopt(gst_buffer_new_allocate(nullptr, 64 * 1024, nullptr));
  ASSERT_TRUE(small);
  EXPECT_LT(gst_buffer_peek_memory(small.get(), 0)->maxsize, FrameMemoryThresholdBytes);
}

TEST(FrameMemoryTest, AReusedMappingIsZeroedWhereTheFlagsAskAndCopiesKeepBytesAndTimes) {
  EnsureGstInitialised();
  constexpr gsize size = 1920 * 1080 * 3;
  GstAllocationParams params;
  gst_allocation_params_init(&params);
  params.prefix = 128;
  params.padding = 64;
  // A mapping written all over and given back...
  GstMemory* first = gst_allocator_alloc(nullptr, size, &params);
  ASSERT_NE(first, nullptr);
  GstMapInfo map;
  ASSERT_TRUE(gst_memory_map(first, &map, GST_MAP_WRITE));
  // Writing from map.data - prefix covers prefix, data and padding with 0xff, so any byte left
  // uncleared would show on the next allocation.
  std::memset(map.data - params.prefix, 0xff, params.prefix + size + params.padding);
  gst_memory_unmap(first, &map);
  gst_memory_unref(first);
  // ...comes back with its prefix and padding zero when asked.
  params.flags = GstMemoryFlags(GST_MEMORY_FLAG_ZERO_PREFIXED | GST_MEMORY_FLAG_ZERO_PADDED);
  GstMemory* again = gst_allocator_alloc(nullptr, size, &params);
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(gst_memory_map(again, &map, GST_MAP_READ));
  // map.data[-i] for i from 1 to 128 walks back over the prefix; the assertion stops at the first
  // nonzero byte and prints its distance.
  for (gsize i = 1; i <= params.prefix; ++i) ASSERT_EQ(map.data[-gssize(i)], 0) << i;
  for (gsize i = 0; i < params.padding; ++i) ASSERT_EQ(map.data[size + i], 0) << i;
  gst_memory_unmap(again, &map);
  gst_memory_unref(again);

  auto frame = GstRef<GstBuffer>::adopt(gst_buffer_new_allocate(nullptr, size, nullptr));
  ASSERT_TRUE(frame);
  // All 0x11 with the last three bytes 0x22, so a copy that is short or shifted fails the
  // comparison.
  gst_buffer_memset(frame.get(), 0, 0x11, size);
  gst_buffer_memset(frame.get(), size - 3, 0x22, 3);
  // 40 ms is one frame at 25 fps; the copy must carry PTS and duration as well as the bytes.
  GST_BUFFER_PTS(frame.get()) = 40 * GST_MSECOND;
  GST_BUFFER_DURATION(frame.get()) = 40 * GST_MSECOND;
  auto copy = GstRef<GstBuffer>::adopt(CopyFrameBuffer(frame.get()));
  ASSERT_TRUE(copy);
  GstMapInfo original;
  ASSERT_TRUE(gst_buffer_map(frame.get(), &original, GST_MAP_READ));
  EXPECT_EQ(gst_buffer_memcmp(copy.get(), 0, original.data, size), 0);
  gst_buffer_unmap(frame.get(), &original);
  EXPECT_EQ(GST_BUFFER_PTS(copy.get()), 40 * GST_MSECOND);
  EXPECT_EQ(GST_BUFFER_DURATION(copy.get()), 40 * GST_MSECOND);
}

}  // namespace
