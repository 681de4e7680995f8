/*
 * Turns fixed raw-video caps into a ColourRecipe: size, bit depth, chroma subsampling and siting,
 * matrix coefficients and range, and for PQ or HLG a gamut matrix to BT.709 and a peak brightness.
 * Where the caps leave a value out, a default comes from the frame size or the transfer.
 * IsHdrVideo applies the transfer test alone, and ConvertedFormats prints the accepted formats.
 */
#include "media/ColourDescription.h"

#include <gst/video/video.h>

#include <algorithm>
#include <string>

namespace {

// The layouts read directly: planar, semi-planar and packed 4:2:0, 4:2:2, 4:1:1 and 4:4:4 in 8
// bits, and the 10- and 12-bit little-endian ones decoders give for HDR and high-depth video.
constexpr GstVideoFormat ConvertedFormatList[] = {
    GST_VIDEO_FORMAT_I420,      GST_VIDEO_FORMAT_YV12,      GST_VIDEO_FORMAT_NV12,
    GST_VIDEO_FORMAT_NV21,      GST_VIDEO_FORMAT_Y42B,      GST_VIDEO_FORMAT_Y444,
    GST_VIDEO_FORMAT_Y41B,      GST_VIDEO_FORMAT_NV16,      GST_VIDEO_FORMAT_NV61,
    GST_VIDEO_FORMAT_NV24,      GST_VIDEO_FORMAT_YUY2,      GST_VIDEO_FORMAT_UYVY,
    GST_VIDEO_FORMAT_YVYU,      GST_VIDEO_FORMAT_I420_10LE, GST_VIDEO_FORMAT_I422_10LE,
    GST_VIDEO_FORMAT_Y444_10LE, GST_VIDEO_FORMAT_P010_10LE, GST_VIDEO_FORMAT_I420_12LE,
    GST_VIDEO_FORMAT_I422_12LE, GST_VIDEO_FORMAT_Y444_12LE, GST_VIDEO_FORMAT_P012_LE,
};

// A linear search of the list above, which also decides whether RecipeForCaps accepts a format.
bool isConverted(GstVideoFormat format) {
  return std::find(std::begin(ConvertedFormatList), std::end(ConvertedFormatList), format) !=
         std::end(ConvertedFormatList);
}

// The colorimetry the caps state, each part unknown when they leave it out.
GstVideoColorimetry statedColorimetry(const GstStructure* s) {
  GstVideoColorimetry stated{GST_VIDEO_COLOR_RANGE_UNKNOWN, GST_VIDEO_COLOR_MATRIX_UNKNOWN,
                             GST_VIDEO_TRANSFER_UNKNOWN, GST_VIDEO_COLOR_PRIMARIES_UNKNOWN};
  const char* text = gst_structure_get_string(s, "colorimetry");
  GstVideoColorimetry parsed;
  // parsed is copied only when parsing succeeds, so a missing or unreadable string leaves all four
  // parts unknown.
  if (text && gst_video_colorimetry_from_string(&parsed, text)) stated = parsed;
  return stated;
}

Transfer transferOf(GstVideoTransferFunction transfer) {
  if (transfer == GST_VIDEO_TRANSFER_SMPTE2084) return Transfer::Pq;
  if (transfer == GST_VIDEO_TRANSFER_ARIB_STD_B67) return Transfer::Hlg;
  // Every other transfer, unknown included, counts as SDR.
  return Transfer::Sdr;
}

// The brightest light of PQ content: its maximum content light level, else its mastering
// display's peak, else the 1,000 nits most HDR video is graded for.
double pqPeakNits(const GstCaps* caps) {
  constexpr double Usual = 1000, Least = 100, Most = 10000;
  GstVideoContentLightLevel level;
  if (gst_video_content_light_level_from_caps(&level, caps) && level.max_content_light_level > 0)
    return std::clamp(double(level.max_content_light_level), Least, Most);
  GstVideoMasteringDisplayInfo mastering;
  if (gst_video_mastering_display_info_from_caps(&mastering, caps) &&
      mastering.max_display_mastering_luminance > 0)
    return std::clamp(mastering.max_display_mastering_luminance / 10000.0, Least, Most);
  return Usual;
}

Chromaticities chromaticitiesOf(GstVideoColorPrimaries primaries) {
  const GstVideoColorPrimariesInfo* info = gst_video_color_primaries_get_info(primaries);
  // Unknown primaries are taken as BT.2020; this function is called only for HDR.
  if (!info || primaries == GST_VIDEO_COLOR_PRIMARIES_UNKNOWN) return Bt2020Primaries;
  return {info->Rx, info->Ry, info->Gx, info->Gy, info->Bx, info->By, info->Wx, info->Wy};
}

}  // namespace

