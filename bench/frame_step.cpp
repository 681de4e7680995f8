// One-frame steps forward and backward, each until the new frame is held, paused at spread
// positions of a 60 s 1920x1080 H.264 clip with 10 s GOPs. At each position: ten steps forward
// then ten back over them; then, from a fresh seek elsewhere, ten steps back over frames never
// shown (the first of them decodes from the key frame and keeps a run of frames before it).
// Prints the median and the 90th percentile of each (goals: forward median <= 20 ms; backward
// median <= 20 ms and p90 <= 150 ms, over all the steps back), the steps back that decoded, the
// memory the kept frames took, checks that every step landed on the next (previous) frame, and
// prints the process's peak memory. bench/reverse_step measures the other road.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/BenchClip.h"
#include "core/formats/Bitmap.h"
#include "core/sources/FlagWait.h"
#include "core/sources/GrabFile.h"
#include "core/sources/ProgramFlags.h"
#include "media/GstMediaGraph.h"
#include "media/graph.h"

namespace {

int64_t frameOf(const TgrabFile& source, int64_t time) {
  return (time + source.FrameDuration / 2) / source.FrameDuration;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString clip = bench::longGopClip(argc > 1 ? argv[1] : PICTOREL_BENCH_MEDIA_DIR);
  if (clip.isEmpty()) return 1;
  Tdm dm;
  TgrabFile source(clip, dm);
  TGrabFilePosition position(&source, 0);
  if (source.Render(nullptr) != RenderOk) return 1;

  constexpr int StartPoints = 10, StepsPerPoint = 10;
  std::vector<double> forward, backOverShown, backFresh, decoding;
  size_t keptBytes = 0;
  int wrong = 0;
  auto step = [&](void (TgrabFile::*op)(), int64_t expectedFrame, std::vector<double>& times) {
    QElapsedTimer t;
    t.start();
    std::atomic<bool>& arrived = dm.Superposer().Arrivals().SeekFrameArrived;
    arrived = false;
    (source.*op)();
    WaitUntil([&] { return arrived.load(); }, 20000);
    times.push_back(t.nsecsElapsed() / 1e6);
    source.GetPosition(position);
    if (frameOf(source, position.Time) != expectedFrame) ++wrong;
  };
  for (int i = 0; i < StartPoints; ++i) {
    const int64_t startFrame = 30 + int64_t(i) * 140;  // spread over 58 s, away from key frames
    position.Time = startFrame * source.FrameDuration;
    source.SetPosition(position, true);
    for (int s = 1; s <= StepsPerPoint; ++s) step(&TgrabFile::AvanceLow, startFrame + s, forward);
    for (int s = StepsPerPoint - 1; s >= 0; --s)
      step(&TgrabFile::ReculeLow, startFrame + s, backOverShown);
    keptBytes = std::max(keptBytes, dynamic_cast<GstMediaGraph&>(dm.fg()).KeptFrameBytes());

    const int64_t freshFrame = startFrame + 70;
    position.Time = freshFrame * source.FrameDuration;
    source.SetPosition(position, true);
    for (int s = 1; s <= StepsPerPoint; ++s) {
      step(&TgrabFile::ReculeLow, freshFrame - s, backFresh);
      if (s == 1) decoding.push_back(backFresh.back());
      keptBytes = std::max(keptBytes, dynamic_cast<GstMediaGraph&>(dm.fg()).KeptFrameBytes());
    }
  }
  std::vector<double> backward = backOverShown;
  backward.insert(backward.end(), backFresh.begin(), backFresh.end());
  std::printf("frame_step: %zu steps forward, %zu back, on %s\n", forward.size(), backward.size(),
              qPrintable(QFileInfo(clip).fileName()));
  std::printf("  forward  (AvanceLow)  median %7.2f ms   p90 %7.2f ms   (goal median <= 20 ms)\n",
              bench::median(forward), bench::percentile(forward, 0.9));
  std::printf(
      "  backward (ReculeLow)  median %7.2f ms   p90 %7.2f ms   (goal median <= 20 ms, p90 <= "
      "150 ms)\n",
      bench::median(backward), bench::percentile(backward, 0.9));
  std::printf("    back over frames just shown:   median %7.2f ms   p90 %7.2f ms\n",
              bench::median(backOverShown), bench::percentile(backOverShown, 0.9));
  std::printf("    back from a fresh seek:        median %7.2f ms   p90 %7.2f ms\n",
              bench::median(backFresh), bench::percentile(backFresh, 0.9));
  std::printf(
      "    first step back after a seek (decodes a run, %zu): median %7.1f ms   max %7.1f ms\n",
      decoding.size(), bench::median(decoding), bench::percentile(decoding, 1.0));
  std::printf("    kept frames at most %.0f MB (bound 256 MB)\n", double(keptBytes) / (1 << 20));
  std::printf("  steps landing on the wrong frame: %d (goal 0)\n", wrong);
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) == 0)
    std::printf("  peak memory (resident): %.0f MB\n", double(usage.ru_maxrss) / 1024);
  return wrong == 0 ? 0 : 2;
}
