// Memory over 2,000 load and grab cycles of one command list, in the real program off screen: a
// pattern loop over 2,000 names of one clip (links to it), as a batch over a folder would run.
// The clip has sound, and the run has a sound output (ALSA's null device), as on a desktop:
// every load builds an audio sink.
// The resident size is sampled against the number of pictures written so far; its growth per
// cycle is fitted over the second half of the run, once the heap has settled (the first few
// hundred cycles fill caches and pools). A leak keeps that slope well above zero, however long
// the run; a settling heap flattens out.
//
// Usage: load_cycle_memory <pictorel binary> <clip> [cycles]. Prints the resident size at a few
// cycles and the fitted growth; fails when the growth exceeds MaxGrowthBytesPerCycle.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Well under the leak this guards against (about 17 KB a cycle), well over the noise of a
// settled heap.
constexpr double MaxGrowthBytesPerCycle = 6 * 1024;
// A run whose pictures stop coming for this long is stuck.
constexpr int StuckMs = 60000;

struct Sample {
  int cycles;
  double rssBytes;
};

double residentBytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
  return -1;
}

// Least-squares slope of the resident size over the cycles from `from` on.
double growthPerCycle(const std::vector<Sample>& samples, int from) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const Sample& s : samples) {
    if (s.cycles < from) continue;
    n += 1;
    sx += s.cycles;
    sy += s.rssBytes;
    sxx += double(s.cycles) * s.cycles;
    sxy += double(s.cycles) * s.rssBytes;
  }
  const double d = n * sxx - sx * sx;
  return n < 2 || d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <pictorel> <clip> [cycles]\n", argv[0]);
    return 2;
  }
  const QString program = QString::fromLocal8Bit(argv[1]);
  const QString clip = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  const int cycles = argc > 3 ? QByteArray(argv[3]).toInt() : 2000;
  QTemporaryDir work;
  const QString out = work.filePath("out");
  const QString clips = work.filePath("clips");
  QDir().mkpath(clips);
  const QString extension = QFileInfo(clip).suffix();
  for (int i = 0; i < cycles; ++i) {
    const QString name =
        QStringLiteral("%1/c%2.%3").arg(clips).arg(i, 5, 10, QChar(u'0')).arg(extension);
    if (!QFile::link(clip, name) && !QFile::copy(clip, name)) {
      std::fprintf(stderr, "could not make %s\n", qPrintable(name));
      return 2;
    }
  }

  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", work.filePath("config"));
  // A sound output on any machine: ALSA's default device discards what it gets.
  env.insert("HOME", work.path());
  {
    QFile alsa(work.filePath(".asoundrc"));
    if (!alsa.open(QIODevice::WriteOnly)) return 2;
    alsa.write("pcm.!default { type null }\n");
  }
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  // Small JPEG pictures, numbered, so that the files written count the cycles.
  run.start(program, {"/S=" + out, "-C", "-Z", "/J=10", "/N=00000",
                      "/F=" + clips + "/*." + extension, "/P=0:00:01:00", "/G", "/+", "/Q"});
  if (!run.waitForStarted()) {
    std::fprintf(stderr, "%s did not start\n", argv[1]);
    return 1;
  }

  std::vector<Sample> samples;
  int done = 0;
  int quietMs = 0;
  while (!run.waitForFinished(250)) {
    const int now = int(QDir(out).entryList(QDir::Files).size());
    quietMs = now == done ? quietMs + 250 : 0;
    done = now;
    if (const double rss = residentBytes(run.processId()); rss > 0) samples.push_back({done, rss});
    if (quietMs > StuckMs) {
      std::fprintf(stderr, "stuck after %d cycles\n", done);
      run.kill();
      run.waitForFinished();
      return 1;
    }
  }
  done = int(QDir(out).entryList(QDir::Files).size());
  if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0 || done != cycles) {
    std::fprintf(stderr, "the run failed: exit %d, %d of %d pictures\n", run.exitCode(), done,
                 cycles);
    return 1;
  }

  for (const int at : {cycles / 10, cycles / 2, cycles * 9 / 10}) {
    for (const Sample& s : samples)
      if (s.cycles >= at) {
        std::printf("resident at cycle %5d: %7.1f MB\n", s.cycles, s.rssBytes / 1048576);
        break;
      }
  }
  const double whole = growthPerCycle(samples, cycles / 10);
  const double settled = growthPerCycle(samples, cycles / 2);
  std::printf("growth per cycle: %.1f KB from cycle %d on, %.1f KB from cycle %d on\n",
              whole / 1024, cycles / 10, settled / 1024, cycles / 2);
  if (settled > MaxGrowthBytesPerCycle) {
    std::printf("memory keeps growing: more than %.1f KB per cycle\n",
                MaxGrowthBytesPerCycle / 1024);
    return 1;
  }
  return 0;
}
