/*
 * A GstBaseSrc element that serves one file of a video disc as a seekable byte stream. A location
 * of the disc track scheme is accepted by uriSet only when it parses, and start reads it under the
 * lock, opens the disc, finds the file's extent and builds a TrackReader. For a VOB name on data
 * sectors a DVD title set reads the track's range; otherwise sectors come straight from the disc,
 * in data or Form 2 size. getSize and fill go through that reader until stop drops reader, title
 * set and access in that order.
 */
#include "media/devices/px_discsrc.h"

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include <QUrl>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "core/devices/TrackReader.h"
#include "media/devices/DiscAccess.h"
#include "media/devices/DvdTitleSet.h"

GST_DEBUG_CATEGORY_STATIC(discsrc_debug);
#define GST_CAT_DEFAULT discsrc_debug

namespace {

struct TrackLocation {
  QString disc;
  QString folder;
  QString name;
};

// Needs the scheme, a query beginning with disc=, a path with a slash and a non-empty last part.
// Example: path /VIDEO_TS/VTS_01_1.VOB gives folder VIDEO_TS and name VTS_01_1.VOB.
std::optional<TrackLocation> parseLocation(const QString& location) {
  const QUrl url(location, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String(DiscTrackScheme)) return std::nullopt;
  // The disc's path is percent-encoded whole, so that no character of it can end the query.
  const QString query = url.query(QUrl::FullyEncoded);
  if (!query.startsWith(QLatin1String("disc="))) return std::nullopt;
  TrackLocation parsed;
  // Everything after disc= is decoded as the disc path; the query is read fully encoded so the
  // characters DiscTrackLocation encoded come back as they were.
  parsed.disc = QUrl::fromPercentEncoding(query.mid(5).toLatin1());
  const QString path = url.path(QUrl::FullyDecoded);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (parsed.disc.isEmpty() || slash < 0) return std::nullopt;
  parsed.folder = path.mid(1, slash - 1);
  parsed.name = path.mid(slash + 1);
  if (parsed.name.isEmpty()) return std::nullopt;
  return parsed;
}

// The element's own data, apart from the GObject instance.
struct DiscSrcState {
  std::mutex lock;  // the location may be set from any thread
  QString location;
  // Open between start and stop, used by the streaming thread only.
  std::unique_ptr<DiscAccess> access;
  // The file's place on the disc from FindFile, kept for its form and sector count.
  DiscExtent extent;
  std::optional<DvdTitleSet> titleSet;  // DVD tracks: their title set, read as one
  // Its read callback points into access or titleSet, so it must go before both, as stop resets it
  // first.
  std::unique_ptr<TrackReader> reader;
};

}  // namespace

// The instance layout GObject needs: the base source first, then the C++ state, allocated in init
// and deleted in finalize.
struct PxDiscSrc {
  GstBaseSrc parent;
  DiscSrcState* state;
};

struct PxDiscSrcClass {
  GstBaseSrcClass parent_class;
};

static void px_discsrc_uri_handler_init(gpointer iface, gpointer data);

G_DEFINE_TYPE_WITH_CODE(PxDiscSrc, px_discsrc, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, px_discsrc_uri_handler_init))

namespace {

// Works for the element, its base source or its URI handler, as all are the same instance pointer.
DiscSrcState& stateOf(gpointer element) { return *reinterpret_cast<PxDiscSrc*>(element)->state; }

GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

// Bytes each sector of this file gives: Form 2 user data for a Form 2 extent, a data sector
// otherwise.
uint32_t sectorBytes(const DiscExtent& extent) {
  return extent.form2 ? Form2SectorBytes : DataSectorBytes;
}

gboolean start(GstBaseSrc* src) {
  DiscSrcState& s = stateOf(src);
  QString location;
  {
    std::lock_guard guard(s.lock);
    // Copied under the lock and parsed outside it.
    location = s.location;
  }
  const std::optional<TrackLocation> parsed = parseLocation(location);
  if (!parsed) {
    GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND, ("No disc track given."),
                      ("location %s", location.toUtf8().constData()));
    return FALSE;
  }
  // If the disc does not open or the file is not found, access is dropped and start fails with a
  // not-found error.
  s.access = DiscAccess::Open(parsed->disc);
  const std::optional<DiscExtent> extent =
      s.access ? s.access->FindFile(parsed->folder, parsed->name) : std::nullopt;
  if (!extent) {
    s.access.reset();
    GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND, ("Could not read the disc track."),
                      ("%s", location.toUtf8().constData()));
    return FALSE;
  }
  s.extent = *extent;
  DiscAccess* access = s.access.get();
  const bool form2 = s.extent.form2;
  const std::optional<DvdTitleSet::VobName> vob = DvdTitleSet::ParseVobName(parsed->name);
  // A title set is tried only for a VOB name on data sectors; when Open gives none, the file's own
  // extent is read instead.
  if (vob && !form2) s.titleSet = DvdTitleSet::Open(*access, parsed->folder, vob->titleSet);
  if (s.titleSet) {
    const DvdTitleSet::Range range = s.titleSet->TrackRange(vob->file);
    // The callback keeps this pointer into titleSet, valid until stop, which resets the reader
    // first.
    const DvdTitleSet* set = &*s.titleSet;
    s.reader =
        std::make_unique<TrackReader>(range.first, range.sectors, DataSectorBytes,
                                      [set](uint32_t sector, uint32_t count, uint8_t* destination) {
                                        return set->Read(sector, count, destination);
                                      });
  } else {
    s.reader = std::make_unique<TrackReader>(
        s.extent.lsn, s.extent.sectors, sectorBytes(s.extent),
        [access, form2](uint32_t lsn, uint32_t count, uint8_t* destination) {
          return access->ReadSectors(lsn, count, form2, destination);
        });
  }
  GST_DEBUG_OBJECT(src, "track at sector %u, %u sectors, form 2: %d", s.extent.lsn,
                   s.extent.sectors, int(s.extent.form2));
  return TRUE;
}

