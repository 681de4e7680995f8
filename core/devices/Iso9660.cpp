/*
 * Reads an ISO 9660 volume through a sector reader. IsoFileSystem::Open reads sector 16 and hands
 * it to ParsePrimaryVolume, which checks the descriptor and yields the label, the volume size and
 * the root record. ReadFolder finds a folder among the root's entries. readExtent bounds the
 * folder's size, reads its sectors in one call and passes the bytes to ParseFolder. ParseFolder
 * walks the records one sector at a time and calls parseRecord on each record. Every function
 * reports damage through an IsoError text and an empty optional instead of reading outside the
 * given bytes.
 */
#include "core/devices/Iso9660.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "core/Log.h"

namespace {

// Directory record layout (offsets in the record).
constexpr size_t RecordExtent = 2;     // both-endian 32-bit, little-endian half first
constexpr size_t RecordLength = 10;    // both-endian 32-bit
constexpr size_t RecordFlags = 25;     // bit 1: a folder
constexpr size_t RecordNameSize = 32;  // length of the name that follows
constexpr size_t RecordName = 33;
constexpr uint8_t FolderFlag = 0x02;

// Primary volume descriptor layout.
constexpr size_t VolumeIdentifier = 40;
constexpr size_t VolumeIdentifierSize = 32;
constexpr size_t VolumeSpaceSize = 80;
constexpr size_t LogicalBlockSize = 128;
constexpr size_t RootRecord = 156;
constexpr size_t RootRecordSize = 34;

// The CD-ROM XA system use field after the name: attributes (big-endian) at 4, "XA" at 6.
constexpr size_t XaSize = 14;
constexpr uint16_t XaModeTwoFormTwo = 1 << 12;

// Only the little-endian half of a both-endian field is read; the big-endian copy is never
// compared with it.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The on-disc name without its version suffix; "README." is "README".
QString plainName(const uint8_t* raw, size_t size) {
  QString name = QString::fromLatin1(reinterpret_cast<const char*>(raw), qsizetype(size));
  const qsizetype semicolon = name.indexOf(QLatin1Char(';'));
  if (semicolon >= 0) name.truncate(semicolon);
  if (name.endsWith(QLatin1Char('.'))) name.chop(1);
  return name;
}

// Rejects an empty name, bytes below 0x20, DEL and '/', because a slash would split the name into
// path parts.
bool usableName(const QString& name) {
  if (name.isEmpty()) return false;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c == QLatin1Char('/') || c.unicode() == 0x7F) return false;
  return true;
}

// ParseFolder keeps Entry records, drops Self records ("." and "..") without a word, and logs
// Unusable records before leaving them out.
enum class RecordKind { Entry, Self, Unusable };

// One record of `size` bytes (its length byte already checked to fit the data and its sector).
std::optional<IsoRecord> parseRecord(const uint8_t* record, size_t size, RecordKind& kind,
                                     IsoError& error) {
  // A record needs its 33 fixed bytes plus at least one name byte, so 34 is the smallest size, the
  // same as RootRecordSize.
  if (size < RecordName + 1) {
    error = QStringLiteral("a record of %1 bytes is shorter than its fixed part").arg(size);
    return std::nullopt;
  }
  const size_t nameSize = record[RecordNameSize];
  // Example: a record of 40 bytes with a name size of 8 needs 33 + 8 = 41 bytes, so it is
  // rejected.
  if (nameSize == 0 || RecordName + nameSize > size) {
    error = QStringLiteral("a name of %1 bytes does not fit its record of %2 bytes")
                .arg(nameSize)
                .arg(size);
    return std::nullopt;
  }
  IsoRecord parsed;
  parsed.lsn = le32(record + RecordExtent);
  parsed.bytes = le32(record + RecordLength);
  parsed.isFolder = (record[RecordFlags] & FolderFlag) != 0;
  // sectors() rounds the byte count up, so 2,049 bytes make 2 sectors. The sum is taken in 64
  // bits, so an extent from sector 0xFFFFFFFF with 2 sectors is caught instead of wrapping.
  if (uint64_t(parsed.lsn) + parsed.sectors() > UINT32_MAX) {
    error = QStringLiteral("an extent of %1 sectors from sector %2 ends past the last sector")
                .arg(parsed.sectors())
                .arg(parsed.lsn);
    return std::nullopt;
  }
  const uint8_t* name = record + RecordName;
  // These records keep an empty name. The root record in the volume descriptor is one of them, so
  // it comes back here as Self.
  if (nameSize == 1 && (name[0] == 0 || name[0] == 1)) {
    kind = RecordKind::Self;  // "." and ".."
    return parsed;
  }
  parsed.name = plainName(name, nameSize);
  kind = usableName(parsed.name) ? RecordKind::Entry : RecordKind::Unusable;
  // The system use field starts at an even offset, after a pad byte when the name's length is even.
  const size_t systemUse = RecordName + nameSize + (nameSize % 2 == 0 ? 1 : 0);
  // The XA field is read only when all 14 bytes lie inside the record; otherwise form2 stays
  // false.
  if (systemUse + XaSize <= size) {
    const uint8_t* xa = record + systemUse;
    if (xa[6] == 'X' && xa[7] == 'A') parsed.form2 = (be16(xa + 4) & XaModeTwoFormTwo) != 0;
  }
  return parsed;
}

}  // namespace

