#include "media/devices/DiscAccess.h"
#include "media/MediaLog.h"

#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "core/devices/CueSheet.h"

namespace {

// libcdio reports through its log handler on stderr by default; the program's log instead.
void logToCategory(cdio_log_level_t level, const char* message) {
  if (level >= CDIO_LOG_WARN) qCDebug(lcMedia) << "libcdio:" << message;
}

// A CUE sheet of more than this is not one.
constexpr qint64 MaxCueSheetBytes = 64 * 1024;

// The file a sheet's FILE line names, in the sheet's folder: by its exact name, else by the name
// without regard to case (sheets written on Windows name "DISC.BIN" what a copy calls disc.bin).
QString findNamedFile(const QDir& folder, const QString& named) {
  if (QFileInfo(folder, named).isFile()) return folder.absoluteFilePath(named);
  // A sheet names a file beside it; a path in the name is looked for as it is written.
  if (named.contains(QLatin1Char('/'))) return QString();
  const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden);
  for (const QString& entry : entries)
    if (entry.compare(named, Qt::CaseInsensitive) == 0) return folder.absoluteFilePath(entry);
  return QString();
}

// The BIN file of the CUE sheet `name`, when the sheet may go to libcdio: small, well formed
// (core/devices/CueSheet) and naming files that are there. Empty otherwise.
QString cueSheetImage(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) {
    qCInfo(lcMedia) << name << "does not open:" << file.errorString();
    return QString();
  }
  const QByteArray sheet = file.read(MaxCueSheetBytes + 1);
  if (sheet.size() > MaxCueSheetBytes) {
    qCInfo(lcMedia) << name << "is too large for a CUE sheet";
    return QString();
  }
  QString error;
  const std::optional<CueSheet> parsed = ParseCueSheet(sheet, error);
  if (!parsed) {
    qCInfo(lcMedia) << name << "is no CUE sheet that reads:" << error;
    return QString();
  }
  const QDir folder = QFileInfo(name).absoluteDir();
  QString image;
  for (const QString& named : parsed->files) {
    const QString found = findNamedFile(folder, named);
    if (found.isEmpty()) {
      qCInfo(lcMedia) << name << "names" << named << ", which is not there";
      return QString();
    }
    if (image.isEmpty()) image = found;
  }
  return image;
}

// libcdio reads the BIN named like the sheet ("x.cue" -> "x.bin"), whatever the sheet says. When
// the sheet's own file is named otherwise, libcdio is given a folder of its own where a sheet and
// a BIN by those names lead to the real ones.
struct CueForLibrary {
  QString sheet;                        // what libcdio opens
  std::unique_ptr<QTemporaryDir> pair;  // holds the two links while the image is open
};
std::optional<CueForLibrary> cueForLibrary(const QString& sheet, const QString& image) {
  const QFileInfo sheetInfo(sheet);
  const QString expected = sheetInfo.absolutePath() + QLatin1Char('/') +
                           sheetInfo.completeBaseName() + QLatin1String(".bin");
  if (sheetInfo.suffix() == QLatin1String("cue") && QFileInfo(expected).isFile() &&
      QFileInfo(expected).canonicalFilePath() == QFileInfo(image).canonicalFilePath())
    return CueForLibrary{sheet, nullptr};
  auto pair =
      std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pictorel-cue-XXXXXX"));
  const QString linkedSheet = pair->filePath(QStringLiteral("image.cue"));
  if (!pair->isValid() || !QFile::link(sheetInfo.absoluteFilePath(), linkedSheet) ||
      !QFile::link(QFileInfo(image).absoluteFilePath(),
                   pair->filePath(QStringLiteral("image.bin")))) {
    qCWarning(lcMedia) << "no folder for the CUE sheet" << sheet << "and its image" << image << ":"
                       << pair->errorString();
    return std::nullopt;
  }
  qCDebug(lcMedia) << sheet << "reads its image" << image << "through" << pair->path();
  return CueForLibrary{linkedSheet, std::move(pair)};
}

}  // namespace

struct DiscAccess::Handles {
  std::unique_ptr<QTemporaryDir> cuePair;  // see cueForLibrary; outlives `cdio`
  CdIo_t* cdio = nullptr;                  // CD drives and BIN/CUE images
  iso9660_t* iso = nullptr;                // ".iso" images and DVD drives
  std::optional<IsoFileSystem> fs;
  ~Handles() {
    if (cdio) cdio_destroy(cdio);
    if (iso) iso9660_close(iso);
  }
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
    QByteArray opened = path;
    if (image) {
      const QString bin = cueSheetImage(name);
      if (bin.isEmpty()) return nullptr;
      std::optional<CueForLibrary> sheet = cueForLibrary(name, bin);
      if (!sheet) return nullptr;
      opened = QFile::encodeName(sheet->sheet);
      handles->cuePair = std::move(sheet->pair);
    }
    handles->cdio = cdio_open(opened.constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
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
  if (!handles->cdio && !handles->iso) {
    qCInfo(lcMedia) << "no readable disc at" << name;
    return nullptr;
  }
  std::unique_ptr<DiscAccess> access(new DiscAccess(std::move(handles)));
  // The folders are parsed by the program itself from raw sectors: the libraries' own directory
  // readers trust the lengths of the image.
  const DiscAccess* self = access.get();
  access->m_handles->fs = IsoFileSystem::Open(
      [self](uint32_t lsn, uint32_t count, uint8_t* destination) {
        return self->ReadSectors(lsn, count, false, destination);
      },
      name);
  if (!access->m_handles->fs) return nullptr;
  return access;
}

QString DiscAccess::VolumeLabel() const { return m_handles->fs->Label(); }

std::vector<DiscEntry> DiscAccess::ReadFolder(const QString& folder) const {
  std::vector<DiscEntry> entries;
  const auto records = m_handles->fs->ReadFolder(folder);
  if (!records) return entries;
  for (const IsoRecord& record : *records) entries.push_back({record.name, record.isFolder});
  return entries;
}

std::optional<DiscExtent> DiscAccess::FindFile(const QString& folder, const QString& name) const {
  const auto records = m_handles->fs->ReadFolder(folder);
  if (!records) return std::nullopt;
  for (const IsoRecord& record : *records) {
    if (record.isFolder || record.name.compare(name, Qt::CaseInsensitive) != 0) continue;
    DiscExtent extent;
    extent.lsn = record.lsn;
    // The directory gives a Form 2 file's length in 2,048-byte units of its sectors. Form 2
    // sectors exist on CDs only.
    extent.sectors = record.sectors();
    extent.form2 = m_handles->cdio && record.form2;
    return extent;
  }
  return std::nullopt;
}

bool DiscAccess::ReadSectors(uint32_t lsn, uint32_t count, bool form2, uint8_t* destination) const {
  if (count == 0) return true;
  const auto failed = [lsn, count] {
    qCInfo(lcMedia) << count << "sectors from sector" << lsn << "do not read";
    return false;
  };
  // The libraries count sectors in signed 32 bits; a damaged extent may lie past them.
  if (uint64_t(lsn) + count > uint64_t(INT32_MAX)) return failed();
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
