// The shared converter from decoded video to the held 24-bit frames, in pipelines of its own:
// its pixels depend on the frame and its caps alone (never on the threads converting it), BGR
// passes untouched, layouts it does not read itself still arrive, and MP4 video keeps its full
// range on the way to the decoder.
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <string>
#include <vector>

#include "media/ContainerColour.h"
#include "media/FrameConverter.h"
#include "media/GstRef.h"
#include "media/GstRuntime.h"
#include "tests/media/PlaybackHelpers.h"

namespace {

constexpr GstClockTime PrerollTimeout = 10 * GST_SECOND;

// The picture rows a sample holds, without their padding.
std::vector<uint8_t> rowsOf(GstSample* sample) {
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) return {};
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) return {};
  std::vector<uint8_t> rows;
  const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const int rowBytes = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, 0) * GST_VIDEO_FRAME_WIDTH(&frame);
  for (int y = 0; y < GST_VIDEO_FRAME_HEIGHT(&frame); ++y) {
    const uint8_t* row = data + y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    rows.insert(rows.end(), row, row + rowBytes);
  }
  gst_video_frame_unmap(&frame);
  return rows;
}

struct Converted {
  std::string format;  // of what came out
  int width = 0, height = 0;
  std::vector<uint8_t> rows;
};

// The first frame of `source` (a pipeline description ending in caps) through the converter
// run by `threads` threads; without a converter when `threads` is negative. A source with an
// appsrc named "frames" is given `frame` as its one buffer.
Converted convert(const std::string& source, int threads, const std::vector<uint8_t>& frame = {}) {
  EnsureGstInitialised();
  auto pipeline = GstRef<GstElement>::adoptFloating(gst_pipeline_new(nullptr));
  GError* error = nullptr;
  GstElement* input = gst_parse_bin_from_description(source.c_str(), TRUE, &error);
  if (error) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {};
  }
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  gst_bin_add_many(GST_BIN(pipeline.get()), input, sink, nullptr);
  if (threads >= 0) {
    const GstRef<GstElement> converter = MakeFrameConverter("color", unsigned(threads));
    gst_bin_add(GST_BIN(pipeline.get()), converter.get());
    EXPECT_TRUE(gst_element_link_many(input, converter.get(), sink, nullptr));
  } else {
    EXPECT_TRUE(gst_element_link(input, sink));
  }
  gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  if (auto frames = GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(input), "frames"))) {
    GstBuffer* buffer = gst_buffer_new_memdup(frame.data(), frame.size());
    GST_BUFFER_PTS(buffer) = 0;
    gst_app_src_push_buffer(GST_APP_SRC(frames.get()), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(frames.get()));
  }
  Converted out;
  if (GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), PrerollTimeout)) {
    const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    out.format = gst_structure_get_string(s, "format");
    gst_structure_get_int(s, "width", &out.width);
    gst_structure_get_int(s, "height", &out.height);
    out.rows = rowsOf(sample);
    gst_sample_unref(sample);
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  return out;
}

std::string testPattern(const std::string& caps) {
  // Every colour across the picture: chroma changes along every row and column.
  return "videotestsrc num-buffers=1 pattern=colors ! " + caps + " ! identity";
}

struct LayoutCase {
  const char* name;
  const char* caps;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class ThreadCountTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ThreadCountTest, FrameComesOutTheSameWhateverTheThreadCount) {
  const std::string source = testPattern(GetParam().caps);
  const Converted alone = convert(source, 1);
  ASSERT_EQ(alone.format, "BGR");
  ASSERT_FALSE(alone.rows.empty());
  for (int threads : {0, 2, 3, 7}) {
    const Converted shared = convert(source, threads);
    EXPECT_TRUE(shared.rows == alone.rows) << threads << " threads";
  }
}

