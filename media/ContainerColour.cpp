/*
 * A buffer probe is never used; only the caps event on each "video*" pad of every qtdemux inside
 * the bin is rewritten. The chain is: deep-element-added picks out qtdemux, its pad-added attaches
 * a downstream event probe, and the probe swaps in caps whose colorimetry range is unknown. Every
 * other field stays as the demuxer wrote it.
 */
#include "media/ContainerColour.h"

#include <gst/video/video.h>

#include "media/GstRef.h"

namespace {

GstPadProbeReturn onDemuxedEvent(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
  GstCaps* caps = nullptr;
  gst_event_parse_caps(event, &caps);
  // Missing or empty caps pass through untouched.
  if (!caps || gst_caps_get_size(caps) == 0) return GST_PAD_PROBE_OK;
  const char* text = gst_structure_get_string(gst_caps_get_structure(caps, 0), "colorimetry");
  GstVideoColorimetry colorimetry;
  // Only the limited range is ever stated wrongly; a full range the demuxer states is true.
  if (!text || !gst_video_colorimetry_from_string(&colorimetry, text) ||
      colorimetry.range != GST_VIDEO_COLOR_RANGE_16_235)
    return GST_PAD_PROBE_OK;
  colorimetry.range = GST_VIDEO_COLOR_RANGE_UNKNOWN;
  gchar* unstated = gst_video_colorimetry_to_string(&colorimetry);
  if (!unstated) return GST_PAD_PROBE_OK;
  auto repaired = GstRef<GstCaps>::adopt(gst_caps_copy(caps));
  gst_structure_set(gst_caps_get_structure(repaired.get(), 0), "colorimetry", G_TYPE_STRING,
                    unstated, nullptr);
  g_free(unstated);
  // The original event is dropped and replaced in the probe info. The new caps event keeps its own
  // reference to the repaired caps, while ours is released with `repaired`.
  gst_event_unref(event);
  GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_caps(repaired.get());
  return GST_PAD_PROBE_OK;
}

void onDemuxerPad(GstElement*, GstPad* pad, gpointer) {
  // Pads such as "audio_0" get no probe.
  if (!g_str_has_prefix(GST_PAD_NAME(pad), "video")) return;
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onDemuxedEvent, nullptr, nullptr);
}

void onElementAdded(GstBin*, GstBin*, GstElement* element, gpointer) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory && g_str_equal(GST_OBJECT_NAME(factory), "qtdemux"))
    g_signal_connect(element, "pad-added", G_CALLBACK(onDemuxerPad), nullptr);
}

}  // namespace

void WatchDemuxedColour(GstBin* bin) {
  g_signal_connect(bin, "deep-element-added", G_CALLBACK(onElementAdded), nullptr);
}
