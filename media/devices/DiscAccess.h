// Reading a video disc without mounting it: BIN/CUE images and CDs through libcdio (whose
// sectors may be CD-ROM XA Mode 2 Form 2, which a mounted file system does not deliver whole);
// ".iso" images and DVDs as plain 2,048-byte sectors (a DVD's block device reads like an image
// file). A UDF file system (DVD-Video) is read by libudfread over those sectors; an ISO 9660 one
// by core/devices/Iso9660, which checks every length a damaged image may give.
// One object holds one open handle; it is used from one thread at a time.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/devices/DiscDrive.h"
#include "core/devices/Iso9660.h"

// User data bytes of one sector.
constexpr uint32_t DataSectorBytes = 2048;   // Mode 1, Mode 2 Form 1, DVD
constexpr uint32_t Form2SectorBytes = 2324;  // Mode 2 Form 2 (VCD and SVCD tracks)

// Where a file of the disc lies.
struct DiscExtent {
  uint32_t lsn = 0;      // first sector
  uint32_t sectors = 0;  // sectors it spans
  bool form2 = false;    // Mode 2 Form 2 sectors (2,324 bytes of user data each)
  uint64_t bytes() const {
    return uint64_t(sectors) * (form2 ? Form2SectorBytes : DataSectorBytes);
  }
};

class DiscAccess {
 public:
  // The disc at `name` (a ".cue" or ".iso" image, or a drive's device path); null when there is
  // no readable UDF or ISO 9660 volume there.
  static std::unique_ptr<DiscAccess> Open(const QString& name);
  ~DiscAccess();
  DiscAccess(const DiscAccess&) = delete;
  DiscAccess& operator=(const DiscAccess&) = delete;

  QString VolumeLabel() const;
  // A folder from the root ("" for the root itself), found without regard to case.
  std::vector<DiscEntry> ReadFolder(const QString& folder) const;
  // The file `name` of `folder`, both found without regard to case and version suffix.
  std::optional<DiscExtent> FindFile(const QString& folder, const QString& name) const;
  // Reads the user data of `count` sectors from `lsn` into `destination` (count x 2,048 or
  // count x 2,324 bytes). False when any of them does not read.
  bool ReadSectors(uint32_t lsn, uint32_t count, bool form2, uint8_t* destination) const;

  // The twin of a scratched disc: from now on, the sectors [first, first + count) of the disc
  // `name` do not read, wherever it is opened in this process (count 0: they read again). No
  // image file can hold a sector that does not read.
  static void SimulateUnreadableSectors(const QString& name, uint32_t first, uint32_t count);

 private:
  std::optional<DiscExtent> findUdfFile(const QString& folder, const QString& name) const;

  struct Handles;
  explicit DiscAccess(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> m_handles;
};
