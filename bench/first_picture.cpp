// The first picture of a file as one command line, against ffmpeg doing the same:
//   pictorel +Z -C /S=dir "/F=clip.mp4" /N=0000 /B /G /Q   (the real binary, off screen)
//   ffmpeg -i clip.mp4 -frames:v 1 out.bmp
// on the 1080p long-GOP benchmark clip, or on one of the 4K clips of bench/frame_step. Both are
// timed by hyperfine in rounds that alternate which command goes first, so that a busy machine
// weighs on both alike; the figure is the median of the rounds' ratios of median wall times. Goal:
// at most 1.0.
//
// Usage: first_picture [media folder] [rounds] [1080p | uhd-h264 | uhd-hevc10]. The clip is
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

struct Timing {
  double wall = 0;  // median of the round's runs, s
  double cpu = 0;   // mean user + system, s
};

// One hyperfine round over the commands in the order given; empty on failure.
std::vector<Timing> hyperfineRound(const QStringList& commands, const QStringList& prepares,
                                   const QString& json, const QProcessEnvironment& env,
                                   bool warmUp) {
  QStringList args{"--style",       "none", "--runs", QString::number(RunsPerRound),
                   "--export-json", json};
  if (warmUp)
    args << "--warmup"
         << "1";
  for (const QString& prepare : prepares) args << "--prepare" << prepare;
  args += commands;
  if (!bench::run("hyperfine", args, env)) return {};
  QFile file(json);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonArray results = QJsonDocument::fromJson(file.readAll()).object()["results"].toArray();
  std::vector<Timing> timings;
  for (const QJsonValue& result : results) {
    const QJsonObject r = result.toObject();
    timings.push_back({r["median"].toDouble(), r["user"].toDouble() + r["system"].toDouble()});
  }
  if (timings.size() != size_t(commands.size())) return {};
  return timings;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString folder = argc > 1 && argv[1][0] && argv[1][0] != '-'
                             ? QString::fromLocal8Bit(argv[1])
                             : QStringLiteral(PICTOREL_BENCH_MEDIA_DIR);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
  const QString kind = argc > 3 ? argv[3] : "1080p";
  const QString clip = kind == "uhd-h264"     ? bench::uhdH264Clip(folder)
                       : kind == "uhd-hevc10" ? bench::uhdHevc10Clip(folder)
                                              : bench::longGopClip(folder);
  if (clip.isEmpty()) {
    std::fprintf(stderr, "could not generate the clip (ffmpeg)\n");
    return 1;
  }

  const QString work = bench::freshFolder(folder + "/first-picture-run");
  const QString ours = work + "/pictorel";
  const QString theirs = work + "/ffmpeg";
  QDir().mkpath(ours);
  QDir().mkpath(theirs);
  const QProcessEnvironment env = bench::offscreen(work + "/config");

  const QString pictorel = bench::firstPictureCommand(PICTOREL_BINARY, ours, clip);
  const QString ffmpeg = QStringList{"ffmpeg",
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-nostdin",
                                     "-y",
                                     "-i",
                                     bench::shellQuoted(clip),
                                     "-frames:v",
                                     "1",
                                     bench::shellQuoted(theirs + "/out.bmp")}
                             .join(' ');
  const QString clearOurs = "rm -f " + bench::shellQuoted(ours) + "/*";
  const QString clearTheirs = "rm -f " + bench::shellQuoted(theirs) + "/*";

  std::vector<double> ratios, ourWalls, theirWalls, ourCpu, theirCpu;
  for (int round = 0; round < rounds; ++round) {
    const bool oursFirst = round % 2 == 0;
    const QStringList commands =
        oursFirst ? QStringList{pictorel, ffmpeg} : QStringList{ffmpeg, pictorel};
    const QStringList prepares =
        oursFirst ? QStringList{clearOurs, clearTheirs} : QStringList{clearTheirs, clearOurs};
    const std::vector<Timing> t =
        hyperfineRound(commands, prepares, work + "/round.json", env, round == 0);
    if (t.empty()) {
      std::fprintf(stderr, "a hyperfine round failed\n");
      return 1;
    }
    const Timing& a = oursFirst ? t[0] : t[1];
    const Timing& b = oursFirst ? t[1] : t[0];
    ratios.push_back(a.wall / b.wall);
    ourWalls.push_back(a.wall);
    theirWalls.push_back(b.wall);
    ourCpu.push_back(a.cpu);
    theirCpu.push_back(b.cpu);
  }
  if (bench::fileCount(ours) != 1 || bench::fileCount(theirs) != 1) {
    std::fprintf(stderr, "a command wrote no picture (pictorel %d, ffmpeg %d)\n",
                 bench::fileCount(ours), bench::fileCount(theirs));
    return 1;
  }

  std::printf("clip              %s\n", qPrintable(clip));
  std::printf("rounds            %d x %d runs of each, alternating which goes first\n", rounds,
              RunsPerRound);
  std::printf("pictorel          %6.0f ms wall (median of rounds), %6.0f ms user+sys\n",
              bench::median(ourWalls) * 1e3, bench::median(ourCpu) * 1e3);
  std::printf("ffmpeg            %6.0f ms wall (median of rounds), %6.0f ms user+sys\n",
              bench::median(theirWalls) * 1e3, bench::median(theirCpu) * 1e3);
  std::printf("pictorel/ffmpeg   %6.2f    (median of the rounds' ratios; goal: at most 1.0)\n",
              bench::median(ratios));
  return 0;
}