// Accepts only descriptor type 1 with "CD001" and a logical block size of 2,048, because every
// offset and count in this code assumes 2,048-byte sectors.
std::optional<IsoVolume> ParsePrimaryVolume(const uint8_t* sector, size_t size, IsoError& error) {
  if (size < IsoSectorBytes) {
    error = QStringLiteral("the volume descriptor is cut short");
    return std::nullopt;
  }
  if (sector[0] != 1 || std::memcmp(sector + 1, "CD001", 5) != 0) {
    error = QStringLiteral("no primary volume descriptor");
    return std::nullopt;
  }
  if (le16(sector + LogicalBlockSize) != IsoSectorBytes) {
    error = QStringLiteral("a block size of %1 bytes").arg(le16(sector + LogicalBlockSize));
    return std::nullopt;
  }
  IsoVolume volume;
  // The size may be 0; readExtent then skips its check against the volume's end.
  volume.sectors = le32(sector + VolumeSpaceSize);
  // The length byte must be exactly 34. The root's flags are then overridden, so the root counts
  // as a folder whatever its flag byte says.
  if (sector[RootRecord] != RootRecordSize) {
    error = QStringLiteral("a root record of %1 bytes").arg(sector[RootRecord]);
    return std::nullopt;
  }
  RecordKind kind = RecordKind::Entry;
  const std::optional<IsoRecord> root =
      parseRecord(sector + RootRecord, RootRecordSize, kind, error);
  if (!root) return std::nullopt;
  volume.root = *root;
  volume.root.isFolder = true;

  // An identifier ends at its first NUL; control characters have no place in a menu caption.
  const auto* id = reinterpret_cast<const char*>(sector + VolumeIdentifier);
  // Example: "MY DISC   " followed by NULs becomes "MY DISC". Control bytes inside the identifier
  // are dropped, not treated as an error.
  const QString raw = QString::fromLatin1(id, qsizetype(qstrnlen(id, VolumeIdentifierSize)));
  for (const QChar c : raw)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F) volume.label += c;
  while (volume.label.endsWith(QLatin1Char(' '))) volume.label.chop(1);
  return volume;
}

