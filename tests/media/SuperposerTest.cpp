// The frame-holding element on its own, driven by a test harness: what it accepts, what it
// holds, and when the flip applies.
#include <gtest/gtest.h>

#if __has_include(<gst/check/gstharness.h>)
#include <gst/check/gstharness.h>
#include <gst/video/video.h>

#include <cstring>
#include <vector>

#include "core/formats/Bitmap.h"
#include "core/sources/ProgramFlags.h"
#include "media/px_superposer.h"

namespace {

constexpr int Width = 5;  // 15 bytes of pixels: rows are padded to 16
constexpr int Height = 4;
constexpr int Stride = 16;

// The width, height and BGR format match the constants above, and 25/1 gives the 40 ms frame
// duration that frameBuffer stamps.
const char* const BgrCaps = "video/x-raw,format=BGR,width=5,height=4,framerate=25/1";

// Every byte of the picture differs, row and column included, so that a row out of place, a
// flip or a stride slip shows.
std::vector<uint8_t> pattern(int seed) {
  // Only the 15 picture bytes of each row are set, so the padding byte stays zero. Seed 1, row 2,
  // byte 4 gives 64 + 32 + 4 = 100. Seed 3 reaches at most 192 + 48 + 14 = 254, so the seeds used
  // here fit in a byte. Within a frame, y * 16 + x never repeats because x < 16.
  std::vector<uint8_t> bytes(Stride * Height, 0);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width * 3; ++x) bytes[y * Stride + x] = uint8_t(seed * 64 + y * 16 + x);
  return bytes;
}

// The timestamp is index × 40 ms, so index 3 gives 120 ms, which the held-frame test reads back
// from HeldStamp.
GstBuffer* frameBuffer(const std::vector<uint8_t>& bytes, int index) {
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes.size(), nullptr);
  gst_buffer_fill(buffer, 0, bytes.data(), bytes.size());
  GST_BUFFER_PTS(buffer) = index * 40 * GST_MSECOND;
  GST_BUFFER_DURATION(buffer) = 40 * GST_MSECOND;
  return buffer;
}

// The picture rows of `bytes`, bottom row first when `flipped`.
std::vector<uint8_t> rowsOf(const std::vector<uint8_t>& bytes, bool flipped) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < Height; ++y) {
    // When flipped, output row y takes source row Height - 1 - y, so the first row out is source
    // row 3.
    const int source = flipped ? Height - 1 - y : y;
    // Only Width * 3 bytes of each row are copied, so the padding byte never enters a comparison.
    rows.insert(rows.end(), bytes.begin() + source * Stride,
                bytes.begin() + source * Stride + Width * 3);
  }
  return rows;
}

// Reads through Row(y) so that the Bitmap's own stride, which may differ from 16, does not matter.
std::vector<uint8_t> rowsOf(const Bitmap& picture) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < picture.Height(); ++y)
    rows.insert(rows.end(), picture.Row(y), picture.Row(y) + picture.Width() * 3);
  return rows;
}

// The buffer is copied out and unmapped before use. The resize to Stride * Height pads a short
// output with zeros and cuts a long one, so rowsOf never reads past the vector.
std::vector<uint8_t> rowsOf(GstBuffer* buffer) {
  GstMapInfo map;
  EXPECT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
  std::vector<uint8_t> bytes(map.data, map.data + map.size);
  gst_buffer_unmap(buffer, &map);
  bytes.resize(Stride * Height);
  return rowsOf(bytes, false);
}

// The harness wraps the element owned by the superposer member, and TearDown releases the harness
// while that member still exists.
class SuperposerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness = gst_harness_new_with_element(superposer.Element(), "sink", "src");
    // Setting the source caps makes each pushed buffer arrive as negotiated 5×4 BGR.
    gst_harness_set_src_caps_str(harness, BgrCaps);
  }
  void TearDown() override { gst_harness_teardown(harness); }

  // Pushes one frame and returns the rows of what came out.
  std::vector<uint8_t> pass(const std::vector<uint8_t>& bytes, int index) {
    EXPECT_EQ(gst_harness_push(harness, frameBuffer(bytes, index)), GST_FLOW_OK);
    GstBuffer* out = gst_harness_pull(harness);
    // A missing output gives empty rows, so the comparison in the caller fails instead of
    // crashing.
    if (!out) return {};
    std::vector<uint8_t> rows = rowsOf(out);
    gst_buffer_unref(out);
    return rows;
  }

  Bitmap held() {
    Bitmap picture;
    // Each call fills a fresh Bitmap, giving a snapshot that later frames leave alone.
    superposer.CopyHeldFrame(picture);
    return picture;
  }

  Tpx_Superposer superposer;
  GstHarness* harness = nullptr;
};

