// What the caps of decoded video say of its colours, and the defaults where they say nothing:
// the recipe the converter follows.
#include <gtest/gtest.h>

#include <string>

#include "media/ColourDescription.h"
#include "media/GstRef.h"
#include "media/GstRuntime.h"

namespace {

// Initialises GStreamer before parsing, then adopts the new reference gst_caps_from_string
// returns.
GstRef<GstCaps> caps(const std::string& text) {
  EnsureGstInitialised();
  return GstRef<GstCaps>::adopt(gst_caps_from_string(text.c_str()));
}

// One caps string and the recipe expected from it: kr, the range, the transfer, and a peak in nits
// that is checked for HDR transfers only.
struct RecipeCase {
  const char* name;
  const char* caps;
  double kr;
  bool fullRange;
  Transfer transfer;
  double peakNits;  // HDR only
};

// Makes gtest print the case's name, not raw bytes, when a check fails.
void PrintTo(const RecipeCase& c, std::ostream* out) { *out << c.name; }

class RecipeTest : public ::testing::TestWithParam<RecipeCase> {};

TEST_P(RecipeTest, CapsGiveMatrixRangeTransferAndPeak) {
  const RecipeCase& c = GetParam();
  const auto recipe = RecipeForCaps(caps(c.caps).get());
  ASSERT_TRUE(recipe.has_value());
  EXPECT_NEAR(recipe->kr, c.kr, 1e-4);
  EXPECT_EQ(recipe->fullRange, c.fullRange);
  EXPECT_EQ(recipe->transfer, c.transfer);
  if (c.transfer != Transfer::Sdr) {
    EXPECT_DOUBLE_EQ(recipe->peakNits, c.peakNits);
  }
  // IsHdrVideo must agree with the recipe: HDR exactly when the transfer is not SDR.
  EXPECT_EQ(IsHdrVideo(caps(c.caps).get()), c.transfer != Transfer::Sdr);
}

// The Kr values of each matrix, compared within 1e-4.
constexpr double Bt601 = 0.299, Bt709 = 0.2126, Bt2020 = 0.2627;

// Untagged caps take their matrix from the picture size: 720x576 gives BT.601, while 1280x544 and
// even 3840x2160 give BT.709, and a colorimetry tag beats the size. Colorimetry strings follow
// GStreamer's range:matrix:transfer:primaries form. For PQ, the content light level's first value
// gives the peak (4000) ahead of the mastering display. The display's maximum, in 0.0001 cd/m²
// units, gives 6000000 x 0.0001 = 600 nits, and with neither the peak is 1000.
INSTANTIATE_TEST_SUITE_P(
    Caps, RecipeTest,
    ::testing::Values(
        RecipeCase{"untagged_sd_is_601", "video/x-raw,format=I420,width=720,height=576", Bt601,
                   false, Transfer::Sdr, 0},
        RecipeCase{"untagged_hd_is_709", "video/x-raw,format=I420,width=1280,height=720", Bt709,
                   false, Transfer::Sdr, 0},
        RecipeCase{"untagged_wide_sd_height_is_709",
                   "video/x-raw,format=I420,width=1280,height=544", Bt709, false, Transfer::Sdr, 0},
        RecipeCase{"untagged_uhd_is_709_not_2020", "video/x-raw,format=I420,width=3840,height=2160",
                   Bt709, false, Transfer::Sdr, 0},
        RecipeCase{"tag_wins_over_size",
                   "video/x-raw,format=I420,width=720,height=576,colorimetry=bt709", Bt709, false,
                   Transfer::Sdr, 0},
        RecipeCase{"jpeg_full_range",
                   "video/x-raw,format=I420,width=1920,height=1080,colorimetry=1:4:0:0", Bt601,
                   true, Transfer::Sdr, 0},
        RecipeCase{"range_only_keeps_size_default",
                   "video/x-raw,format=I420,width=720,height=576,colorimetry=2:0:0:0", Bt601, false,
                   Transfer::Sdr, 0},
        RecipeCase{"bt2020_sdr_is_not_tone_mapped",
                   "video/x-raw,format=I420_10LE,width=1280,height=720,colorimetry=bt2020-10",
                   Bt2020, false, Transfer::Sdr, 0},
        RecipeCase{"pq_peak_from_content_light_level",
                   "video/x-raw,format=I420_10LE,width=1280,height=720,colorimetry=bt2100-pq,"
                   "content-light-level=(string)4000:400,mastering-display-info=(string)34000:"
                   "16000:13250:34500:"
                   "7500:3000:15635:16450:10000000:1",
                   Bt2020, false, Transfer::Pq, 4000},
        RecipeCase{"pq_peak_from_mastering_display",
                   "video/x-raw,format=P010_10LE,width=1280,height=720,colorimetry=bt2100-pq,"
                   "mastering-display-info=34000:16000:13250:34500:7500:3000:15635:16450:"
                   "6000000:1",
                   Bt2020, false, Transfer::Pq, 600},
        RecipeCase{"pq_without_metadata_is_1000_nits",
                   "video/x-raw,format=I420_10LE,width=3840,height=2160,colorimetry=bt2100-pq",
                   Bt2020, false, Transfer::Pq, 1000},
        RecipeCase{"hlg",
                   "video/x-raw,format=I420_10LE,width=1920,height=1080,colorimetry=bt2100-hlg",
                   Bt2020, false, Transfer::Hlg, 1000},
        RecipeCase{"hdr_transfer_alone_is_bt2020",
                   "video/x-raw,format=I420_10LE,width=1920,height=1080,colorimetry=2:0:14:0",
                   Bt2020, false, Transfer::Pq, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

struct SitingCase {
  const char* site;
  bool centredX, centredY;
};

void PrintTo(const SitingCase& c, std::ostream* out) { *out << c.site; }

class SitingTest : public ::testing::TestWithParam<SitingCase> {};

TEST_P(SitingTest, ChromaSiteFromCapsAndMpegWhenUnsaid) {
  const SitingCase& c = GetParam();
  std::string text = "video/x-raw,format=I420,width=720,height=576";
  // An empty site adds no chroma-site field, which tests the default when the caps say nothing.
  if (*c.site) text += std::string(",chroma-site=") + c.site;
  const auto recipe = RecipeForCaps(caps(text).get());
  ASSERT_TRUE(recipe.has_value());
  EXPECT_EQ(recipe->chromaCentredX, c.centredX);
  EXPECT_EQ(recipe->chromaCentredY, c.centredY);
}

// Unsaid and mpeg2 share one siting, centred vertically only; jpeg is centred both ways and dv
// neither. The empty site is named "unsaid", since a test name cannot be empty.
INSTANTIATE_TEST_SUITE_P(
    Sites, SitingTest,
    ::testing::Values(SitingCase{"", false, true}, SitingCase{"mpeg2", false, true},
                      SitingCase{"jpeg", true, true}, SitingCase{"dv", false, false}),
    [](const auto& info) { return std::string(*info.param.site ? info.param.site : "unsaid"); });

// subX and subY are the chroma subsampling factors. YUY2 halves chroma horizontally only, Y41B
// quarters it horizontally, and P010 halves it vertically at 10 bits.
TEST(RecipeTest, SubsamplingAndDepthFollowTheLayout) {
  const auto yuy2 = RecipeForCaps(caps("video/x-raw,format=YUY2,width=720,height=576").get());
  ASSERT_TRUE(yuy2.has_value());
  EXPECT_EQ(yuy2->subX, 2);
  EXPECT_EQ(yuy2->subY, 1);
  const auto dv = RecipeForCaps(caps("video/x-raw,format=Y41B,width=720,height=480").get());
  ASSERT_TRUE(dv.has_value());
  EXPECT_EQ(dv->subX, 4);
  const auto p010 = RecipeForCaps(caps("video/x-raw,format=P010_10LE,width=64,height=64").get());
  ASSERT_TRUE(p010.has_value());
  EXPECT_EQ(p010->depth, 10);
  EXPECT_EQ(p010->subY, 2);
}

// Packed RGB, grey, v210 and AYUV layouts get no recipe, and neither do caps without a size or
// null caps.
TEST(RecipeTest, LayoutsLeftToTheGenericConverterHaveNoRecipe) {
  for (const char* format : {"RGB", "BGRx", "GRAY8", "v210", "AYUV"}) {
    const std::string text = std::string("video/x-raw,width=64,height=64,format=") + format;
    EXPECT_FALSE(RecipeForCaps(caps(text).get()).has_value()) << format;
  }
  EXPECT_FALSE(RecipeForCaps(caps("video/x-raw,format=I420").get()).has_value()) << "no size";
  EXPECT_FALSE(RecipeForCaps(nullptr).has_value());
}

}  // namespace
