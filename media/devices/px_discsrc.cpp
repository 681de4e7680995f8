#include "media/devices/px_discsrc.h"

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include <QUrl>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "media/devices/DiscAccess.h"

GST_DEBUG_CATEGORY_STATIC(discsrc_debug);
#define GST_CAT_DEFAULT discsrc_debug

namespace {

// Sectors read at once: about 75 KB, one read per demuxer request of the usual 4 KB to 64 KB.
constexpr uint32_t ChunkSectors = 32;

struct TrackLocation {
  QString disc;
  QString folder;
  QString name;
};

std::optional<TrackLocation> parseLocation(const QString& location) {
  const QUrl url(location, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String(DiscTrackScheme)) return std::nullopt;
  // The disc's path is percent-encoded whole, so that no character of it can end the query.
  const QString query = url.query(QUrl::FullyEncoded);
  if (!query.startsWith(QLatin1String("disc="))) return std::nullopt;
  TrackLocation parsed;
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
  DiscExtent extent;
  std::vector<uint8_t> chunk;
  int64_t chunkFirstSector = -1;
  uint32_t chunkSectors = 0;
};

}  // namespace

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

DiscSrcState& stateOf(gpointer element) { return *reinterpret_cast<PxDiscSrc*>(element)->state; }

GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

uint32_t sectorBytes(const DiscExtent& extent) {
  return extent.form2 ? Form2SectorBytes : DataSectorBytes;
}

gboolean start(GstBaseSrc* src) {
  DiscSrcState& s = stateOf(src);
  QString location;
  {
    std::lock_guard guard(s.lock);
    location = s.location;
  }
  const std::optional<TrackLocation> parsed = parseLocation(location);
  if (!parsed) {
    GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND, ("No disc track given."),
                      ("location %s", location.toUtf8().constData()));
    return FALSE;
  }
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
  s.chunk.assign(size_t(ChunkSectors) * sectorBytes(s.extent), 0);
  s.chunkFirstSector = -1;
  s.chunkSectors = 0;
  GST_DEBUG_OBJECT(src, "track at sector %u, %u sectors, form 2: %d", s.extent.lsn,
                   s.extent.sectors, int(s.extent.form2));
  return TRUE;
}

gboolean stop(GstBaseSrc* src) {
  DiscSrcState& s = stateOf(src);
  s.access.reset();
  s.chunk.clear();
  s.chunkFirstSector = -1;
  return TRUE;
}

gboolean isSeekable(GstBaseSrc*) { return TRUE; }

gboolean getSize(GstBaseSrc* src, guint64* size) {
  DiscSrcState& s = stateOf(src);
  if (!s.access) return FALSE;
  *size = s.extent.bytes();
  return TRUE;
}

// Brings the chunk holding `sector` (relative to the track) into memory.
bool loadChunk(DiscSrcState& s, uint32_t sector) {
  if (s.chunkFirstSector >= 0 && sector >= uint32_t(s.chunkFirstSector) &&
      sector < uint32_t(s.chunkFirstSector) + s.chunkSectors)
    return true;
  const uint32_t first = sector - sector % ChunkSectors;
  const uint32_t count = std::min(ChunkSectors, s.extent.sectors - first);
  if (!s.access->ReadSectors(s.extent.lsn + first, count, s.extent.form2, s.chunk.data())) {
    s.chunkFirstSector = -1;
    return false;
  }
  s.chunkFirstSector = first;
  s.chunkSectors = count;
  return true;
}

GstFlowReturn fill(GstBaseSrc* src, guint64 offset, guint length, GstBuffer* buffer) {
  DiscSrcState& s = stateOf(src);
  const uint64_t total = s.extent.bytes();
  if (offset >= total) return GST_FLOW_EOS;
  const uint64_t wanted = std::min<uint64_t>(length, total - offset);

  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
  const uint32_t bytesPerSector = sectorBytes(s.extent);
  uint64_t done = 0;
  bool readable = true;
  while (done < wanted) {
    const uint64_t at = offset + done;
    const auto sector = uint32_t(at / bytesPerSector);
    if (!loadChunk(s, sector)) {
      readable = false;
      break;
    }
    const uint64_t chunkStart = uint64_t(s.chunkFirstSector) * bytesPerSector;
    const uint64_t chunkEnd = chunkStart + uint64_t(s.chunkSectors) * bytesPerSector;
    const uint64_t take = std::min<uint64_t>(wanted - done, chunkEnd - at);
    std::memcpy(map.data + done, s.chunk.data() + (at - chunkStart), take);
    done += take;
  }
  gst_buffer_unmap(buffer, &map);
  if (!readable) {
    // An encrypted DVD's sectors, a scratched disc, an image cut short: nothing to wait for.
    GST_ELEMENT_ERROR(src, RESOURCE, READ, ("The disc could not be read."),
                      ("sector %" G_GUINT64_FORMAT " of the track does not read",
                       (offset + done) / bytesPerSector));
    return GST_FLOW_ERROR;
  }
  gst_buffer_set_size(buffer, gsize(wanted));
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + wanted;
  return GST_FLOW_OK;
}

// --- URI handler ---------------------------------------------------------------------------------

GstURIType uriType(GType) { return GST_URI_SRC; }

const gchar* const* uriProtocols(GType) {
  static const gchar* protocols[] = {DiscTrackScheme, nullptr};
  return protocols;
}

gchar* uriGet(GstURIHandler* handler) {
  DiscSrcState& s = stateOf(handler);
  std::lock_guard guard(s.lock);
  return s.location.isEmpty() ? nullptr : g_strdup(s.location.toUtf8().constData());
}

gboolean uriSet(GstURIHandler* handler, const gchar* uri, GError** error) {
  const QString location = QString::fromUtf8(uri ? uri : "");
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
  gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

void RegisterDiscSourceElement() {
  gst_element_register(nullptr, "pxdiscsrc", GST_RANK_PRIMARY, px_discsrc_get_type());
}

QString DiscTrackLocation(const QString& disc, const QString& folder, const QString& name) {
  QUrl url;
  url.setScheme(QLatin1String(DiscTrackScheme));
  url.setPath(QLatin1Char('/') + folder + QLatin1Char('/') + name);
  url.setQuery(QStringLiteral("disc=") + QString::fromLatin1(QUrl::toPercentEncoding(disc)),
               QUrl::StrictMode);
  return url.toString(QUrl::FullyEncoded);
}

bool IsDiscTrackLocation(const QString& location) {
  return location.startsWith(QLatin1String(DiscTrackScheme) + QLatin1Char(':')) &&
         parseLocation(location).has_value();
}
