/*
 * Asks the media framework's discoverer about one file and turns its answer into RecordingFacts:
 * the video streams' caps decide DvFrames, and the container tags' date-time gives Created. If no
 * discoverer can be made, or the file cannot be read, it logs and returns empty facts. Each GLib
 * and GStreamer object is held by a smart pointer with its matching release, so every return frees
 * it.
 */
#include "media/RecordingFacts.h"

#include <gst/pbutils/pbutils.h>

#include <QFile>
#include <memory>

#include "media/GstRef.h"
#include "media/MediaLog.h"

namespace {

// Deleters for unique_ptr, each calling the release function its object type needs.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct DateTimeUnref {
  void operator()(GstDateTime* when) const { gst_date_time_unref(when); }
};
struct StreamListFree {
  void operator()(GList* list) const { gst_discoverer_stream_info_list_free(list); }
};

// The tag's moment in UTC; nothing when it names only a day (no time of day to add frames to).
std::optional<QDateTime> momentOf(GstDateTime* when) {
  if (!gst_date_time_has_day(when) || !gst_date_time_has_time(when)) return std::nullopt;
  const QDate date(gst_date_time_get_year(when), gst_date_time_get_month(when),
                   gst_date_time_get_day(when));
  // Seconds and milliseconds are taken only when the tag has seconds; otherwise both are zero, so
  // 14:05 becomes 14:05:00.000.
  const int seconds = gst_date_time_has_second(when) ? gst_date_time_get_second(when) : 0;
  const int ms = gst_date_time_has_second(when) ? gst_date_time_get_microsecond(when) / 1000 : 0;
  const QTime time(gst_date_time_get_hour(when), gst_date_time_get_minute(when), seconds, ms);
  // The offset comes in hours as a float: +5.5 gives 19800 seconds.
  const int offsetSeconds = int(gst_date_time_get_time_zone_offset(when) * 3600.0f);
  const QDateTime moment(date, time, Qt::OffsetFromUTC, offsetSeconds);
  if (!moment.isValid()) return std::nullopt;
  return moment.toUTC();
}

}  // namespace

RecordingFacts ReadRecordingFacts(const QString& path, int timeoutMs) {
  RecordingFacts facts;
  GErrorPtr error;
  std::unique_ptr<GstDiscoverer, GObjectUnref> discoverer(
      gst_discoverer_new(GstClockTime(timeoutMs) * GST_MSECOND, error.out()));
  if (!discoverer) {
    qCWarning(lcMedia) << "no discoverer for the recording time:"
                       << (error.get() ? error.get()->message : "");
    return facts;
  }
  const GCharPtr uri(gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr));
  GErrorPtr discoverError;
  std::unique_ptr<GstDiscovererInfo, GObjectUnref> info(
      gst_discoverer_discover_uri(discoverer.get(), uri.get(), discoverError.out()));
  if (!info) {
    qCInfo(lcMedia) << "no recording time for" << path << ":"
                    << (discoverError.get() ? discoverError.get()->message : "");
    return facts;
  }

  // Every video stream is looked at; any one whose first caps structure is DV sets DvFrames, and
  // the rest leave it as it is.
  std::unique_ptr<GList, StreamListFree> videos(gst_discoverer_info_get_video_streams(info.get()));
  for (GList* item = videos.get(); item; item = item->next) {
    auto caps = GstRef<GstCaps>::adopt(
        gst_discoverer_stream_info_get_caps(static_cast<GstDiscovererStreamInfo*>(item->data)));
    if (caps && gst_caps_get_size(caps.get()) > 0 &&
        gst_structure_has_name(gst_caps_get_structure(caps.get(), 0), "video/x-dv"))
      facts.DvFrames = true;
  }

  if (const GstTagList* tags = gst_discoverer_info_get_tags(info.get())) {
    GstDateTime* raw = nullptr;
    // The tag is unreffed through `when`; Created stays empty when momentOf finds no full moment.
    if (gst_tag_list_get_date_time(tags, GST_TAG_DATE_TIME, &raw) && raw) {
      const std::unique_ptr<GstDateTime, DateTimeUnref> when(raw);
      facts.Created = momentOf(when.get());
    }
  }
  return facts;
}