// A record may not cross a sector boundary. A length byte of 0 jumps to the next boundary, and one
// damaged record fails the whole folder.
std::optional<std::vector<IsoRecord>> ParseFolder(const uint8_t* data, size_t size,
                                                  IsoError& error) {
  std::vector<IsoRecord> records;
  size_t at = 0;
  while (at < size) {
    const size_t length = data[at];
    // Example: at = 2,100 gives (1 + 1) × 2,048 = 4,096, which is cut to `size` when the data ends
    // sooner, for instance at 3,000.
    const size_t sectorEnd = std::min(size, (at / IsoSectorBytes + 1) * IsoSectorBytes);
    if (length == 0) {  // the rest of the sector is padding
      at = sectorEnd;
      continue;
    }
    if (at + length > sectorEnd) {
      error = QStringLiteral("the record at byte %1 runs past its sector").arg(at);
      return std::nullopt;
    }
    RecordKind kind = RecordKind::Entry;
    std::optional<IsoRecord> record = parseRecord(data + at, length, kind, error);
    if (!record) {
      // Puts the record's byte position in front of parseRecord's reason.
      error = QStringLiteral("record at byte %1: %2").arg(at).arg(error);
      return std::nullopt;
    }
    if (kind == RecordKind::Unusable)
      qCInfo(lcCore) << "disc folder: the entry at byte" << at << "has no usable name, left out";
    else if (kind == RecordKind::Entry)
      records.push_back(std::move(*record));
    at += length;
  }
  return records;
}

// The constructor is private, so an instance exists only after Open has parsed a descriptor.
IsoFileSystem::IsoFileSystem(IsoSectorReader read, QString name, IsoVolume volume)
    : m_read(std::move(read)), m_name(std::move(name)), m_volume(std::move(volume)) {}

std::optional<IsoFileSystem> IsoFileSystem::Open(IsoSectorReader read, QString name) {
  std::vector<uint8_t> sector(IsoSectorBytes);
  if (!read(IsoDescriptorSector, 1, sector.data())) {
    qCInfo(lcCore) << name << "has no volume descriptor that reads";
    return std::nullopt;
  }
  IsoError error;
  std::optional<IsoVolume> volume = ParsePrimaryVolume(sector.data(), sector.size(), error);
  if (!volume) {
    qCInfo(lcCore) << name << "is not a readable ISO 9660 volume:" << error;
    return std::nullopt;
  }
  return IsoFileSystem(std::move(read), std::move(name), std::move(*volume));
}

// Caps a folder at MaxFolderSectors (64 sectors, 128 KiB) before allocating. A folder of zero
// bytes reads nothing and gives an empty list, because ParseFolder on zero bytes returns no
// records.
std::optional<std::vector<IsoRecord>> IsoFileSystem::readExtent(const IsoRecord& folder) const {
  const uint32_t sectors = folder.sectors();
  if (sectors > MaxFolderSectors) {
    qCInfo(lcCore) << m_name << "folder" << folder.name << "claims" << folder.bytes
                   << "bytes, more than a video disc's folder holds: damaged";
    return std::nullopt;
  }
  // Done in 64 bits, so a folder near sector 0xFFFFFFFF cannot wrap past the check.
  if (m_volume.sectors > 0 && uint64_t(folder.lsn) + sectors > m_volume.sectors) {
    qCInfo(lcCore) << m_name << "folder" << folder.name << "at sector" << folder.lsn
                   << "lies past the volume's" << m_volume.sectors << "sectors: damaged";
    return std::nullopt;
  }
  std::vector<uint8_t> data(size_t(sectors) * IsoSectorBytes);
  if (sectors > 0 && !m_read(folder.lsn, sectors, data.data())) {
    qCInfo(lcCore) << m_name << "folder" << folder.name << "does not read";
    return std::nullopt;
  }
  IsoError error;
  std::optional<std::vector<IsoRecord>> records =
      ParseFolder(data.data(), std::min<size_t>(data.size(), folder.bytes), error);
  if (!records) qCInfo(lcCore) << m_name << "folder" << folder.name << "is damaged:" << error;
  return records;
}

// Looks only one level down from the root, and rereads the root on every call. The first folder
// whose name matches wins; a file with the same name is passed over.
std::optional<std::vector<IsoRecord>> IsoFileSystem::ReadFolder(const QString& folder) const {
  if (folder.isEmpty()) return readExtent(m_volume.root);
  const std::optional<std::vector<IsoRecord>> root = readExtent(m_volume.root);
  if (!root) return std::nullopt;
  for (const IsoRecord& entry : *root)
    if (entry.isFolder && entry.name.compare(folder, Qt::CaseInsensitive) == 0)
      return readExtent(entry);
  return std::nullopt;
}
