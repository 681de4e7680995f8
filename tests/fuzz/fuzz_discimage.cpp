// Disc images opened as the disc menu and the disc track element open them, through libcdio:
// a CUE sheet and its BIN file, or an ".iso". The input's first byte chooses: 'i' makes the rest
// an ".iso"; anything else makes the text up to the first NUL the CUE sheet "image.cue" and the
// bytes after it "image.bin" beside it. The image's label, its root and each folder of it are
// read, and the first sectors of each file, as the disc track element reads them.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

#include "media/devices/DiscAccess.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

QString folder() {
  static const QString path = [] {
    const QString p =
        QDir::tempPath() +
        QStringLiteral("/pictorel-fuzz-disc-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(p);
    return p;
  }();
  return path;
}

void write(const QString& name, const uint8_t* data, size_t size) {
  QFile file(folder() + QLatin1Char('/') + name);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(reinterpret_cast<const char*>(data), qint64(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  QString path;
  if (data[0] == 'i') {
    path = folder() + QStringLiteral("/image.iso");
    write(QStringLiteral("image.iso"), data + 1, size - 1);
  } else {
    const auto* end = static_cast<const uint8_t*>(std::memchr(data + 1, 0, size - 1));
    const size_t cue = end ? size_t(end - data - 1) : size - 1;
    path = folder() + QStringLiteral("/image.cue");
    write(QStringLiteral("image.cue"), data + 1, cue);
    const size_t bin = 1 + cue + (end ? 1 : 0);
    write(QStringLiteral("image.bin"), data + bin, size - bin);
  }

  const std::unique_ptr<DiscAccess> disc = DiscAccess::Open(path);
  if (!disc) return 0;
  FUZZ_CHECK(disc->VolumeLabel().size() <= 128);  // ISO 9660 labels hold 32 bytes, UDF ones 126
  std::vector<uint8_t> sectors(4 * Form2SectorBytes);
  for (const DiscEntry& entry : disc->ReadFolder(QString())) {
    if (!entry.isFolder) continue;
    for (const DiscEntry& file : disc->ReadFolder(entry.name)) {
      if (file.isFolder) continue;
      // A listed file whose own entry is damaged (UDF keeps it apart from the folder) is refused.
      const std::optional<DiscExtent> extent = disc->FindFile(entry.name, file.name);
      if (!extent) continue;
      disc->ReadSectors(extent->lsn, std::min<uint32_t>(extent->sectors, 4), extent->form2,
                        sectors.data());
    }
  }
  return 0;
}
