// Backward steps on long-GOP video show frames kept from the decode of an earlier step: every
// frame grabbed on the way back, across the edge of a kept run and forward again, is exactly the
// frame the position names; the kept frames go on a seek elsewhere, a play, a load, and a flip
// change never shows one the wrong way up.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/formats/Bitmap.h"
#include "core/sources/FlagWait.h"
#include "core/sources/GrabFile.h"
#include "core/sources/ProgramFlags.h"
#include "media/BackStepCache.h"
#include "media/GstMediaGraph.h"
#include "media/graph.h"
#include "tests/support/FrameWaits.h"
#include "tests/media/PlaybackHelpers.h"
#include "tests/support/FrameIndex.h"
#include "tests/support/TestMedia.h"

namespace {

struct BackClip {
  const char* name;
  int frames;
};

template <class Base>
class BackStepFixture : public playback::FileSourceFixture<Base> {
 protected:
  using playback::FileSourceFixture<Base>::source;
  using playback::FileSourceFixture<Base>::position;
  using playback::FileSourceFixture<Base>::dm;

  // The frame index the grab shows and the frame the position names.
  std::pair<int, int64_t> grabbed(bool flipped = false) {
    Bitmap picture;
    source->GrabFrame(picture, position.get());
    const int64_t frameAtPosition =
        (position->Time + source->FrameDuration / 2) / source->FrameDuration;
    return {flipped ? ReadFlippedFrameIndex(picture) : ReadFrameIndex(picture), frameAtPosition};
  }

  void seekWithWait(int k) {
    position->Time =
        (int64_t(k) * UnitsPerSecond * source->Rate.den + source->Rate.num - 1) / source->Rate.num;
    source->SetPosition(*position, true);
  }

  void stepAndWait(void (TgrabFile::*step)()) {
    MoveAndWaitForFrame(*dm, [&] { (source.get()->*step)(); }, playback::FrameWaitMs);
  }

  size_t keptBytes() { return dynamic_cast<GstMediaGraph&>(dm->fg()).KeptFrameBytes(); }
};

class BackStepTest : public BackStepFixture<::testing::TestWithParam<BackClip>> {};

// From the last frame back past the start of the first kept run (or to the first frame), then
// forward past the frame the pipeline itself holds.
TEST_P(BackStepTest, StepsBackAcrossAKeptRunAndForwardAgainGrabEveryFrame) {
  load(GetParam().name);
  const int last = GetParam().frames - 1;
  seekWithWait(last);
  ASSERT_EQ(grabbed(), std::make_pair(last, int64_t(last)));
  const int lowest = std::max(0, last - BackStepCache::MaxRunFrames - 5);
  for (int k = last - 1; k >= lowest; --k) {
    stepAndWait(&TgrabFile::ReculeLow);
    ASSERT_EQ(grabbed(), std::make_pair(k, int64_t(k))) << "back to " << k;
  }
  if (lowest == 0) {
    stepAndWait(&TgrabFile::ReculeLow);
    ASSERT_EQ(grabbed(), std::make_pair(0, int64_t(0))) << "back from the first frame stays";
  }
  for (int k = lowest + 1; k <= std::min(last, lowest + 12); ++k) {
    stepAndWait(&TgrabFile::AvanceLow);
    ASSERT_EQ(grabbed(), std::make_pair(k, int64_t(k))) << "forward to " << k;
  }
  for (int k : {lowest + 11, lowest + 10}) {
    if (k > last) continue;
    stepAndWait(&TgrabFile::ReculeLow);
    ASSERT_EQ(grabbed(), std::make_pair(k, int64_t(k))) << "back again to " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, BackStepTest,
                         ::testing::Values(BackClip{"frames25.mp4", 250},
                                           BackClip{"frames30.mp4", 300},
                                           BackClip{"rate30000_1001.mp4", 90},
                                           BackClip{"rate24000_1001.mp4", 72}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (auto& c : name)
                             if (!isalnum(uint8_t(c))) c = '_';
                           return name;
                         });

class KeptFramesTest : public BackStepFixture<::testing::Test> {};

TEST_F(KeptFramesTest, GoOnASeekElsewhereAPlayAndALoadAndFollowTheFlip) {
  load("frames25.mp4");
  seekWithWait(200);
  stepAndWait(&TgrabFile::ReculeLow);
  ASSERT_EQ(grabbed(), std::make_pair(199, int64_t(199)));
  EXPECT_GT(keptBytes(), 0u);
  EXPECT_LE(keptBytes(), BackStepCache::MaxBytes);

  const size_t keptRun = keptBytes();
  seekWithWait(60);
  EXPECT_LT(keptBytes(), keptRun) << "a seek elsewhere keeps only the frame it lands on";
  stepAndWait(&TgrabFile::ReculeLow);
  EXPECT_EQ(grabbed(), std::make_pair(59, int64_t(59)));

  // Kept the right way up, then flipped: the frames shown from here are upside down.
  dm->Superposer().SetVerticalFlip(true);
  for (int k : {58, 57}) {
    stepAndWait(&TgrabFile::ReculeLow);
    EXPECT_EQ(grabbed(true), std::make_pair(k, int64_t(k))) << "flipped back to " << k;
  }
  dm->Superposer().SetVerticalFlip(false);
  stepAndWait(&TgrabFile::AvanceLow);
  EXPECT_EQ(grabbed(), std::make_pair(58, int64_t(58)));

  stepAndWait(&TgrabFile::ReculeLow);
  ASSERT_GT(keptBytes(), 0u);
  source->Play();
  EXPECT_EQ(keptBytes(), 0u) << "playing drops the kept frames";
  source->Pause();

  stepAndWait(&TgrabFile::ReculeLow);
  load("frames30.mp4");
  EXPECT_EQ(keptBytes(), 0u) << "a load drops the kept frames";
}

}  // namespace
