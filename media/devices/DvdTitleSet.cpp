#include "media/devices/DvdTitleSet.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdarg>
#include <map>

#include "media/MediaLog.h"

namespace {

// A VOBU lasts at most a second: about 1,000 sectors at a DVD's highest rate.
constexpr uint32_t LongestVobuSectors = 2048;
// An IFO holds tables of a few kilobytes; anything larger is no IFO.
constexpr uint32_t LargestIfoSectors = 8192;

QString fileName(int titleSet, int file, const char* suffix) {
  return QString::asprintf("VTS_%02d_%d.%s", titleSet, file, suffix);
}

// What libdvdread says of a folder of one IFO (no drive, no decryption) is no news: what matters
// is said by this file when the IFO gives no cells.
void logFromLibrary(void*, dvd_logger_level_t, const char* format, va_list arguments) {
  qCDebug(lcMedia) << "libdvdread:" << QString::vasprintf(format, arguments).simplified();
}

struct IfoCloser {
  void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
struct DvdCloser {
  void operator()(dvd_reader_t* dvd) const { DVDClose(dvd); }
};

}  // namespace

std::optional<DvdTitleSet::VobName> DvdTitleSet::ParseVobName(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^VTS_(\\d\\d)_([1-9])\\.VOB$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(name);
  if (!match.hasMatch()) return std::nullopt;
  const int titleSet = match.captured(1).toInt();
  if (titleSet < 1) return std::nullopt;
  return VobName{titleSet, match.captured(2).toInt()};
}

DvdTitleSet::DvdTitleSet(const DiscAccess& disc, std::vector<DiscExtent> files)
    : m_disc(&disc), m_files(std::move(files)) {
  for (const DiscExtent& file : m_files) {
    m_fileStarts.push_back(m_sectors);
    m_sectors += file.sectors;
  }
}

std::optional<DvdTitleSet> DvdTitleSet::Open(const DiscAccess& disc, const QString& folder,
                                             int number) {
  std::vector<DiscExtent> files;
  uint64_t total = 0;
  for (int file = 1; file <= 9; ++file) {
    const std::optional<DiscExtent> extent = disc.FindFile(folder, fileName(number, file, "VOB"));
    if (!extent || extent->form2) break;
    total += extent->sectors;
    if (total > UINT32_MAX) break;
    files.push_back(*extent);
  }
  if (files.empty()) return std::nullopt;
  DvdTitleSet set(disc, std::move(files));
  set.readCells(folder, number);
  return set;
}

void DvdTitleSet::readCells(const QString& folder, int number) {
  // libdvdread parses the IFO; it reads it from a folder of its own, so that the disc's file
  // system (UDF or ISO 9660, as this program reads them) does not have to be one it can read.
  const QString ifoName = fileName(number, 0, "IFO");
  const std::optional<DiscExtent> ifo = m_disc->FindFile(folder, ifoName);
  if (!ifo || ifo->form2 || ifo->sectors == 0 || ifo->sectors > LargestIfoSectors) {
    qCInfo(lcMedia) << "no" << ifoName << ": the title set's timestamps are taken as they are";
    return;
  }
  QByteArray bytes(qsizetype(ifo->sectors) * DataSectorBytes, '\0');
  if (!m_disc->ReadSectors(ifo->lsn, ifo->sectors, false,
                           reinterpret_cast<uint8_t*>(bytes.data()))) {
    qCInfo(lcMedia) << ifoName << "does not read";
    return;
  }
  QTemporaryDir copy(QDir::tempPath() + QStringLiteral("/pictorel-ifo-XXXXXX"));
  QFile written(copy.filePath(QStringLiteral("VIDEO_TS/") + ifoName));
  if (!copy.isValid() || !QDir(copy.path()).mkdir(QStringLiteral("VIDEO_TS")) ||
      !written.open(QIODevice::WriteOnly) || written.write(bytes) != bytes.size() ||
      !written.flush()) {
    qCWarning(lcMedia) << "no copy of" << ifoName << "for libdvdread:" << written.errorString();
    return;
  }
  written.close();
  static const dvd_logger_cb logger{&logFromLibrary};
  const std::unique_ptr<dvd_reader_t, DvdCloser> dvd(
      DVDOpen2(nullptr, &logger, QFile::encodeName(copy.path()).constData()));
  const std::unique_ptr<ifo_handle_t, IfoCloser> info(dvd ? ifoOpen(dvd.get(), number) : nullptr);
  if (!info || !info->vts_pgcit || !info->vts_c_adt) {
    qCInfo(lcMedia) << ifoName << "gives no cells";
    return;
  }

  // Each VOB of the title set (its VOB id) has one clock; a cell is shifted as the VOB it is in.
  // The cells' playback times give each VOB's length; its first VOBU, the time it starts at.
  struct Vob {
    uint32_t firstSector = UINT32_MAX;
    uint32_t lastSector = 0;
    int64_t duration = 0;
  };
  std::map<uint16_t, Vob> vobs;
  const c_adt_t* addresses = info->vts_c_adt;
  const size_t cellCount = addresses->last_byte + 1 > C_ADT_SIZE
                               ? (addresses->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t)
                               : 0;
  std::map<uint32_t, uint16_t> vobOfSector;  // a cell's first sector -> its VOB id
  for (size_t i = 0; i < cellCount; ++i) {
    const cell_adr_t& cell = addresses->cell_adr_table[i];
    Vob& vob = vobs[cell.vob_id];
    vob.firstSector = std::min(vob.firstSector, cell.start_sector);
    vob.lastSector = std::max(vob.lastSector, cell.last_sector);
    vobOfSector[cell.start_sector] = cell.vob_id;
  }
  std::map<uint32_t, int64_t> cellTicks;  // a cell's first sector -> its length, each cell once
  const pgcit_t* programs = info->vts_pgcit;
  for (int p = 0; p < programs->nr_of_pgci_srp; ++p) {
    const pgc_t* program = programs->pgci_srp[p].pgc;
    if (!program || !program->cell_playback) continue;
    for (int c = 0; c < program->nr_of_cells; ++c) {
      const cell_playback_t& cell = program->cell_playback[c];
      const dvd_time_t& time = cell.playback_time;
      cellTicks[cell.first_sector] =
          CellPlaybackTicks(time.hour, time.minute, time.second, time.frame_u);
    }
  }
  for (const auto& [sector, ticks] : cellTicks) {
    const auto vob = vobOfSector.find(sector);
    if (vob == vobOfSector.end() || ticks < 0) {
      qCInfo(lcMedia) << ifoName << ": a cell at sector" << sector << "is not one of its VOBs";
      return;
    }
    vobs[vob->second].duration += ticks;
  }
  std::vector<DvdCell> cells;
  std::vector<uint8_t> sector(DataSectorBytes);
  for (const auto& [id, vob] : vobs) {
    const int64_t start = vob.firstSector < m_sectors && readRaw(vob.firstSector, 1, sector.data())
                              ? NavigationPackStartPts(sector.data(), DataSectorBytes)
                              : -1;
    // Without one VOB's start, the ones after it cannot be placed: the times stay as they are.
    if (start < 0) {
      qCInfo(lcMedia) << ifoName << ": VOB" << id << "has no navigation pack at sector"
                      << vob.firstSector << "; the title set's timestamps are taken as they are";
      return;
    }
    cells.push_back({vob.firstSector, vob.lastSector, start, vob.duration});
  }
  m_shifts = ContinuousTimeline(std::move(cells));
  if (!m_shifts.empty())
    qCInfo(lcMedia) << "title set" << number << "restarts its timestamps" << m_shifts.size()
                    << "times: read as one timeline";
}

bool DvdTitleSet::readRaw(uint32_t sector, uint32_t count, uint8_t* destination) const {
  if (uint64_t(sector) + count > m_sectors) return false;
  // The run may cross from one file into the next.
  while (count > 0) {
    const auto file = size_t(std::upper_bound(m_fileStarts.begin(), m_fileStarts.end(), sector) -
                             m_fileStarts.begin() - 1);
    const uint32_t inFile = sector - m_fileStarts[file];
    const uint32_t take = std::min(count, m_files[file].sectors - inFile);
    if (!m_disc->ReadSectors(m_files[file].lsn + inFile, take, false, destination)) return false;
    sector += take;
    count -= take;
    destination += size_t(take) * DataSectorBytes;
  }
  return true;
}

bool DvdTitleSet::Read(uint32_t sector, uint32_t count, uint8_t* destination) const {
  if (!readRaw(sector, count, destination)) return false;
  if (m_shifts.empty()) return true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = sector + i;
    // Few cells: a look at each is cheaper than a search.
    for (const DvdShift& shift : m_shifts) {
      if (at < shift.firstSector || at > shift.lastSector) continue;
      ShiftPackTimes(destination + size_t(i) * DataSectorBytes, DataSectorBytes, shift.shift);
      break;
    }
  }
  return true;
}

