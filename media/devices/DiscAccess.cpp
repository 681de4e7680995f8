#include "media/devices/DiscAccess.h"
#include "media/MediaLog.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <udfread/blockinput.h>
#include <udfread/udfread.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <mutex>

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

// Whether the volume recognition sequence (from sector 16 on) names a UDF volume, as ECMA-167
// writes it: a descriptor "NSR02" or "NSR03". Asked before libudfread, which says on stderr when
// there is none.
bool hasUdfVolume(const DiscAccess& disc) {
  constexpr uint32_t FirstDescriptor = 16;
  constexpr uint32_t MostDescriptors = 16;
  std::vector<uint8_t> sector(DataSectorBytes);
  for (uint32_t at = FirstDescriptor; at < FirstDescriptor + MostDescriptors; ++at) {
    if (!disc.ReadSectors(at, 1, false, sector.data())) return false;
    const QByteArray identifier(reinterpret_cast<const char*>(sector.data()) + 1, 5);
    if (identifier == "NSR02" || identifier == "NSR03") return true;
    // A sector that is no descriptor of the sequence ends it.
    if (identifier != "BEA01" && identifier != "TEA01" && identifier != "CD001" &&
        identifier != "BOOT2" && identifier != "CDW02")
      return false;
  }
  return false;
}

// libudfread reads its blocks through the disc's own sector reader.
struct UdfInput {
  udfread_block_input input{};
  const DiscAccess* disc = nullptr;
};

int readUdfBlocks(udfread_block_input* input, uint32_t lba, void* buffer, uint32_t blocks, int) {
  const auto* self = reinterpret_cast<UdfInput*>(input);
  return self->disc->ReadSectors(lba, blocks, false, static_cast<uint8_t*>(buffer)) ? int(blocks)
                                                                                    : -1;
}

struct UdfDirCloser {
  void operator()(UDFDIR* dir) const { udfread_closedir(dir); }
};
struct UdfFileCloser {
  void operator()(UDFFILE* file) const { udfread_file_close(file); }
};

// The simulated scratches: disc name -> its unreadable sectors.
struct Scratch {
  uint32_t first = 0;
  uint32_t count = 0;
};
std::mutex scratchesLock;
std::map<QString, Scratch>& scratches() {
  static std::map<QString, Scratch> all;
  return all;
}

}  // namespace

struct DiscAccess::Handles {
  std::optional<Scratch> scratch;          // simulated unreadable sectors
  std::unique_ptr<QTemporaryDir> cuePair;  // see cueForLibrary; outlives `cdio`
  CdIo_t* cdio = nullptr;                  // CD drives and BIN/CUE images
  int fd = -1;                             // ".iso" images and DVD drives: plain 2,048-byte sectors
  // The file system: UDF where there is one (DVD-Video), else ISO 9660.
  UdfInput udfInput;
  udfread* udf = nullptr;
  std::optional<IsoFileSystem> fs;
  ~Handles() {
    if (udf) udfread_close(udf);
    if (cdio) cdio_destroy(cdio);
    if (fd >= 0) ::close(fd);
  }
};

namespace {

// The UDF path of `folder` given from the root ("" for the root), each name found without regard
// to case as the disc spells it; empty when there is no such folder.
QByteArray udfFolderPath(udfread* udf, const QString& folder) {
  QByteArray path("/");
  for (const QString& wanted : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    std::unique_ptr<UDFDIR, UdfDirCloser> dir(udfread_opendir(udf, path.constData()));
    if (!dir) return QByteArray();
    QByteArray found;
    udfread_dirent entry;
    while (udfread_readdir(dir.get(), &entry)) {
      if (entry.d_type == UDF_DT_DIR &&
          QString::fromUtf8(entry.d_name).compare(wanted, Qt::CaseInsensitive) == 0) {
        found = entry.d_name;
        break;
      }
    }
    if (found.isEmpty()) return QByteArray();
    path += (path.endsWith('/') ? QByteArray() : QByteArray("/")) + found;
  }
  return path;
}

// The entries of the UDF folder at `path` ("." and ".." left out); none when it does not open.
std::vector<DiscEntry> udfEntries(udfread* udf, const QByteArray& path) {
  std::vector<DiscEntry> entries;
  std::unique_ptr<UDFDIR, UdfDirCloser> dir(
      path.isEmpty() ? nullptr : udfread_opendir(udf, path.constData()));
  if (!dir) return entries;
  udfread_dirent entry;
  while (udfread_readdir(dir.get(), &entry)) {
    const QString name = QString::fromUtf8(entry.d_name);
    if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
    entries.push_back({name, entry.d_type == UDF_DT_DIR});
  }
  return entries;
}

}  // namespace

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
  {
    const std::lock_guard guard(scratchesLock);
    if (const auto found = scratches().find(name); found != scratches().end())
      handles->scratch = found->second;
  }
  const auto openPlain = [&] { handles->fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); };
  if (name.endsWith(QLatin1String(".iso"), Qt::CaseInsensitive)) {
    openPlain();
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
        openPlain();
      }
    }
  }
  if (!handles->cdio && handles->fd < 0) {
    qCInfo(lcMedia) << "no readable disc at" << name;
    return nullptr;
  }
  std::unique_ptr<DiscAccess> access(new DiscAccess(std::move(handles)));
  const DiscAccess* self = access.get();
  Handles& opened = *access->m_handles;
  if (opened.fd >= 0 && hasUdfVolume(*self)) {
    // DVD-Video is UDF (many discs carry nothing else); VCD images are ISO 9660 only.
    opened.udfInput.input.read = readUdfBlocks;
    opened.udfInput.disc = self;
    opened.udf = udfread_init();
    if (opened.udf && udfread_open_input(opened.udf, &opened.udfInput.input) == 0) {
      qCDebug(lcMedia) << name << "read as UDF";
      return access;
    }
    if (opened.udf) udfread_close(opened.udf);
    opened.udf = nullptr;
  }
  // ISO 9660 folders are parsed by the program itself from raw sectors: the libraries' own
  // directory readers trust the lengths of the image.
  access->m_handles->fs = IsoFileSystem::Open(
      [self](uint32_t lsn, uint32_t count, uint8_t* destination) {
        return self->ReadSectors(lsn, count, false, destination);
      },
      name);
  if (!access->m_handles->fs) return nullptr;
  return access;
}