TEST(SuperposerCaps, AcceptsBgrOnlyAndRefusesAnotherFormatAtNegotiation) {
  Tpx_Superposer superposer;
  GstPad* sink = gst_element_get_static_pad(superposer.Element(), "sink");
  GstCaps* bgr = gst_caps_from_string(BgrCaps);
  GstCaps* i420 = gst_caps_from_string("video/x-raw,format=I420,width=4,height=4,framerate=25/1");
  GstCaps* rgb = gst_caps_from_string("video/x-raw,format=RGB,width=5,height=4,framerate=25/1");
  EXPECT_TRUE(gst_pad_query_accept_caps(sink, bgr));
  EXPECT_FALSE(gst_pad_query_accept_caps(sink, i420));
  // RGB at the same size is refused too, so byte order alone decides acceptance.
  EXPECT_FALSE(gst_pad_query_accept_caps(sink, rgb));
  gst_caps_unref(bgr);
  gst_caps_unref(i420);
  gst_caps_unref(rgb);
  gst_object_unref(sink);

  // Pushed anyway, the other format never reaches the held frame.
  GstHarness* harness = gst_harness_new_with_element(superposer.Element(), "sink", "src");
  gst_harness_set_src_caps_str(harness, "video/x-raw,format=I420,width=4,height=4,framerate=25/1");
  // 24 bytes is one 4×4 I420 frame: 16 bytes of luma plus two 2×2 chroma planes of 4 bytes each.
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 24, nullptr);
  EXPECT_EQ(gst_harness_push(harness, buffer), GST_FLOW_NOT_NEGOTIATED);
  Bitmap picture;
  superposer.CopyHeldFrame(picture);
  EXPECT_TRUE(picture.IsEmpty());
  gst_harness_teardown(harness);
}

TEST(SuperposerCaps, GrabBeforeAnyFrameIsEmpty) {
  Tpx_Superposer superposer;
  // The destination starts as 8×8, so the check shows the copy empties it instead of leaving it
  // unchanged.
  Bitmap picture(8, 8);  // whatever the destination held before
  superposer.CopyHeldFrame(picture);
  EXPECT_TRUE(picture.IsEmpty());
  EXPECT_FALSE(superposer.HeldStamp().valid);
}

TEST_F(SuperposerTest, PassedFrameIsHeldWholeAndRaisesBothFlags) {
  const auto bytes = pattern(1);
  EXPECT_EQ(pass(bytes, 3), rowsOf(bytes, false));
  EXPECT_TRUE(superposer.Arrivals().RenderFrameArrived);
  EXPECT_TRUE(superposer.Arrivals().SeekFrameArrived);

  const Bitmap picture = held();
  ASSERT_EQ(picture.Width(), Width);
  ASSERT_EQ(picture.Height(), Height);
  EXPECT_EQ(picture.PixelFormat(), Bitmap::Format::BGR24);
  // A 15-byte row rounded up to a multiple of 4 is 16 bytes.
  EXPECT_EQ(picture.Stride() % 4, 0);
  EXPECT_EQ(rowsOf(picture), rowsOf(bytes, false));
  // Frame index 3 at 40 ms per frame is 120 ms.
  EXPECT_EQ(superposer.HeldStamp().streamTimeNs, 3 * 40 * GST_MSECOND);
}

TEST_F(SuperposerTest, GrabbedFrameStaysIntactWhenLaterFramesPass) {
  const auto first = pattern(1);
  pass(first, 0);
  const Bitmap grabbed = held();
  pass(pattern(2), 1);
  pass(pattern(3), 2);
  EXPECT_EQ(rowsOf(grabbed), rowsOf(first, false));
  EXPECT_EQ(rowsOf(held()), rowsOf(pattern(3), false));
}

TEST_F(SuperposerTest, FlipAppliesFromTheNextFrameToBothOutputAndHeldFrame) {
  const auto a = pattern(1), b = pattern(2), c = pattern(3);
  pass(a, 0);
  superposer.SetVerticalFlip(true);
  EXPECT_TRUE(superposer.VerticalFlip());
  // Changing the flip does not touch a frame that is already held; only the next frame pushed is
  // affected.
  EXPECT_EQ(rowsOf(held()), rowsOf(a, false));  // the frame already held is left as it was

  EXPECT_EQ(pass(b, 1), rowsOf(b, true));
  EXPECT_EQ(rowsOf(held()), rowsOf(b, true));

  superposer.SetVerticalFlip(false);
  EXPECT_EQ(pass(c, 2), rowsOf(c, false));
  EXPECT_EQ(rowsOf(held()), rowsOf(c, false));
}

}  // namespace

#else
// Keeps a visible, disabled entry in the test list when the GStreamer check headers are absent.
TEST(SuperposerHarness, DISABLED_NeedsTheGStreamerCheckLibrary) {}
#endif
