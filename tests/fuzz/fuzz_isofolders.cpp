// ISO 9660 folders and the track layout over any image: the input is an image's first sectors
// (2,048 bytes each; the ones it does not hold do not read). The volume opens or not, every folder
// of the root reads whole or not at all, the disc's kind and tracks come from what was read, and
// nothing is read outside the image or past the folder size bound. The input is also parsed
// directly as a folder.
#include <QCoreApplication>
#include <algorithm>
#include <cstring>

#include "core/devices/DiscLayout.h"
#include "core/devices/Iso9660.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

bool usable(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(';')))
    return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

class ImageVolume : public DiscVolume {
 public:
  explicit ImageVolume(const IsoFileSystem& fs) : m_fs(fs) {}
  QString Name() const override { return QStringLiteral("fuzz"); }
  QString VolumeLabel() const override { return m_fs.Label(); }
  std::vector<DiscEntry> ReadFolder(const QString& folder) const override {
    std::vector<DiscEntry> entries;
    if (const auto records = m_fs.ReadFolder(folder))
      for (const IsoRecord& r : *records) entries.push_back({r.name, r.isFolder});
    return entries;
  }
  QString TrackLocation(const QString& folder, const QString& name) const override {
    return folder + QLatin1Char('/') + name;
  }

 private:
  const IsoFileSystem& m_fs;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IsoError error;
  if (const auto records = ParseFolder(data, size, error))
    for (const IsoRecord& r : *records) FUZZ_CHECK(usable(r.name));

  const size_t sectors = size / IsoSectorBytes;
  uint64_t sectorsRead = 0;
  const IsoSectorReader read = [&](uint32_t lsn, uint32_t count, uint8_t* destination) {
    FUZZ_CHECK(count <= MaxFolderSectors);
    if (uint64_t(lsn) + count > sectors) return false;
    std::memcpy(destination, data + size_t(lsn) * IsoSectorBytes, size_t(count) * IsoSectorBytes);
    sectorsRead += count;
    return true;
  };
  const std::optional<IsoFileSystem> fs = IsoFileSystem::Open(read, QStringLiteral("fuzz"));
  if (!fs) return 0;
  const auto root = fs->ReadFolder(QString());
  if (root) {
    for (const IsoRecord& entry : *root) {
      FUZZ_CHECK(usable(entry.name));
      if (!entry.isFolder) continue;
      if (const auto folder = fs->ReadFolder(entry.name))
        for (const IsoRecord& r : *folder) FUZZ_CHECK(usable(r.name));
    }
  }
  const ImageVolume volume(*fs);
  MenuDiscKind(volume);
  const DiscTracks tracks = FindDiscTracks(volume);
  const std::vector<DiscEntry> trackFolder = volume.ReadFolder(tracks.folder);
  for (const QString& track : tracks.tracks)
    FUZZ_CHECK(std::any_of(trackFolder.begin(), trackFolder.end(),
                           [&](const DiscEntry& e) { return !e.isFolder && e.name == track; }));
  // Each folder read costs at most the bound: nothing here reads a damaged length's worth.
  FUZZ_CHECK(sectorsRead <= 1 + 64 * uint64_t(MaxFolderSectors));
  return 0;
}
