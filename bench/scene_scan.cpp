// Scene scan speed against reading the same file: a DV type-2 AVI of about 550 MB is scanned
// with WriteSceneFile and read with `cat file > /dev/null`, both warm, in the same run.
// Goal: the scan runs at least half as fast as the plain read.
//
// Usage: scene_scan [media folder]. The AVI is generated there once (ffmpeg) and reused.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/desktop/Dialogs.h"
#include "core/sources/ProgramFlags.h"
#include "media/scenes.h"

namespace {

constexpr int TakeFrames = 250;  // 10 s, 36 MB of DV
constexpr int TakeCopies = 15;   // about 550 MB in all
constexpr int Runs = 5;

// Ask answers every question with the last button offered, so the scan never waits on a person; it
// expects at least one button. The other dialogs show nothing and return empty strings.
class NoDialogs : public Dialogs {
 public:
  DialogButton Ask(const QString&, std::initializer_list<DialogButton> buttons) override {
    return *(buttons.end() - 1);
  }
  void ShowErrorBox(const QString&) override {}
  QString AskOpenFile(const QString&, const QString&, const QString&) override { return {}; }
  QString AskSaveFile(const QString&, const QString&, const QString&, int*) override { return {}; }
  QString AskFolder(const QString&, const QString&) override { return {}; }
};

// Succeeds only when the program exits normally with code 0; it waits with no time limit, and its
// error output is forwarded so ffmpeg's messages show.
bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One take stamped from a recording date, repeated: every copy starts a new scene, since its
// stamps jump back 10 seconds.
bool makeAvi(const QString& folder, const QString& target) {
  const QString take = folder + "/take.dv";
  // The AVI is built under a hidden name and renamed only on success, because main reuses any file
  // already at the target.
  const QString partial = folder + "/.partial-scene_scan.avi";
  // 250 / 25.0 with two decimals gives "10.00", the duration of both the video and the silent
  // audio source, so they end together.
  const QString seconds = QString::number(TakeFrames / 25.0, 'f', 2);
  if (!run("ffmpeg", {"-hide_banner",
                      "-loglevel",
                      "error",
                      "-nostdin",
                      "-y",
                      "-f",
                      "lavfi",
                      "-i",
                      "testsrc2=size=720x576:rate=25:duration=" + seconds,
                      "-f",
                      "lavfi",
                      "-i",
                      "anullsrc=r=48000:cl=stereo,atrim=duration=" + seconds,
                      "-c:v",
                      "dvvideo",
                      "-pix_fmt",
                      "yuv420p",
                      "-c:a",
                      "pcm_s16le",
                      "-f",
                      "dv",
                      "-metadata",
                      "creation_time=2004-05-01T10:00:00",
                      take})) {
    return false;
  }
  // The take is joined with itself through ffmpeg's concat protocol (15 paths separated by '|')
  // and copied into the AVI without re-encoding.
  QStringList copies;
  for (int i = 0; i < TakeCopies; ++i) copies << take;
  const bool ok =
      run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "dv", "-i",
                     "concat:" + copies.join('|'), "-c", "copy", "-f", "avi", partial});
  // The take is removed whether or not the join worked.
  QFile::remove(take);
  return ok && QFile::rename(partial, target);
}

// Times a shell running cat, process start-up included; -1 when the shell reports failure.
double catSeconds(const QString& path) {
  const QByteArray command = "cat '" + QFile::encodeName(path) + "' > /dev/null";
  QElapsedTimer t;
  t.start();
  if (std::system(command.constData()) != 0) return -1;
  return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // An argument starting with '-' is taken as an option, not a folder.
  const bool folderGiven = argc > 1 && argv[1][0] != '-';
  const QString folder =
      folderGiven ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(PICTOREL_BENCH_MEDIA_DIR);
  QDir().mkpath(folder);
  const QString avi = folder + "/scene_scan.avi";
  if (!QFileInfo::exists(avi)) {
    std::printf("generating %s ...\n", qPrintable(avi));
    std::fflush(stdout);
    if (!makeAvi(folder, avi)) {
      std::fprintf(stderr, "could not generate the DV file (ffmpeg)\n");
      return 1;
    }
  }
  const double megabytes = QFileInfo(avi).size() / 1e6;

  catSeconds(avi);  // warm the page cache
  NoDialogs dialogs;
  Tsm tsm(dialogs);
  // Both start high so the first run sets them; cat and the scan alternate within each run, and
  // each keeps its fastest time.
  double bestCat = 1e9, bestScan = 1e9;
  for (int i = 0; i < Runs; ++i) {
    bestCat = std::min(bestCat, catSeconds(avi));
    QElapsedTimer t;
    t.start();
    if (!tsm.WriteSceneFile(avi, false)) {
      std::fprintf(stderr, "the scan failed\n");
      return 1;
    }
    bestScan = std::min(bestScan, t.nsecsElapsed() / 1e9);
  }
  // The byte at offset 24 is taken as a length n, and the count as a little-endian 16-bit value at
  // 33 + n; with n = 40, bytes 73 and 74 being 5 and 0 give 5 scenes. A short or missing file
  // leaves the count at -1.
  QFile scn(Tsm::sceneFilePath(avi));
  scn.open(QIODevice::ReadOnly);
  const QByteArray header = scn.read(33 + 1 + 512);
  const int pathLength = header.size() > 24 ? uint8_t(header[24]) : 0;
  const int count = header.size() > 34 + pathLength
                        ? uint8_t(header[33 + pathLength]) | uint8_t(header[34 + pathLength]) << 8
                        : -1;

  // Rates divide the size by the best time: 550 MB in 0.5 s for cat and 1.0 s for the scan give
  // 1100 and 550 MB/s, a ratio of 0.50. Missing the goal does not change the exit code.
  const double catRate = megabytes / bestCat;
  const double scanRate = megabytes / bestScan;
  std::printf("file            %.0f MB DV type-2 AVI, %d scenes found\n", megabytes, count);
  std::printf("cat > /dev/null %8.0f MB/s  (%.3f s, best of %d)\n", catRate, bestCat, Runs);
  std::printf("scene scan      %8.0f MB/s  (%.3f s, best of %d)\n", scanRate, bestScan, Runs);
  std::printf("scan / cat      %8.2f       (goal: at least 0.50)\n", scanRate / catRate);
  return 0;
}