gboolean stop(GstBaseSrc* src) {
  DiscSrcState& s = stateOf(src);
  s.reader.reset();
  s.titleSet.reset();
  s.access.reset();
  return TRUE;
}

gboolean isSeekable(GstBaseSrc*) { return TRUE; }

gboolean getSize(GstBaseSrc* src, guint64* size) {
  DiscSrcState& s = stateOf(src);
  // Size is known only between start and stop.
  if (!s.reader) return FALSE;
  *size = s.reader->Size();
  return TRUE;
}

GstFlowReturn fill(GstBaseSrc* src, guint64 offset, guint length, GstBuffer* buffer) {
  DiscSrcState& s = stateOf(src);
  if (!s.reader) return GST_FLOW_ERROR;
  // A read at or past the end of the track is end of stream.
  if (offset >= s.reader->Size()) return GST_FLOW_EOS;

  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
  // Reads at most what the mapped buffer holds; near the end read.bytes may be less, and the
  // buffer is cut to it below.
  const TrackReader::Result read =
      s.reader->Read(offset, std::min<uint64_t>(length, map.size), map.data);
  gst_buffer_unmap(buffer, &map);
  if (!read.readable) {
    // An encrypted DVD's sectors, a scratched disc, an image cut short: nothing to wait for.
    GST_ELEMENT_ERROR(src, RESOURCE, READ, ("The disc could not be read."),
                      ("sector %u of the track does not read", read.failedSector));
    return GST_FLOW_ERROR;
  }
  gst_buffer_set_size(buffer, gsize(read.bytes));
  // Byte offsets within the track, matching the byte format set in init.
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + read.bytes;
  return GST_FLOW_OK;
}

// --- URI handler ---------------------------------------------------------------------------------

GstURIType uriType(GType) { return GST_URI_SRC; }

const gchar* const* uriProtocols(GType) {
  // Static, so the returned array stays valid after the call.
  static const gchar* protocols[] = {DiscTrackScheme, nullptr};
  return protocols;
}

gchar* uriGet(GstURIHandler* handler) {
  DiscSrcState& s = stateOf(handler);
  std::lock_guard guard(s.lock);
  // A new copy for the caller to free, or null when no location was set.
  return s.location.isEmpty() ? nullptr : g_strdup(s.location.toUtf8().constData());
}

gboolean uriSet(GstURIHandler* handler, const gchar* uri, GError** error) {
  const QString location = QString::fromUtf8(uri ? uri : "");
  // Only a location that parses is stored, and this is its only writer, so start's no-track error
  // means none was set.
  if (!parseLocation(location)) {
    g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "Not a disc track: %s", uri);
    return FALSE;
  }
  DiscSrcState& s = stateOf(handler);
  std::lock_guard guard(s.lock);
  s.location = location;
  return TRUE;
}

}  // namespace

static void px_discsrc_uri_handler_init(gpointer iface, gpointer) {
  auto* handler = static_cast<GstURIHandlerInterface*>(iface);
  handler->get_type = uriType;
  handler->get_protocols = uriProtocols;
  handler->get_uri = uriGet;
  handler->set_uri = uriSet;
}

static void px_discsrc_finalize(GObject* object) {
  // Deletes the state made in init before chaining to the parent's finalize.
  delete reinterpret_cast<PxDiscSrc*>(object)->state;
  G_OBJECT_CLASS(px_discsrc_parent_class)->finalize(object);
}

static void px_discsrc_class_init(PxDiscSrcClass* klass) {
  GST_DEBUG_CATEGORY_INIT(discsrc_debug, "pictorel-discsrc", 0, "Pictorel disc track source");
  G_OBJECT_CLASS(klass)->finalize = px_discsrc_finalize;
  auto* elementClass = GST_ELEMENT_CLASS(klass);
  gst_element_class_set_static_metadata(elementClass, "Pictorel disc track", "Source/File",
                                        "Reads one file of a video disc through libcdio",
                                        "Pictorel");
  gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
  auto* baseClass = GST_BASE_SRC_CLASS(klass);
  baseClass->start = start;
  baseClass->stop = stop;
  baseClass->is_seekable = isSeekable;
  baseClass->get_size = getSize;
  baseClass->fill = fill;
}

static void px_discsrc_init(PxDiscSrc* self) {
  self->state = new DiscSrcState;
  // Byte format: the base source hands byte offsets and sizes to fill and getSize.
  gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

void RegisterDiscSourceElement() {
  // Primary rank, so autoplugging picks this element for its scheme.
  gst_element_register(nullptr, "pxdiscsrc", GST_RANK_PRIMARY, px_discsrc_get_type());
}

QString DiscTrackLocation(const QString& disc, const QString& folder, const QString& name) {
  QUrl url;
  url.setScheme(QLatin1String(DiscTrackScheme));
  // The path is /folder/name; the disc path goes into the query percent-encoded whole, which
  // parseLocation decodes.
  url.setPath(QLatin1Char('/') + folder + QLatin1Char('/') + name);
  url.setQuery(QStringLiteral("disc=") + QString::fromLatin1(QUrl::toPercentEncoding(disc)),
               QUrl::StrictMode);
  return url.toString(QUrl::FullyEncoded);
}

bool IsDiscTrackLocation(const QString& location) {
  // The scheme prefix is checked first, refusing other locations before the full parse.
  return location.startsWith(QLatin1String(DiscTrackScheme) + QLatin1Char(':')) &&
         parseLocation(location).has_value();
}