// Odd sizes, so that the last chroma column and row and the band edges fall anywhere.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ThreadCountTest,
    ::testing::Values(
        LayoutCase{"I420_sd", "video/x-raw,format=I420,width=333,height=201"},
        LayoutCase{"NV12_full_range",
                   "video/x-raw,format=NV12,width=320,height=240,colorimetry=1:4:0:0"},
        LayoutCase{"YUY2_interlaced",
                   "video/x-raw,format=YUY2,width=720,height=576,interlace-mode=interleaved"},
        LayoutCase{"I420_interlaced_dv",
                   "video/x-raw,format=I420,width=720,height=576,interlace-mode=interleaved,"
                   "chroma-site=dv"},
        LayoutCase{"Y41B", "video/x-raw,format=Y41B,width=720,height=480"},
        LayoutCase{"I420_10LE_pq",
                   "video/x-raw,format=I420_10LE,width=333,height=201,colorimetry=bt2100-pq"},
        LayoutCase{"P010_hlg",
                   "video/x-raw,format=P010_10LE,width=640,height=362,colorimetry=bt2100-hlg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameConverterTest, BgrPassesThroughUntouched) {
  const std::string source = testPattern("video/x-raw,format=BGR,width=333,height=201");
  const Converted converted = convert(source, 0);
  const Converted original = convert(source, -1);
  ASSERT_FALSE(original.rows.empty());
  EXPECT_TRUE(converted.rows == original.rows);
}

class OtherLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(OtherLayoutTest, LayoutTheColourConverterDoesNotReadStillArrivesAsBgr) {
  const Converted converted = convert(testPattern(GetParam().caps), 0);
  EXPECT_EQ(converted.format, "BGR");
  EXPECT_EQ(converted.width, 160);
  EXPECT_EQ(converted.height, 120);
  EXPECT_EQ(converted.rows.size(), size_t(160 * 120 * 3));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, OtherLayoutTest,
    ::testing::Values(LayoutCase{"RGBx", "video/x-raw,format=RGBx,width=160,height=120"},
                      LayoutCase{"GRAY8", "video/x-raw,format=GRAY8,width=160,height=120"},
                      LayoutCase{"AYUV", "video/x-raw,format=AYUV,width=160,height=120"},
                      LayoutCase{"v210", "video/x-raw,format=v210,width=160,height=120"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameConverterTest, RgbIsOnlyReorderedToBgr) {
  const Converted rgb = convert(testPattern("video/x-raw,format=RGB,width=160,height=120"), -1);
  const Converted bgr = convert(testPattern("video/x-raw,format=RGB,width=160,height=120"), 0);
  ASSERT_EQ(rgb.rows.size(), bgr.rows.size());
  ASSERT_FALSE(rgb.rows.empty());
  bool reordered = true;
  for (size_t i = 0; i + 2 < rgb.rows.size(); i += 3)
    reordered = reordered && rgb.rows[i] == bgr.rows[i + 2] && rgb.rows[i + 1] == bgr.rows[i + 1] &&
                rgb.rows[i + 2] == bgr.rows[i];
  EXPECT_TRUE(reordered);
}

// Interlaced 4:2:0 video carries each field's chroma in alternate chroma rows: a frame whose top
// field is red and bottom field blue keeps every line's colour, none turns purple.
TEST(FrameConverterTest, InterlacedChromaStaysWithinItsField) {
  constexpr int Width = 16, Height = 16;
  constexpr int ChromaWidth = Width / 2, ChromaHeight = Height / 2;
  std::vector<uint8_t> frame(Width * Height, 128);
  for (uint8_t red : {100, 200})  // Cb, then Cr: high in the top field's rows for Cr
    for (int k = 0; k < ChromaHeight; ++k)
      frame.insert(frame.end(), ChromaWidth, uint8_t(k % 2 == 0 ? red : 300 - red));
  const Converted converted = convert(
      "appsrc name=frames format=time caps=\"video/x-raw,format=I420,width=16,height=16,"
      "framerate=25/1,interlace-mode=interleaved\" ! identity",
      0, frame);
  ASSERT_EQ(converted.rows.size(), size_t(Width * Height * 3));
  for (int y = 0; y < Height; ++y) {
    const uint8_t* pixel = &converted.rows[size_t(y * Width + Width / 2) * 3];
    const int blue = pixel[0], red = pixel[2];
    if (y % 2 == 0)
      EXPECT_GT(red, blue + 100) << "top field line " << y;
    else
      EXPECT_GT(blue, red + 100) << "bottom field line " << y;
  }
}

// The MP4 demuxer of GStreamer 1.22 declares full-range video limited; watched, the decoder
// takes the range from the stream.
TEST(ContainerColourTest, FullRangeMp4ReachesTheDecoderAsFullRange) {
  EnsureGstInitialised();
  const QString clip = playback::media("colour/hd709pc.mp4");
  const std::string description =
      "filesrc location=\"" + clip.toStdString() + "\" ! decodebin ! appsink name=sink";
  GError* error = nullptr;
  auto pipeline = GstRef<GstElement>::adoptFloating(gst_parse_launch(description.c_str(), &error));
  ASSERT_TRUE(pipeline) << (error ? error->message : "");
  WatchDemuxedColour(GST_BIN(pipeline.get()));
  auto sink = GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
  gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink.get()), PrerollTimeout);
  ASSERT_NE(sample, nullptr);
  GstVideoInfo info;
  ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
  EXPECT_EQ(info.colorimetry.range, GST_VIDEO_COLOR_RANGE_0_255);
  EXPECT_EQ(info.colorimetry.matrix, GST_VIDEO_COLOR_MATRIX_BT709);
  gst_sample_unref(sample);
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
}

struct HdrCase {
  const char* clip;
  bool hdr;
};

void PrintTo(const HdrCase& c, std::ostream* out) { *out << c.clip; }

class GraphHdrTest : public ::testing::TestWithParam<HdrCase> {};

TEST_P(GraphHdrTest, GraphModuleTellsWhetherTheLoadedVideoIsHdr) {
  Tdm dm;
  EXPECT_FALSE(dm.HighDynamicRange()) << "nothing loaded";
  ASSERT_EQ(playback::load(dm, playback::media(GetParam().clip)), RenderOk);
  EXPECT_EQ(dm.HighDynamicRange(), GetParam().hdr);
  dm.fg().Clear();
}

INSTANTIATE_TEST_SUITE_P(Clips, GraphHdrTest,
                         ::testing::Values(HdrCase{"colour/pq.mp4", true},
                                           HdrCase{"colour/hlg.mp4", true},
                                           HdrCase{"colour/hd2020sdr10.mp4", false},
                                           HdrCase{"colour/hd709tv.mp4", false}),
                         [](const auto& info) {
                           std::string name = info.param.clip + 7;  // after "colour/"
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
