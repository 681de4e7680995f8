// The ISO 9660 structures a video disc's folders are read from: the primary volume descriptor
// and directory records, parsed from raw 2,048-byte sectors. A disc image may be damaged in any
// byte, so every length, position and count is checked against the bytes given and against the
// small sizes a video disc's folders have; damage gives a reason, never a read outside the data.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

inline constexpr uint32_t IsoSectorBytes = 2048;
// The primary volume descriptor's sector.
inline constexpr uint32_t IsoDescriptorSector = 16;
// A VCD's or DVD's folders hold a few dozen entries in a sector or two; a longer folder is a
// damaged length, not a folder to read.
inline constexpr uint32_t MaxFolderSectors = 64;

// One directory record.
struct IsoRecord {
  QString name;  // without its version suffix (";1") and the "." of a name without extension
  bool isFolder = false;
  uint32_t lsn = 0;    // first sector of its extent
  uint32_t bytes = 0;  // data length (a Form 2 file's in 2,048-byte units of its sectors)
  bool form2 = false;  // CD-ROM XA attributes: Mode 2 Form 2 sectors
  uint32_t sectors() const {
    return uint32_t((uint64_t(bytes) + IsoSectorBytes - 1) / IsoSectorBytes);
  }
};

// What the primary volume descriptor gives.
struct IsoVolume {
  QString label;         // volume identifier, trailing blanks removed
  uint32_t sectors = 0;  // volume space size
  IsoRecord root;
};

// Why a parse failed; empty when it did not.
using IsoError = QString;

// The primary volume descriptor in `sector` (`size` bytes, at least one sector).
std::optional<IsoVolume> ParsePrimaryVolume(const uint8_t* sector, size_t size, IsoError& error);

// The records of a folder's extent (`size` bytes from its first sector), "." and ".." left out.
// Null when any record is damaged: a folder is read whole or not at all. A record whose name
// cannot be a file name (control characters, a slash) is left out.
std::optional<std::vector<IsoRecord>> ParseFolder(const uint8_t* data, size_t size,
                                                  IsoError& error);

// Reads `count` 2,048-byte sectors from `lsn` into `destination`; false when any does not read.
using IsoSectorReader = std::function<bool(uint32_t lsn, uint32_t count, uint8_t* destination)>;

// The volume and its folders, read through a sector reader. Failures are logged with `name`
// (the image or drive) and give nothing.
class IsoFileSystem {
 public:
  static std::optional<IsoFileSystem> Open(IsoSectorReader read, QString name);

  const QString& Label() const { return m_volume.label; }
  // A folder from the root ("" for the root itself), found without regard to case. Null when
  // there is no such folder or it does not read whole.
  std::optional<std::vector<IsoRecord>> ReadFolder(const QString& folder) const;

 private:
  IsoFileSystem(IsoSectorReader read, QString name, IsoVolume volume);
  std::optional<std::vector<IsoRecord>> readExtent(const IsoRecord& folder) const;

  IsoSectorReader m_read;
  QString m_name;
  IsoVolume m_volume;
};
