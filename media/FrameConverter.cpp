#include "media/FrameConverter.h"

#include "media/MediaLog.h"
#include "media/px_colour.h"

GstRef<GstElement> MakeFrameConverter(const char* name, unsigned threads) {
  RegisterColourElement();
  auto bin = GstRef<GstElement>::adoptFloating(gst_bin_new(name));
  // Layouts the colour converter does not read (RGB, grey, exotic packings) are brought to one
  // it reads; the usual decoded layouts pass through this first converter untouched.
  auto layout =
      GstRef<GstElement>::adoptFloating(gst_element_factory_make("videoconvert", nullptr));
  auto colour = GstRef<GstElement>::adoptFloating(gst_element_factory_make("pxcolour", nullptr));
  if (!bin || !layout || !colour) {
    qCWarning(lcMedia) << "no colour converter (videoconvert, pxcolour)";
    return {};
  }
  g_object_set(layout.get(), "n-threads", threads, nullptr);
  g_object_set(colour.get(), "n-threads", threads, nullptr);
  // The bin takes references of its own.
  gst_bin_add_many(GST_BIN(bin.get()), layout.get(), colour.get(), nullptr);
  if (!gst_element_link(layout.get(), colour.get())) {
    qCWarning(lcMedia) << "cannot link the layout converter to the colour converter";
    return {};
  }
  auto input = GstRef<GstPad>::adopt(gst_element_get_static_pad(layout.get(), "sink"));
  auto output = GstRef<GstPad>::adopt(gst_element_get_static_pad(colour.get(), "src"));
  gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", input.get()));
  gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", output.get()));
  return bin;
}