std::optional<uint32_t> DvdTitleSet::nextNavigationPack(uint32_t sector, uint32_t within) const {
  std::vector<uint8_t> chunk(size_t(32) * DataSectorBytes);
  const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(sector) + within, m_sectors));
  for (uint32_t at = sector; at < end;) {
    const uint32_t count = std::min<uint32_t>(32, end - at);
    if (!readRaw(at, count, chunk.data())) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i)
      if (IsNavigationPack(chunk.data() + size_t(i) * DataSectorBytes, DataSectorBytes))
        return at + i;
    at += count;
  }
  return std::nullopt;
}

DvdTitleSet::Range DvdTitleSet::TrackRange(int file) const {
  const size_t index = size_t(std::clamp<int>(file, 1, int(m_files.size())) - 1);
  uint32_t first = m_fileStarts[index];
  uint32_t end = first + m_files[index].sectors;
  // A file that starts inside a VOBU starts at the next one; the file before reads up to it.
  const auto vobuStart = [this](uint32_t at) -> uint32_t {
    std::vector<uint8_t> sector(DataSectorBytes);
    if (readRaw(at, 1, sector.data()) && IsNavigationPack(sector.data(), DataSectorBytes))
      return at;
    return nextNavigationPack(at, LongestVobuSectors).value_or(at);
  };
  if (index > 0) first = std::min(vobuStart(first), end);
  if (index + 1 < m_files.size()) end = vobuStart(end);
  if (first != m_fileStarts[index] || end != m_fileStarts[index] + m_files[index].sectors)
    qCInfo(lcMedia) << "VOB file" << file << "plays the sectors" << first << "to" << end
                    << "of its title set: its VOBUs whole";
  return {first, end - first};
}
