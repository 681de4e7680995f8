#include "media/FrameConverter.h"

#include "media/MediaLog.h"

GstRef<GstElement> MakeFrameConverter(const char* name, unsigned threads) {
  auto bin = GstRef<GstElement>::adoptFloating(gst_bin_new(name));
  auto convert =
      GstRef<GstElement>::adoptFloating(gst_element_factory_make("videoconvert", nullptr));
  auto format = GstRef<GstElement>::adoptFloating(gst_element_factory_make("capsfilter", nullptr));
  if (!bin || !convert || !format) {
    qCWarning(lcMedia) << "no colour converter (videoconvert)";
    return {};
  }
  g_object_set(convert.get(), "n-threads", threads, nullptr);
  auto caps = GstRef<GstCaps>::adopt(gst_caps_from_string("video/x-raw,format=BGR"));
  g_object_set(format.get(), "caps", caps.get(), nullptr);
  // The bin takes references of its own.
  gst_bin_add_many(GST_BIN(bin.get()), convert.get(), format.get(), nullptr);
  if (!gst_element_link(convert.get(), format.get())) {
    qCWarning(lcMedia) << "cannot link the colour converter to its format";
    return {};
  }
  auto input = GstRef<GstPad>::adopt(gst_element_get_static_pad(convert.get(), "sink"));
  auto output = GstRef<GstPad>::adopt(gst_element_get_static_pad(format.get(), "src"));
  gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input.get()));
  gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", output.get()));
  return bin;
}