QString DiscAccess::VolumeLabel() const {
  if (m_handles->udf) {
    const char* label = udfread_get_volume_id(m_handles->udf);
    return label ? QString::fromUtf8(label).trimmed() : QString();
  }
  return m_handles->fs->Label();
}

std::vector<DiscEntry> DiscAccess::ReadFolder(const QString& folder) const {
  std::vector<DiscEntry> entries;
  if (m_handles->udf) return udfEntries(m_handles->udf, udfFolderPath(m_handles->udf, folder));
  const auto records = m_handles->fs->ReadFolder(folder);
  if (!records) return entries;
  for (const IsoRecord& record : *records) entries.push_back({record.name, record.isFolder});
  return entries;
}

std::optional<DiscExtent> DiscAccess::FindFile(const QString& folder, const QString& name) const {
  if (m_handles->udf) return findUdfFile(folder, name);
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

std::optional<DiscExtent> DiscAccess::findUdfFile(const QString& folder,
                                                  const QString& name) const {
  udfread* udf = m_handles->udf;
  const QByteArray folderPath = udfFolderPath(udf, folder);
  if (folderPath.isEmpty()) return std::nullopt;
  QByteArray path;
  for (const DiscEntry& entry : udfEntries(udf, folderPath)) {
    if (!entry.isFolder && entry.name.compare(name, Qt::CaseInsensitive) == 0) {
      path = folderPath + (folderPath.endsWith('/') ? "" : "/") + entry.name.toUtf8();
      break;
    }
  }
  if (path.isEmpty()) return std::nullopt;
  std::unique_ptr<UDFFILE, UdfFileCloser> file(udfread_file_open(udf, path.constData()));
  if (!file) return std::nullopt;
  const int64_t bytes = udfread_file_size(file.get());
  if (bytes <= 0 || bytes > int64_t(UINT32_MAX) * DataSectorBytes) return std::nullopt;
  DiscExtent extent;
  extent.sectors = uint32_t((bytes + DataSectorBytes - 1) / DataSectorBytes);
  extent.lsn = udfread_file_lba(file.get(), 0);
  // DVD-Video files lie in one run of sectors; one that does not is read as far as it runs.
  for (uint32_t block = 1; block < extent.sectors; ++block) {
    if (udfread_file_lba(file.get(), block) != extent.lsn + block) {
      qCWarning(lcMedia) << path << "is not in one piece: read up to its block" << block;
      extent.sectors = block;
      break;
    }
  }
  if (extent.lsn == 0) return std::nullopt;
  return extent;
}

void DiscAccess::SimulateUnreadableSectors(const QString& name, uint32_t first, uint32_t count) {
  const std::lock_guard guard(scratchesLock);
  if (count == 0)
    scratches().erase(name);
  else
    scratches()[name] = {first, count};
}

bool DiscAccess::ReadSectors(uint32_t lsn, uint32_t count, bool form2, uint8_t* destination) const {
  if (count == 0) return true;
  const auto failed = [lsn, count] {
    qCInfo(lcMedia) << count << "sectors from sector" << lsn << "do not read";
    return false;
  };
  // The libraries count sectors in signed 32 bits; a damaged extent may lie past them.
  if (uint64_t(lsn) + count > uint64_t(INT32_MAX)) return failed();
  if (const auto& scratch = m_handles->scratch;
      scratch && lsn < uint64_t(scratch->first) + scratch->count && scratch->first < lsn + count)
    return failed();
  if (m_handles->fd >= 0) {
    const size_t wanted = size_t(count) * DataSectorBytes;
    size_t done = 0;
    while (done < wanted) {
      const ssize_t got = ::pread(m_handles->fd, destination + done, wanted - done,
                                  off_t(uint64_t(lsn) * DataSectorBytes + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return failed();
      done += size_t(got);
    }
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
