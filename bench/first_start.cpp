// The first start on a new account, where the media framework builds its registry of plugins
// before anything decodes: the first picture of a clip named on the command line, saved by the
// real program off screen,
//   pictorel +Z -C /S=dir "/F=clip.mp4" /N=0000 /B /G /Q
// against the framework's own command line building the registry and decoding one frame,
//   gst-launch-1.0 filesrc location=clip.mp4 ! decodebin ! videoconvert ! fakesink num-buffers=1
// Each run has an account of its own: an empty home folder, cache and settings (the registry lives
// in the cache). Both are timed by hyperfine in rounds that alternate which command goes first;
// the figure is the median of the rounds' ratios of median wall times. Goal: at most 1.2.
// The program's figure runs to the picture saved and the program gone, so it bounds its time to
// the first frame from above.
//
// Usage: first_start [media folder] [rounds]. The clip (bench/frame_step's 1080p clip) is
// generated there once and reused.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

#include "bench/BenchClip.h"
#include "bench/batch_tools.h"

namespace {

constexpr int RunsPerRound = 3;

// The median wall times (s) of one hyperfine round over the commands in the order given; empty
// on failure.
std::vector<double> hyperfineRound(const QStringList& commands, const QString& prepare,
                                   const QString& json, const QProcessEnvironment& env) {
  QStringList args{"--style",       "none", "--runs",    QString::number(RunsPerRound),
                   "--export-json", json,   "--prepare", prepare};
  args += commands;
  if (!bench::run("hyperfine", args, env)) return {};
  QFile file(json);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonArray results = QJsonDocument::fromJson(file.readAll()).object()["results"].toArray();
  std::vector<double> medians;
  for (const QJsonValue& result : results)
    medians.push_back(result.toObject()["median"].toDouble());
  if (medians.size() != size_t(commands.size())) return {};
  return medians;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString folder = argc > 1 && argv[1][0] ? QString::fromLocal8Bit(argv[1])
                                                : QStringLiteral(PICTOREL_BENCH_MEDIA_DIR);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
  const QString clip = bench::longGopClip(folder);
  if (clip.isEmpty()) {
    std::fprintf(stderr, "could not generate the clip (ffmpeg)\n");
    return 1;
  }

  const QString work = bench::freshFolder(folder + "/first-start-run");
  const QString home = work + "/home";
  const QString pictures = work + "/pictures";
  QDir().mkpath(pictures);
  // A new account: nothing in its home; the framework's registry goes to its cache.
  QProcessEnvironment env = bench::offscreen(home + "/.config");
  env.insert("HOME", home);
  env.insert("XDG_CACHE_HOME", home + "/.cache");
  env.insert("XDG_DATA_HOME", home + "/.local/share");
  env.remove("GST_REGISTRY");
  env.remove("GST_REGISTRY_1_0");
  const QString newAccount =
      "rm -rf " + bench::shellQuoted(home) + " && mkdir -p " + bench::shellQuoted(home);

  const QString pictorel = bench::firstPictureCommand(PICTOREL_BINARY, pictures, clip);
  const QString gstLaunch =
      "gst-launch-1.0 -q filesrc location=" + bench::shellQuoted(clip) +
      " ! decodebin ! videoconvert ! video/x-raw,format=BGR ! fakesink num-buffers=1";

  std::vector<double> ratios, ours, theirs;
  for (int round = 0; round < rounds; ++round) {
    const bool oursFirst = round % 2 == 0;
    const QStringList commands =
        oursFirst ? QStringList{pictorel, gstLaunch} : QStringList{gstLaunch, pictorel};
    const std::vector<double> t = hyperfineRound(commands, newAccount, work + "/round.json", env);
    if (t.empty()) {
      std::fprintf(stderr, "a hyperfine round failed\n");
      return 1;
    }
    const double a = oursFirst ? t[0] : t[1];
    const double b = oursFirst ? t[1] : t[0];
    ratios.push_back(a / b);
    ours.push_back(a);
    theirs.push_back(b);
  }
  if (bench::fileCount(pictures) < 1) {
    std::fprintf(stderr, "the program saved no picture\n");
    return 1;
  }
  std::printf("clip              %s (1920x1080 H.264), a new account every run\n",
              qPrintable(clip));
  std::printf("rounds            %d x %d runs of each, alternating which goes first\n", rounds,
              RunsPerRound);
  std::printf("pictorel          %6.0f ms to the first picture saved (median of rounds)\n",
              bench::median(ours) * 1e3);
  std::printf("gst-launch-1.0    %6.0f ms to build the registry and decode one frame\n",
              bench::median(theirs) * 1e3);
  std::printf("pictorel/gst      %6.2f    (median of the rounds' ratios; goal: at most 1.2)\n",
              bench::median(ratios));
  return 0;
}
