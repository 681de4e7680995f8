/*
 * A GstVideoFilter element that turns raw YUV video into BGR by a ColourRecipe taken from the
 * input caps, passing BGR input through untouched. transformCaps strips format and colour fields,
 * so negotiation matches only sizes and features against the other pad's template. setInfo then
 * chooses passthrough or builds ColourRows for the negotiated caps, and transformFrame splits each
 * frame into bands of rows run on BandWorkers. The n-threads property bounds the band count; the
 * state lives in a heap object made in init and deleted in finalize.
 */
#include "media/px_colour.h"

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "media/BandWorkers.h"
#include "media/ColourDescription.h"
#include "media/ColourRows.h"
#include "media/GstRef.h"
#include "media/MediaLog.h"

// GST_DEBUG=pictorel-colour:4 shows the recipe chosen for each stream.
GST_DEBUG_CATEGORY_STATIC(pictorel_colour_debug);
#define GST_CAT_DEFAULT pictorel_colour_debug

namespace {

// 0 means one thread per processor, resolved in transformFrame on every frame.
constexpr guint DefaultThreads = 0;
// GObject property ids start at 1, as 0 is reserved.
enum { PropThreads = 1 };

// The element's own data, beside the GObject (plain C memory).
struct ColourState {
  guint threads = DefaultThreads;
  std::unique_ptr<ColourRows> rows;  // for the negotiated input; empty when passing through
  BandWorkers workers;               // the helpers of the streaming thread
};

}  // namespace

struct PxColour {
  GstVideoFilter parent;
  ColourState* state;
};

struct PxColourClass {
  GstVideoFilterClass parent_class;
};

G_DEFINE_TYPE(PxColour, px_colour, GST_TYPE_VIDEO_FILTER)

namespace {

ColourState& stateOf(gpointer element) { return *reinterpret_cast<PxColour*>(element)->state; }

GstCaps* sinkCaps() {
  // The converted YUV formats and BGR, at any positive size; the BGR structure is what lets BGR
  // input reach passthrough.
  const std::string text = std::string("video/x-raw, format=(string)") + ConvertedFormats() +
                           ", width=(int)[1, max], height=(int)[1, max]; "
                           "video/x-raw, format=(string)BGR, width=(int)[1, max], "
                           "height=(int)[1, max]";
  return gst_caps_from_string(text.c_str());
}

GstCaps* srcCaps() {
  return gst_caps_from_string(
      "video/x-raw, format=(string)BGR, width=(int)[1, max], "
      "height=(int)[1, max]");
}

// The same pictures in the other pad's formats: the colour description stays on this side.
GstCaps* transformCaps(GstBaseTransform* trans, GstPadDirection direction, GstCaps* caps,
                       GstCaps* filter) {
  // Each structure is copied without its format and colour fields, keeping its caps features.
  auto stripped = GstRef<GstCaps>::adopt(gst_caps_new_empty());
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    GstStructure* s = gst_structure_copy(gst_caps_get_structure(caps, i));
    gst_structure_remove_fields(s, "format", "colorimetry", "chroma-site", "mastering-display-info",
                                "content-light-level", nullptr);
    GstCapsFeatures* features = gst_caps_get_features(caps, i);
    gst_caps_append_structure_full(stripped.get(), s,
                                   features ? gst_caps_features_copy(features) : nullptr);
  }
  // Intersecting with the other pad's template puts that side's formats back: from the sink side
  // this gives BGR, from the src side BGR and the converted formats.
  GstPad* other = direction == GST_PAD_SINK ? GST_BASE_TRANSFORM_SRC_PAD(trans)
                                            : GST_BASE_TRANSFORM_SINK_PAD(trans);
  auto templ = GstRef<GstCaps>::adopt(gst_pad_get_pad_template_caps(other));
  GstCaps* result = gst_caps_intersect(stripped.get(), templ.get());
  if (filter) {
    // A filter's order of preference comes first; the unfiltered result is released.
    GstCaps* filtered = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
    gst_caps_unref(result);
    result = filtered;
  }
  return result;
}

gboolean setInfo(GstVideoFilter* filter, GstCaps* incaps, GstVideoInfo* inInfo, GstCaps*,
                 GstVideoInfo*) {
  ColourState& s = stateOf(filter);
  // The previous recipe goes on every renegotiation, so a refused one leaves transformFrame
  // without rows.
  s.rows.reset();
  if (GST_VIDEO_INFO_FORMAT(inInfo) == GST_VIDEO_FORMAT_BGR) {
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(filter), TRUE);
    return TRUE;
  }
  gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(filter), FALSE);
  const std::optional<ColourRecipe> recipe = RecipeForCaps(incaps);
  // Caps with no recipe refuse negotiation.
  if (!recipe) {
    GST_WARNING_OBJECT(filter, "no conversion for %" GST_PTR_FORMAT, incaps);
    return FALSE;
  }
  GST_INFO_OBJECT(filter,
                  "%dx%d, %d bits, chroma %dx%d, Kr %.4f Kb %.4f, %s range, transfer %d, peak "
                  "%.0f nits",
                  recipe->width, recipe->height, recipe->depth, recipe->subX, recipe->subY,
                  recipe->kr, recipe->kb, recipe->fullRange ? "full" : "limited",
                  int(recipe->transfer), recipe->peakNits);
  s.rows = std::make_unique<ColourRows>(*recipe);
  return TRUE;
}

