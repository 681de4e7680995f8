/*
 * Converts between GStreamer caps and CaptureFormat values in both directions. FormatsOfCaps goes
 * through each caps structure and maps its media type to pixel format names. It emits one format
 * per pixel format and fixed frame rate, at the structure's single width and height. CapsOfFormat
 * builds caps with one structure back from a format. The shared MJPG and DV names let a listed
 * format turn back into caps of the same media type.
 */
#include "media/devices/CaptureCaps.h"

namespace {

const QString Mjpeg = QStringLiteral("MJPG");
const QString Dv = QStringLiteral("DV");

// The values of a field that is one value or a list of them; nothing for ranges.
QList<const GValue*> valuesOf(const GstStructure* structure, const char* field) {
  QList<const GValue*> values;
  const GValue* value = gst_structure_get_value(structure, field);
  if (!value) return values;
  // A list is expanded element by element. Any other value, a range included, comes back as one
  // value, and the caller's type checks then drop it.
  if (GST_VALUE_HOLDS_LIST(value)) {
    for (guint i = 0; i < gst_value_list_get_size(value); ++i)
      values << gst_value_list_get_value(value, i);
  } else {
    values << value;
  }
  return values;
}

}  // namespace

QList<CaptureFormat> FormatsOfCaps(const GstCaps* caps) {
  QList<CaptureFormat> formats;
  if (!caps) return formats;
  for (guint s = 0; s < gst_caps_get_size(caps); ++s) {
    const GstStructure* structure = gst_caps_get_structure(caps, s);
    const char* media = gst_structure_get_name(structure);
    QStringList pixelFormats;
    if (g_str_equal(media, "video/x-raw")) {
      for (const GValue* value : valuesOf(structure, "format"))
        if (G_VALUE_HOLDS_STRING(value))
          pixelFormats << QString::fromUtf8(g_value_get_string(value));
    } else if (g_str_equal(media, "image/jpeg")) {
      pixelFormats << Mjpeg;
    } else if (g_str_equal(media, "video/x-dv")) {
      pixelFormats << Dv;
    }
    int width = 0, height = 0;
    // gst_structure_get_int fails when width or height is a range or a list, so such a structure
    // is skipped whole, as is any media type not mapped above.
    if (pixelFormats.isEmpty() || !gst_structure_get_int(structure, "width", &width) ||
        !gst_structure_get_int(structure, "height", &height))
      continue;
    // For example, formats {YUY2, NV12} with rates {30/1, 15/1} at 640x480 give four entries.
    for (const QString& pixelFormat : pixelFormats)
      for (const GValue* rate : valuesOf(structure, "framerate")) {
        if (!GST_VALUE_HOLDS_FRACTION(rate)) continue;
        const CaptureFormat format{pixelFormat, width, height,
                                   gst_value_get_fraction_numerator(rate),
                                   gst_value_get_fraction_denominator(rate)};
        // A zero rate such as 0/1 is dropped. A format that several structures repeat is kept
        // once, in the order first seen.
        if (format.rateNumerator > 0 && format.rateDenominator > 0 && !formats.contains(format))
          formats << format;
      }
  }
  return formats;
}

GstRef<GstCaps> CapsOfFormat(const CaptureFormat& format) {
  GstStructure* structure = nullptr;
  if (format.pixelFormat == Mjpeg)
    structure = gst_structure_new_empty("image/jpeg");
  else if (format.pixelFormat == Dv)
    structure = gst_structure_new("video/x-dv", "systemstream", G_TYPE_BOOLEAN, TRUE, nullptr);
  else
    structure = gst_structure_new("video/x-raw", "format", G_TYPE_STRING,
                                  format.pixelFormat.toUtf8().constData(), nullptr);
  // A single fraction, width and height leave the caps fixed to exactly this format.
  gst_structure_set(structure, "width", G_TYPE_INT, format.width, "height", G_TYPE_INT,
                    format.height, "framerate", GST_TYPE_FRACTION, format.rateNumerator,
                    format.rateDenominator, nullptr);
  GstCaps* caps = gst_caps_new_empty();
  gst_caps_append_structure(caps, structure);  // takes the structure
  return GstRef<GstCaps>::adopt(caps);
}
