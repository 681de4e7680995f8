// Exact frames in files as everyday tools write them: video that starts after its sound (AAC in
// Matroska, a stream-copied MPEG-TS cut) or far from zero (an MP4 whose timestamps start at
// 10 s), a container that misstates its rate (WMV2 at 29.97 fps), a variable rate. For each, the
// picture grabbed at a typed timecode is the frame typed, named by its own timecode, and a
// timecode past the end gives the last frame.
#include <gtest/gtest.h>

#include <functional>

#include "core/formats/Bitmap.h"
#include "core/sources/GrabFile.h"
#include "tests/media/PlaybackHelpers.h"
#include "tests/support/FrameIndex.h"

namespace {

struct EverydayFile {
  const char* name;
  FrameRate rate;    // the rate the frames are counted in
  int frames;        // slots of that grid up to the last frame's, included
  int firstPainted;  // the index painted in frame 0
  // The slot of the frame shown at slot n: a variable rate shows the frame before in a slot no
  // frame starts in. By default n.
  std::function<int(int)> slotShownAt = nullptr;
  // The index painted in the frame of slot n; by default firstPainted + n.
  std::function<int(int)> paintedAt = nullptr;

  int shown(int n) const { return slotShownAt ? slotShownAt(n) : n; }
  int painted(int slot) const { return paintedAt ? paintedAt(slot) : firstPainted + slot; }
};

class EverydayFilesTest : public playback::FileSourceFixture<::testing::Test> {
 protected:
  QString textOf(int frame) const { return TimecodeText(FrameToTimecode(frame, source->Rate)); }

  // Types the frame's timecode, grabs, and gives the painted index and the grab's own name.
  std::pair<int, QString> grabAt(const QString& text) {
    position->SetText(text);
    source->SetPosition(*position, true);
    Bitmap picture;
    source->GrabFrame(picture, position.get());
    return {ReadFrameIndex(picture), position->GetText()};
  }
};

// First, last, both sides of several second boundaries, and a few others.
std::vector<int> framesToTry(FrameRate rate, int frames) {
  std::vector<int> tried{0, 1, 2};
  for (int second = 1; FirstFrameOfSecond(second, rate) < frames; second += 2) {
    const int first = int(FirstFrameOfSecond(second, rate));
    tried.push_back(first - 1);
    tried.push_back(first);
  }
  for (int n : {frames / 3, frames / 2 + 1, frames - 3, frames - 2, frames - 1}) tried.push_back(n);
  return tried;
}

TEST_F(EverydayFilesTest, TypedFramesAreGrabbedAndNamedExactly) {
  const auto slotOfPhoneTake = [](int slot) { return slot < 30 && slot % 2 ? slot - 1 : slot; };
  const EverydayFile files[] = {
      {"mkv_aac25_1.mkv", {25, 1}, 100, 0},
      {"mkv_aac30000_1001.mkv", {30000, 1001}, 120, 0},
      {"mkv_aac24000_1001.mkv", {24000, 1001}, 96, 0},
      {"mkv_aac50_1.mkv", {50, 1}, 200, 0},
      // The decoder places the cut's last frame (painted 408) right after the one before it.
      {"ts_cut.ts", {25, 1}, 132, 275, nullptr, [](int n) { return n == 131 ? 408 : 275 + n; }},
      {"offset10.mp4", {25, 1}, 75, 0},
      {"wmv2_2997.wmv", {30000, 1001}, 360, 0},
      {"vfr_phone.mp4", {30, 1}, 120, 0, slotOfPhoneTake},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    load(file.name);
    EXPECT_EQ(source->Rate, file.rate)
        << "counted at " << source->Rate.num << "/" << source->Rate.den;
    source->GetDuration(*position);
    EXPECT_EQ(position->GetText().toStdString(), textOf(file.frames).toStdString())
        << "the duration label";
    int tried = 0, exact = 0;
    for (int n : framesToTry(file.rate, file.frames)) {
      const int shown = file.shown(n);
      const int painted = file.painted(shown);
      const auto [index, name] = grabAt(textOf(n));
      EXPECT_EQ(index, painted) << "typed " << textOf(n).toStdString();
      EXPECT_EQ(name.toStdString(), textOf(shown).toStdString())
          << "typed " << textOf(n).toStdString();
      ++tried;
      if (index == painted && name == textOf(shown)) ++exact;
    }
    const int lastSlot = file.shown(file.frames - 1);
    const auto [index, name] = grabAt(textOf(file.frames + 50));
    EXPECT_EQ(index, file.painted(lastSlot)) << "a timecode past the end gives the last frame";
    EXPECT_EQ(name.toStdString(), textOf(lastSlot).toStdString());
    ++tried;
    if (index == file.painted(lastSlot) && name == textOf(lastSlot)) ++exact;
    // The figures the closing note gives, per file.
    std::printf("[ everyday ] %s: counted at %lld/%lld, %d of %d frames exact\n", file.name,
                static_cast<long long>(source->Rate.num), static_cast<long long>(source->Rate.den),
                exact, tried);
  }
}

}  // namespace
