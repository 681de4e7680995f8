// One-frame steps forward and backward, each until the new frame is held, paused at spread
// positions of a clip:
//   1080p  60 s of 1920x1080 H.264, 25 fps, 10 s groups of pictures (the default)
//   uhd-h264   10 s of 3840x2160 H.264, 30 fps, 2 s groups of pictures
//   uhd-hevc10 10 s of 3840x2160 10-bit HEVC in BT.2020 HLG, 29.97 fps, 1 s groups of pictures
// At each position: ten steps forward then ten back over them; from a fresh seek elsewhere, ten
// steps back at once over frames never shown (the first of them decodes from the key frame and
// keeps a run of frames before it); from another seek, the same after the video has stood still
// for a second, as a user who typed a timecode then steps back (the frames before it have been
// decoded meanwhile).
// Prints the median and the 90th percentile of each, the first steps back after a seek, the
// memory the kept frames took, checks that every step landed on the next (previous) frame, and
// prints the process's peak memory and what the bare decoder takes per frame on this machine
// (gst-launch-1.0, the physical bound of a forward step). bench/reverse_step measures the other
// road for backward steps.
//
// Usage: frame_step [media folder] [1080p | uhd-h264 | uhd-hevc10]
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

struct ClipChoice {
  QString clip;
  const char* goalForward;
};

ClipChoice chooseClip(const QString& folder, const QString& name) {
  if (name == "uhd-h264") return {bench::uhdH264Clip(folder), "40"};
  if (name == "uhd-hevc10") return {bench::uhdHevc10Clip(folder), "40"};
  return {bench::longGopClip(folder), "20"};
}

