#include "media/devices/DiscAccess.h"
#include "media/MediaLog.h"

#include <cdio/bytesex.h>
#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/xa.h>

#include <QFile>
#include <cstdlib>
#include <cstring>

namespace {

// The on-disc name without its version suffix (";1").
QString plainName(const char* raw) {
  QString name = QString::fromLatin1(raw);
  const qsizetype semicolon = name.indexOf(QLatin1Char(';'));
  if (semicolon >= 0) name.truncate(semicolon);
  // Level 1 names of files without an extension keep the separator: "README." is "README".
  if (name.endsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
    name.chop(1);
  return name;
}

QString trimmedLabel(char* raw) {
  if (!raw) return {};
  QString label = QString::fromLatin1(raw);
  std::free(raw);
  while (label.endsWith(QLatin1Char(' '))) label.chop(1);
  return label;
}

// libcdio reports through its log handler on stderr by default; the program's log instead.
void logToCategory(cdio_log_level_t level, const char* message) {
  if (level >= CDIO_LOG_WARN) qCDebug(lcMedia) << "libcdio:" << message;
}

}  // namespace

struct DiscAccess::Handles {
  CdIo_t* cdio = nullptr;    // CD drives and BIN/CUE images
  iso9660_t* iso = nullptr;  // ".iso" images and DVD drives
  ~Handles() {
    if (cdio) cdio_destroy(cdio);
    if (iso) iso9660_close(iso);
  }
};

struct DiscAccess::RawEntry {
  QString name;
  bool isFolder = false;
  DiscExtent extent;
};

DiscAccess::DiscAccess(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

DiscAccess::~DiscAccess() = default;

std::unique_ptr<DiscAccess> DiscAccess::Open(const QString& name) {
  static const bool quiet = [] {
    cdio_log_set_handler(&logToCategory);
    return true;
  }();
  (void)quiet;

  const QByteArray path = QFile::encodeName(name);
  auto handles = std::make_unique<Handles>();
  if (name.endsWith(QLatin1String(".iso"), Qt::CaseInsensitive)) {
    handles->iso = iso9660_open(path.constData());
  } else {
    const bool image = name.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
    handles->cdio = cdio_open(path.constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (handles->cdio && !image) {
      // A DVD holds plain 2,048-byte sectors from its start: read it like an image file.
      const discmode_t mode = cdio_get_discmode(handles->cdio);
      if (cdio_is_discmode_dvd(mode)) {
        cdio_destroy(handles->cdio);
        handles->cdio = nullptr;
        handles->iso = iso9660_open(path.constData());
      }
    }
  }
  if (handles->cdio) {
    iso9660_pvd_t pvd;
    if (!iso9660_fs_read_pvd(handles->cdio, &pvd)) {
      qCDebug(lcMedia) << "no ISO 9660 volume on" << name;
      return nullptr;
    }
  } else if (!handles->iso) {
    qCDebug(lcMedia) << "no readable disc at" << name;
    return nullptr;
  }
  return std::unique_ptr<DiscAccess>(new DiscAccess(std::move(handles)));
}

QString DiscAccess::VolumeLabel() const {
  if (m_handles->cdio) {
    iso9660_pvd_t pvd;
    if (!iso9660_fs_read_pvd(m_handles->cdio, &pvd)) return {};
    return trimmedLabel(iso9660_get_volume_id(&pvd));
  }
  char* label = nullptr;
  if (!iso9660_ifs_get_volume_id(m_handles->iso, &label)) return {};
  return trimmedLabel(label);
}

std::vector<DiscAccess::RawEntry> DiscAccess::readRaw(const QString& path) const {
  std::vector<RawEntry> entries;
  const QByteArray raw = path.toLatin1();
  CdioList_t* list = m_handles->cdio ? iso9660_fs_readdir(m_handles->cdio, raw.constData())
                                     : iso9660_ifs_readdir(m_handles->iso, raw.constData());
  if (!list) return entries;
  for (CdioListNode_t* node = _cdio_list_begin(list); node; node = _cdio_list_node_next(node)) {
    auto* stat = static_cast<iso9660_stat_t*>(_cdio_list_node_data(node));
    RawEntry entry;
    entry.name = plainName(stat->filename);
    if (entry.name == QLatin1String(".") || entry.name == QLatin1String("..")) continue;
    entry.isFolder = stat->type == iso9660_stat_s::_STAT_DIR;
    entry.extent.lsn = uint32_t(stat->lsn);
    entry.extent.form2 =
        m_handles->cdio && stat->b_xa && (uint16_from_be(stat->xa.attributes) & XA_ATTR_MODE2FORM2);
    // The directory gives a Form 2 file's length in 2,048-byte units of its sectors.
    entry.extent.sectors = (stat->size + DataSectorBytes - 1) / DataSectorBytes;
    entries.push_back(entry);
  }
  iso9660_filelist_free(list);
  return entries;
}

std::optional<QString> DiscAccess::folderPath(const QString& folder) const {
  if (folder.isEmpty()) return QStringLiteral("/");
  for (const RawEntry& entry : readRaw(QStringLiteral("/")))
    if (entry.isFolder && entry.name.compare(folder, Qt::CaseInsensitive) == 0)
      return QLatin1Char('/') + entry.name;
  return std::nullopt;
}

std::vector<DiscEntry> DiscAccess::ReadFolder(const QString& folder) const {
  std::vector<DiscEntry> entries;
  const std::optional<QString> path = folderPath(folder);
  if (!path) return entries;
  for (const RawEntry& raw : readRaw(*path)) entries.push_back({raw.name, raw.isFolder});
  return entries;
}

std::optional<DiscExtent> DiscAccess::FindFile(const QString& folder, const QString& name) const {
  const std::optional<QString> path = folderPath(folder);
  if (!path) return std::nullopt;
  for (const RawEntry& raw : readRaw(*path))
    if (!raw.isFolder && raw.name.compare(name, Qt::CaseInsensitive) == 0) return raw.extent;
  return std::nullopt;
}

bool DiscAccess::ReadSectors(uint32_t lsn, uint32_t count, bool form2, uint8_t* destination) const {
  if (count == 0) return true;
  const auto failed = [lsn, count] {
    qCDebug(lcMedia) << "sectors" << lsn << "to" << lsn + count - 1 << "do not read";
    return false;
  };
  if (m_handles->iso) {
    const long wanted = long(count) * long(DataSectorBytes);
    if (iso9660_iso_seek_read(m_handles->iso, destination, lsn, count) != wanted) return failed();
    return true;
  }
  if (!form2) {
    if (cdio_read_data_sectors(m_handles->cdio, destination, lsn, DataSectorBytes, count) !=
        DRIVER_OP_SUCCESS)
      return failed();
    return true;
  }
  // Form 2 sectors come with their 8-byte subheader in front and 4 spare bytes behind.
  std::vector<uint8_t> raw(size_t(count) * M2RAW_SECTOR_SIZE);
  if (cdio_read_mode2_sectors(m_handles->cdio, raw.data(), lsn, true, count) != DRIVER_OP_SUCCESS)
    return failed();
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(destination + size_t(i) * Form2SectorBytes,
                raw.data() + size_t(i) * M2RAW_SECTOR_SIZE + CDIO_CD_SUBHEADER_SIZE,
                Form2SectorBytes);
  return true;
}
