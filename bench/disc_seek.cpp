// Accurate seeks with a copy of the held frame on a VCD image's track (read sector by sector
// through the disc track element) against the same MPEG stream opened as a file. 30 positions
// spread over the track, three alternating rounds; prints both medians and their ratio (goal
// <= 1.2).
//   disc_seek [test-media folder]   (the disc images of `cmake --build build --target test-media`)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "bench/BenchClip.h"
#include "core/formats/Bitmap.h"
#include "core/sources/GrabFile.h"
#include "core/sources/grabCD.h"
#include "media/devices/CdioDrives.h"
#include "media/devices/DiscAccess.h"
#include "media/graph.h"

namespace {

constexpr int Seeks = 30;
constexpr int Rounds = 3;

// The track's bytes, as the disc track element delivers them, into a plain file.
bool copyTrack(const QString& image, const QString& folder, const QString& name,
               const QString& to) {
  const auto disc = DiscAccess::Open(image);
  const auto extent = disc ? disc->FindFile(folder, name) : std::nullopt;
  if (!extent) return false;
  const uint32_t bytes = extent->form2 ? Form2SectorBytes : DataSectorBytes;
  std::vector<uint8_t> sector(bytes);
  QFile out(to);
  if (!out.open(QIODevice::WriteOnly)) return false;
  for (uint32_t i = 0; i < extent->sectors; ++i) {
    if (!disc->ReadSectors(extent->lsn + i, 1, extent->form2, sector.data())) return false;
    out.write(reinterpret_cast<const char*>(sector.data()), bytes);
  }
  return true;
}

template <typename Source, typename Position>
std::vector<double> seekGrab(Source& source, Position& position,
                             const std::vector<int64_t>& positions) {
  std::vector<double> times;
  Bitmap picture;
  for (int64_t p : positions) {
    QElapsedTimer s;
    s.start();
    position.Time = p;
    source.SetPosition(position, true);
    source.GrabFrame(picture);
    times.push_back(s.nsecsElapsed() / 1e6);
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString media = argc > 1 ? argv[1] : PICTOREL_TEST_MEDIA_DIR;
  const QString image = media + "/discs/vcd/vcd.cue";
  if (!QFileInfo::exists(image)) {
    std::fprintf(stderr, "%s is missing: cmake --build build --target test-media\n",
                 qPrintable(image));
    return 1;
  }
  QTemporaryDir temp;
  const QString file = temp.filePath("AVSEQ02.mpg");
  if (!copyTrack(image, "MPEGAV", "AVSEQ02.DAT", file)) {
    std::fprintf(stderr, "cannot read the track of %s\n", qPrintable(image));
    return 1;
  }

  Tdm dm;
  std::vector<double> disc, plain;
  double trackSeconds = 0;
  // Rounds alternate between the two, so that a busy machine weighs on both alike.
  for (int round = 0; round < Rounds; ++round) {
    TgrabCD source(image, OpenDiscVolume(image), 0, dm);
    TGrabCDPosition position;
    position.Track = 2;
    if (source.Render(nullptr) != RenderOk) {
      std::fprintf(stderr, "cannot render %s\n", qPrintable(image));
      return 1;
    }
    source.SetPosition(position, true);  // track 2
    trackSeconds = double(source.Duration) / UnitsPerSecond;
    std::vector<int64_t> positions;
    // Spread over the track, out of order, off the key frames.
    for (int i = 0; i < Seeks; ++i)
      positions.push_back(int64_t((i * 7) % Seeks) * (source.Duration - UnitsPerSecond) / Seeks +
                          3 * 400'000);
    for (double t : seekGrab(source, position, positions)) disc.push_back(t);

    TgrabFile fileSource(file, dm);
    TGrabFilePosition filePosition(&fileSource, 0);
    if (fileSource.Render(nullptr) != RenderOk) {
      std::fprintf(stderr, "cannot render %s\n", qPrintable(file));
      return 1;
    }
    for (double t : seekGrab(fileSource, filePosition, positions)) plain.push_back(t);
  }

  const double d = bench::median(disc), f = bench::median(plain);
  std::printf("disc_seek: %d accurate seeks (x%d rounds) on track 2 of %s (%.2f s)\n", Seeks,
              Rounds, qPrintable(QFileInfo(image).fileName()), trackSeconds);
  std::printf("  disc track seek+grab, median   %8.2f ms  (p90 %.2f ms)\n", d,
              bench::percentile(disc, 0.9));
  std::printf("  same stream as a file, median  %8.2f ms  (p90 %.2f ms)\n", f,
              bench::percentile(plain, 0.9));
  std::printf("  ratio disc / file              %8.2f  (goal <= 1.2)\n", f > 0 ? d / f : 0.0);
  return 0;
}
