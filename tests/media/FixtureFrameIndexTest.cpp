// The generated clips carry a readable frame index after a real decode: the media tests that
// check which frame arrived depend on it. Decoded here by the ffmpeg tool that made them.
#include <gtest/gtest.h>

#include <cstring>

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "core/formats/Bitmap.h"
#include "tests/support/FrameIndex.h"
#include "tests/support/TestMedia.h"

namespace {

// One generated clip: its file name, the picture size that splits the raw decoder output into
// frames, and how many frames it holds, the last index being frameCount - 1.
struct ClipCase {
  const char* name;
  int width;
  int height;
  int frameCount;
};

// Decodes the listed frames of the first video stream to BGR24 pictures.
std::vector<Bitmap> decodeFrames(const QString& path, const ClipCase& clip,
                                 const std::vector<int>& frames) {
  QStringList select;
  // Each wanted frame becomes a select term eq(n\,N), with the comma escaped because commas
  // separate filters in -vf; joined by '+', a frame passes if any term matches, so {0,1,2,249}
  // gives eq(n\,0)+eq(n\,1)+eq(n\,2)+eq(n\,249).
  for (int n : frames) select << QString("eq(n\\,%1)").arg(n);
  QProcess ffmpeg;
  // Passthrough keeps the selected frames from being duplicated or dropped to fit a constant rate,
  // and raw bgr24 on stdout puts the pictures back to back with no header.
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-map",
                          "0:v:0", "-vf", "select='" + select.join('+') + "'", "-fps_mode",
                          "passthrough", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
  // A run still going after 60 s, or a nonzero exit, yields no pictures, which the caller's size
  // assertion then reports.
  if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitCode() != 0) {
    ADD_FAILURE() << "ffmpeg failed on " << clip.name << ": "
                  << ffmpeg.readAllStandardError().toStdString();
    return {};
  }
  const QByteArray raw = ffmpeg.readAllStandardOutput();
  // Packed bgr24 is three bytes a pixel with no row padding: 320x240 gives 960-byte rows and
  // 230400-byte frames.
  const int rowBytes = clip.width * 3;
  const qsizetype frameBytes = qsizetype(rowBytes) * clip.height;
  std::vector<Bitmap> pictures;
  // Only whole frames are cut, so a trailing partial frame is dropped and shows up as a count
  // mismatch.
  for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes) {
    Bitmap picture(clip.width, clip.height, Bitmap::Format::BGR24);
    for (int y = 0; y < clip.height; ++y)
      std::memcpy(picture.MutableRow(y), raw.constData() + at + qsizetype(y) * rowBytes, rowBytes);
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

TEST(FixtureFrameIndexTest, EveryClipReadsBackItsFrameIndexAfterDecoding) {
  const ClipCase clips[] = {
      {"frames25.avi", 320, 240, 250},
      {"frames25_silent.avi", 320, 240, 100},
      {"frames25.mp4", 320, 240, 250},
      {"frames30.mp4", 320, 240, 300},
      {"vcd.mpg", 352, 288, 125},
      {"svcd.mpg", 480, 576, 125},
      {"clip.wmv", 320, 240, 125},
      {"audio_first.avi", 320, 240, 50},
      {"two_video.avi", 320, 240, 50},
      {"two_video.mkv", 320, 240, 50},
      {"ntsc.mpg", 352, 240, 300},
      {"rate24000_1001.mp4", 160, 120, 72},
      {"rate25_1.mp4", 160, 120, 75},
      {"rate30000_1001.mp4", 160, 120, 90},
      {"rate30_1.mp4", 160, 120, 90},
      {"rate50_1.mp4", 160, 120, 150},
      {"rate60000_1001.mp4", 160, 120, 180},
      {"vfr_gap.mp4", 160, 120, 50},
  };
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.name);
    const QString path = TestMedia(clip.name);
    if (!QFileInfo::exists(path)) {
      ADD_FAILURE() << "missing fixture " << path.toStdString() << " (build target test-media)";
      continue;
    }
    // Frames 0, 1, 2 and the last, with 100 put before the last only when it lies strictly inside
    // the clip, so the list stays ascending: 250 frames give {0,1,2,100,249} and 100 frames give
    // {0,1,2,99}.
    std::vector<int> frames = {0, 1, 2, clip.frameCount - 1};
    if (clip.frameCount > 101) frames.insert(frames.begin() + 3, 100);
    const auto pictures = decodeFrames(path, clip, frames);
    ASSERT_EQ(pictures.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(ReadFrameIndex(pictures[i]), frames[i]);
  }
}

}  // namespace