// Milliseconds per frame of a whole decode by a bare gst-launch-1.0 pipeline; 0 on failure.
double bareDecodeMsPerFrame(const QString& clip, int64_t frames, bool convert) {
  const QString tail = convert ? "videoconvert ! video/x-raw,format=BGR ! fakesink sync=false"
                               : "fakesink sync=false";
  QElapsedTimer t;
  t.start();
  const bool ok = bench::runQuiet(
      "sh", {"-c", "gst-launch-1.0 -q filesrc location='" + clip + "' ! decodebin ! " + tail});
  return ok && frames > 0 ? t.nsecsElapsed() / 1e6 / double(frames) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString folder = argc > 1 && argv[1][0] ? QString::fromLocal8Bit(argv[1])
                                                : QStringLiteral(PICTOREL_BENCH_MEDIA_DIR);
  const ClipChoice choice = chooseClip(folder, argc > 2 ? argv[2] : "1080p");
  const QString clip = choice.clip;
  if (clip.isEmpty()) return 1;
  Tdm dm;
  TgrabFile source(clip, dm);
  TGrabFilePosition position(&source, 0);
  if (source.Render(nullptr) != RenderOk) return 1;
  const int64_t frameCount = source.Duration / source.FrameDuration;

  constexpr int StartPoints = 10, StepsPerPoint = 10;
  const int64_t spacing = (frameCount - 100) / StartPoints;
  std::vector<double> forward, backOverShown, backFresh, decoding, backRested, rested;
  size_t keptBytes = 0;
  int wrong = 0;
  auto keptNow = [&] {
    keptBytes = std::max(keptBytes, dynamic_cast<GstMediaGraph&>(dm.fg()).KeptFrameBytes());
  };
  auto step = [&](void (TgrabFile::*op)(), int64_t expectedFrame, std::vector<double>& times) {
    QElapsedTimer t;
    t.start();
    std::atomic<bool>& arrived = dm.Superposer().Arrivals().SeekFrameArrived;
    arrived = false;
    (source.*op)();
    WaitUntil([&] { return arrived.load(); }, 20000);
    times.push_back(t.nsecsElapsed() / 1e6);
    source.GetPosition(position);
    const int64_t landed = frameOf(source, position.Time);
    if (landed != expectedFrame && ++wrong <= 5)
      std::fprintf(stderr, "  a step to frame %lld landed on frame %lld after %.0f ms\n",
                   static_cast<long long>(expectedFrame), static_cast<long long>(landed),
                   times.back());
  };
  auto seek = [&](int64_t frame) {
    position.Time = frame * source.FrameDuration;
    source.SetPosition(position, true);
  };
  for (int i = 0; i < StartPoints; ++i) {
    const int64_t startFrame = 30 + int64_t(i) * spacing;  // spread, away from key frames
    seek(startFrame);
    for (int s = 1; s <= StepsPerPoint; ++s) step(&TgrabFile::AvanceLow, startFrame + s, forward);
    for (int s = StepsPerPoint - 1; s >= 0; --s)
      step(&TgrabFile::ReculeLow, startFrame + s, backOverShown);
    keptNow();

    const int64_t freshFrame = startFrame + spacing / 2;
    seek(freshFrame);
    for (int s = 1; s <= StepsPerPoint; ++s) {
      step(&TgrabFile::ReculeLow, freshFrame - s, backFresh);
      if (s == 1) decoding.push_back(backFresh.back());
      keptNow();
    }

    const int64_t restFrame = startFrame + spacing * 3 / 4;
    seek(restFrame);
    WaitUntil([] { return false; }, 1000);  // the user reads the frame; the machine is idle
    for (int s = 1; s <= StepsPerPoint; ++s) {
      step(&TgrabFile::ReculeLow, restFrame - s, backRested);
      if (s == 1) {
        rested.push_back(backRested.back());
        if (rested.back() > 200)
          std::fprintf(stderr, "  the first step back to frame %lld, 1 s after its seek, took %.0f ms\n",
                       static_cast<long long>(restFrame - 1), rested.back());
      }
      keptNow();
    }
  }
  std::vector<double> backward = backOverShown;
  backward.insert(backward.end(), backFresh.begin(), backFresh.end());
  backward.insert(backward.end(), backRested.begin(), backRested.end());
  std::printf("frame_step: %zu steps forward, %zu back, on %s\n", forward.size(), backward.size(),
              qPrintable(QFileInfo(clip).fileName()));
  std::printf(
      "  forward  (AvanceLow)  median %7.2f ms   p90 %7.2f ms   (goal median <= %s ms)\n",
      bench::median(forward), bench::percentile(forward, 0.9), choice.goalForward);
  std::printf(
      "  backward (ReculeLow)  median %7.2f ms   p90 %7.2f ms   (goal median <= 20 ms, p90 <= "
      "150 ms)\n",
      bench::median(backward), bench::percentile(backward, 0.9));
  std::printf("    back over frames just shown:   median %7.2f ms   p90 %7.2f ms\n",
              bench::median(backOverShown), bench::percentile(backOverShown, 0.9));
  std::printf("    back from a fresh seek:        median %7.2f ms   p90 %7.2f ms\n",
              bench::median(backFresh), bench::percentile(backFresh, 0.9));
  std::printf(
      "    first step back at once after a seek (decodes a run, %zu): median %7.1f ms   max "
      "%7.1f ms\n",
      decoding.size(), bench::median(decoding), bench::percentile(decoding, 1.0));
  std::printf(
      "  first step back 1 s after a seek (%zu): median %7.1f ms   max %7.1f ms   (goal median "
      "<= 50 ms, max <= 200 ms)\n",
      rested.size(), bench::median(rested), bench::percentile(rested, 1.0));
  std::printf("    kept frames at most %.0f MB (bound 256 MB)\n", double(keptBytes) / (1 << 20));
  std::printf("  steps landing on the wrong frame: %d (goal 0)\n", wrong);
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) == 0)
    std::printf("  peak memory (resident): %.0f MB   (goal for the 4K clips <= 600 MB)\n",
                double(usage.ru_maxrss) / 1024);
  std::printf(
      "  bare decode by gst-launch-1.0: %.2f ms a frame, %.2f ms with the conversion to 24-bit\n",
      bareDecodeMsPerFrame(clip, frameCount, false), bareDecodeMsPerFrame(clip, frameCount, true));
  return wrong == 0 ? 0 : 2;
}