// One component's samples for ColourRows: depth over 8 bits means 2-byte samples, and shift places
// them within the word.
SampleRows sampleRows(const GstVideoFrame* frame, int component) {
  SampleRows rows;
  rows.data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(frame, component));
  rows.stride = GST_VIDEO_FRAME_COMP_STRIDE(frame, component);
  rows.pixelStride = GST_VIDEO_FRAME_COMP_PSTRIDE(frame, component);
  rows.bytes = GST_VIDEO_FRAME_COMP_DEPTH(frame, component) > 8 ? 2 : 1;
  rows.shift = int(GST_VIDEO_FORMAT_INFO_SHIFT(frame->info.finfo, component));
  return rows;
}

GstFlowReturn transformFrame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out) {
  ColourState& s = stateOf(filter);
  // No rows means setInfo built no recipe for the current caps.
  if (!s.rows) return GST_FLOW_NOT_NEGOTIATED;
  YuvFrame frame;
  frame.y = sampleRows(in, GST_VIDEO_COMP_Y);
  frame.u = sampleRows(in, GST_VIDEO_COMP_U);
  frame.v = sampleRows(in, GST_VIDEO_COMP_V);
  frame.fieldChroma = GST_VIDEO_FRAME_IS_INTERLACED(in);
  auto* bgr = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(out, 0));
  const ptrdiff_t stride = GST_VIDEO_FRAME_PLANE_STRIDE(out, 0);
  const int height = GST_VIDEO_FRAME_HEIGHT(out);

  // Bands of whole rows: every row is computed alone, so the split changes nothing in the pixels.
  const guint threads = s.threads ? s.threads : guint(g_get_num_processors());
  // At least one band, at most one per 16 rows plus one. Example: 8 threads and height 1080 give
  // min(8, 68) = 8 bands; height 20 gives min(8, 2) = 2.
  const unsigned bands = std::max(1u, std::min(threads, guint(height / 16 + 1)));
  std::atomic<bool> failed{false};
  s.workers.Run(bands, [&](unsigned band) {
    try {
      // Band b covers rows height*b/bands up to height*(b+1)/bands, computed in 64 bits; for 1080
      // rows in 8 bands, band 1 is rows 135 to 270.
      s.rows->Convert(frame, bgr, stride, int(int64_t(height) * band / bands),
                      int(int64_t(height) * (band + 1) / bands));
    } catch (const std::exception& error) {
      qCWarning(lcMedia) << "colour conversion failed:" << error.what();
      failed = true;
    }
  });
  // Any band's failure fails the frame with an element error.
  if (failed) {
    GST_ELEMENT_ERROR(filter, CORE, FAILED, ("colour conversion failed"), (nullptr));
    return GST_FLOW_ERROR;
  }
  return GST_FLOW_OK;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  if (id == PropThreads)
    stateOf(object).threads = g_value_get_uint(value);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  if (id == PropThreads)
    g_value_set_uint(value, stateOf(object).threads);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void finalize(GObject* object) {
  delete reinterpret_cast<PxColour*>(object)->state;
  // Nulled after delete so the instance holds no dangling state.
  reinterpret_cast<PxColour*>(object)->state = nullptr;
  G_OBJECT_CLASS(px_colour_parent_class)->finalize(object);
}

}  // namespace

static void px_colour_class_init(PxColourClass* klass) {
  auto* objectClass = G_OBJECT_CLASS(klass);
  objectClass->finalize = finalize;
  objectClass->set_property = setProperty;
  objectClass->get_property = getProperty;
  // Accepts 0 to 64, with 0 meaning one thread per processor.
  g_object_class_install_property(
      objectClass, PropThreads,
      g_param_spec_uint("n-threads", "Threads", "Threads converting a frame (0: one per processor)",
                        0, 64, DefaultThreads,
                        GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));

  auto* elementClass = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(elementClass, "Velmoran colour converter",
                                        "Filter/Converter/Video",
                                        "Decoded video to 24-bit BGR by its colour description, "
                                        "HDR tone-mapped to SDR",
                                        "Velmoran");
  auto sink = GstRef<GstCaps>::adopt(sinkCaps());
  auto src = GstRef<GstCaps>::adopt(srcCaps());
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, sink.get()));
  gst_element_class_add_pad_template(
      elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, src.get()));

  auto* transformClass = GST_BASE_TRANSFORM_CLASS(klass);
  transformClass->transform_caps = transformCaps;
  // Equal caps on both pads do not by themselves turn on passthrough; setInfo decides it from the
  // input format.
  transformClass->passthrough_on_same_caps = FALSE;

  auto* filterClass = GST_VIDEO_FILTER_CLASS(klass);
  filterClass->set_info = setInfo;
  filterClass->transform_frame = transformFrame;
}

static void px_colour_init(PxColour* self) { self->state = new ColourState; }

void RegisterColourElement() {
  // call_once lets any number of callers register the debug category and the element type just
  // once.
  static std::once_flag once;
  std::call_once(once, [] {
    GST_DEBUG_CATEGORY_INIT(pictorel_colour_debug, "pictorel-colour", 0,
                            "the colour converter of Pictorel");
    gst_element_register(nullptr, "pxcolour", GST_RANK_NONE, px_colour_get_type());
  });
}
