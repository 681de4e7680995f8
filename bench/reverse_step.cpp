// The other road for backward steps: GStreamer's reverse playback (a seek at rate -1, then step
// events), on the clip and at the start points bench/frame_step uses, in a bare pipeline
// (decoder, converter to 24-bit, app sink). Each point lands on frame s+9 by the reverse seek,
// then steps back to s; every landing and every step is timed until its frame is prerolled and
// checked to be the frame expected. Prints median, p90, wrong frames and the peak memory, to set
// against bench/frame_step's backward figures.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <vector>

#include "bench/BenchClip.h"
#include "media/GstRef.h"

namespace {

constexpr int64_t FrameNs = GST_SECOND / 25;
constexpr GstClockTime WaitNs = 30 * GST_SECOND;

// Stream time of the first frame: frame indexes count from it.
int64_t originNs = 0;

// The index of the next prerolled frame, -1 when none comes.
int64_t prerolledFrame(GstElement* sink) {
  auto sample = GstRef<GstSample>::adopt(gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), WaitNs));
  if (!sample) return -1;
  const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(sample.get()));
  if (!GST_CLOCK_TIME_IS_VALID(pts)) return -1;
  return (int64_t(pts) - originNs + FrameNs / 2) / FrameNs;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  gst_init(&argc, &argv);
  const QString clip = bench::longGopClip(argc > 1 ? argv[1] : PICTOREL_BENCH_MEDIA_DIR);
  if (clip.isEmpty()) return 1;

  GError* error = nullptr;
  const QByteArray description =
      "filesrc location=\"" + QFile::encodeName(clip) +
      "\" ! decodebin ! videoconvert ! video/x-raw,format=BGR ! appsink name=sink sync=false";
  auto pipeline =
      GstRef<GstElement>::adoptFloating(gst_parse_launch(description.constData(), &error));
  if (!pipeline) {
    std::fprintf(stderr, "reverse_step: %s\n", error ? error->message : "no pipeline");
    if (error) g_error_free(error);
    return 1;
  }
  auto sink = GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
  gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  if (gst_element_get_state(pipeline.get(), nullptr, nullptr, WaitNs) != GST_STATE_CHANGE_SUCCESS) {
    std::fprintf(stderr, "reverse_step: the pipeline did not preroll\n");
    return 1;
  }
  originNs = prerolledFrame(sink.get()) * FrameNs;

  constexpr int StartPoints = 10, StepsPerPoint = 10;
  std::vector<double> landings, steps, all;
  int wrong = 0, late = 0;
  for (int i = 0; i < StartPoints; ++i) {
    const int64_t start = 30 + int64_t(i) * 140;
    const int64_t first = start + StepsPerPoint - 1;
    QElapsedTimer t;
    t.start();
    // Backwards from the middle of the frame: the first frame shown is the one that holds it.
    gst_element_send_event(
        pipeline.get(),
        gst_event_new_seek(
            -1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
            GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_SET, originNs + first * FrameNs + FrameNs / 2));
    // Reverse playback does not clip to the segment's end exactly: a landing after the frame
    // asked for is counted late, then stepped back to it (within the landing's time).
    int64_t got = prerolledFrame(sink.get());
    if (got != first) ++late;
    while (got > first) {
      gst_element_send_event(sink.get(),
                             gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
      got = prerolledFrame(sink.get());
    }
    if (got != first) ++wrong;
    landings.push_back(t.nsecsElapsed() / 1e6);
    all.push_back(landings.back());
    for (int64_t expected = first - 1; expected >= start; --expected) {
      t.restart();
      gst_element_send_event(sink.get(),
                             gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
      if (prerolledFrame(sink.get()) != expected) ++wrong;
      steps.push_back(t.nsecsElapsed() / 1e6);
      all.push_back(steps.back());
    }
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);

  std::printf("reverse_step: reverse playback on %s, %zu backward moves\n",
              qPrintable(QFileInfo(clip).fileName()), all.size());
  std::printf(
      "  all moves back        median %7.1f ms   p90 %7.1f ms   (goal median <= 20 ms, p90 <= "
      "150 ms)\n",
      bench::median(all), bench::percentile(all, 0.9));
  std::printf("  reverse seeks (land)  median %7.1f ms   p90 %7.1f ms\n", bench::median(landings),
              bench::percentile(landings, 0.9));
  std::printf("  steps after them      median %7.1f ms   p90 %7.1f ms\n", bench::median(steps),
              bench::percentile(steps, 0.9));
  std::printf("  reverse seeks landing after their frame: %d of %zu (stepped back to it)\n", late,
              landings.size());
  std::printf("  moves ending on the wrong frame: %d (goal 0)\n", wrong);
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) == 0)
    std::printf("  peak memory (resident): %.0f MB\n", double(usage.ru_maxrss) / 1024);
  return wrong == 0 ? 0 : 2;
}