std::optional<ColourRecipe> RecipeForCaps(const GstCaps* caps) {
  GstVideoInfo info;
  // Returns empty for null, unfixed or unparsable caps, for a format outside the list and for a
  // zero size.
  if (!caps || !gst_caps_is_fixed(caps) || !gst_video_info_from_caps(&info, caps)) return {};
  const GstVideoFormatInfo* format = info.finfo;
  if (!isConverted(GST_VIDEO_INFO_FORMAT(&info))) return {};

  ColourRecipe recipe;
  recipe.width = GST_VIDEO_INFO_WIDTH(&info);
  recipe.height = GST_VIDEO_INFO_HEIGHT(&info);
  if (recipe.width <= 0 || recipe.height <= 0) return {};
  recipe.depth = int(GST_VIDEO_FORMAT_INFO_DEPTH(format, 0));
  // The sub values are log2 shifts: I420 gives 1, so subX = subY = 2; Y42B gives subX 2 and subY
  // 1; Y41B gives subX 4.
  recipe.subX = 1 << GST_VIDEO_FORMAT_INFO_W_SUB(format, 1);
  recipe.subY = 1 << GST_VIDEO_FORMAT_INFO_H_SUB(format, 1);

  const GstStructure* s = gst_caps_get_structure(caps, 0);
  // MPEG siting (chroma on the first luma column, between rows) unless the caps say otherwise.
  if (const char* site = gst_structure_get_string(s, "chroma-site")) {
    const GstVideoChromaSite chroma = gst_video_chroma_site_from_string(site);
    if (chroma != GST_VIDEO_CHROMA_SITE_UNKNOWN) {
      // Cosited means the chroma sits on a luma sample, so it is not centred; "jpeg" siting has
      // neither flag and centres both ways.
      recipe.chromaCentredX = !(chroma & GST_VIDEO_CHROMA_SITE_H_COSITED);
      recipe.chromaCentredY = !(chroma & GST_VIDEO_CHROMA_SITE_V_COSITED);
    }
  }

  const GstVideoColorimetry stated = statedColorimetry(s);
  recipe.transfer = transferOf(stated.transfer);
  const bool hdr = recipe.transfer != Transfer::Sdr;
  const bool hd = recipe.width >= 1280 || recipe.height > 576;
  GstVideoColorMatrix matrix = stated.matrix;
  double kr = 0, kb = 0;
  // When the stated matrix gives no coefficients, a default is chosen: 720x576 picks BT.601,
  // 1280x720 or 1920x1080 picks BT.709, and any PQ or HLG stream picks BT.2020.
  if (!gst_video_color_matrix_get_Kr_Kb(matrix, &kr, &kb))
    matrix = hdr  ? GST_VIDEO_COLOR_MATRIX_BT2020
             : hd ? GST_VIDEO_COLOR_MATRIX_BT709
                  : GST_VIDEO_COLOR_MATRIX_BT601;
  gst_video_color_matrix_get_Kr_Kb(matrix, &recipe.kr, &recipe.kb);
  // An unknown range is treated as limited.
  recipe.fullRange = stated.range == GST_VIDEO_COLOR_RANGE_0_255;

  if (hdr) {
    const Chromaticities source = chromaticitiesOf(stated.primaries);
    recipe.toBt709 = GamutConversion(source, Bt709Primaries);
    recipe.sourceLuminance = RgbToXyz(source)[1];
    // HLG is made for a display of 1,000 nits; PQ says its own peak, or usually does.
    recipe.peakNits = recipe.transfer == Transfer::Pq ? pqPeakNits(caps) : 1000;
  }
  return recipe;
}

bool IsHdrVideo(const GstCaps* caps) {
  if (!caps || gst_caps_get_size(caps) == 0) return false;
  // Unlike RecipeForCaps, this needs neither fixed caps nor a listed format; only the first
  // structure's colorimetry is read.
  return transferOf(statedColorimetry(gst_caps_get_structure(caps, 0)).transfer) != Transfer::Sdr;
}

const char* ConvertedFormats() {
  // Built once, on the first call, and kept for the program's life, so the returned pointer stays
  // valid.
  static const std::string list = [] {
    std::string formats = "{ ";
    for (GstVideoFormat format : ConvertedFormatList) {
      // Only "{ " precedes the first name, so separators start with the second: "{ I420, YV12, ...
      // }".
      if (formats.size() > 2) formats += ", ";
      formats += gst_video_format_to_string(format);
    }
    return formats + " }";
  }();
  return list.c_str();
}
