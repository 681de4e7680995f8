// Every frame at every common frame rate, to the very last one: the text of a frame names it, a
// seek to that text grabs it, and the grab carries its own frame's text. MPEG program streams
// reach their real last frame by timecode, by the end command and by stepping.
#include <gtest/gtest.h>

#include <QSet>

#include "core/formats/Bitmap.h"
#include "core/sources/FlagWait.h"
#include "core/sources/GrabFile.h"
#include "core/sources/ProgramFlags.h"
#include "media/graph.h"
#include "tests/support/FrameWaits.h"
#include "tests/media/PlaybackHelpers.h"
#include "tests/support/FrameIndex.h"
#include "tests/support/TestMedia.h"

namespace {

constexpr int FrameWaitMs = 10000;

struct RateClip {
  const char* name;
  FrameRate rate;
  int frames;
};

class ExactFrameTest : public playback::FileSourceFixture<::testing::Test> {
 protected:
  // The frame index the grab shows, and the text the grab gives it.
  std::pair<int, QString> grabbed() {
    Bitmap picture;
    source->GrabFrame(picture, position.get());
    return {ReadFrameIndex(picture), position->GetText()};
  }

  // A step or end command does not wait; the test waits for the frame it brings.
  void moveAndWait(void (TgrabFile::*move)()) {
    MoveAndWaitForFrame(*dm, [&] { (source.get()->*move)(); }, FrameWaitMs);
  }

  QString textOf(int frame) const { return TimecodeText(FrameToTimecode(frame, source->Rate)); }
};

TEST_F(ExactFrameTest, EveryFrameAtEveryRateRoundTripsThroughItsText) {
  const RateClip clips[] = {
      {"rate24000_1001.mp4", {24000, 1001}, 72},
      {"rate25_1.mp4", {25, 1}, 75},
      {"rate30000_1001.mp4", {30000, 1001}, 90},
      {"rate30_1.mp4", {30, 1}, 90},
      {"rate50_1.mp4", {50, 1}, 150},
      {"rate60000_1001.mp4", {60000, 1001}, 180},
  };
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.name);
    load(clip.name);
    ASSERT_EQ(source->Rate, clip.rate) << "the caps' own numerator and denominator";
    source->GetDuration(*position);
    EXPECT_EQ(position->GetText(), textOf(clip.frames)) << "the duration label";
    QSet<QString> texts;
    int exact = 0;
    for (int n = 0; n < clip.frames; ++n) {
      const QString text = textOf(n);
      texts.insert(text);
      position->SetText(text);
      source->SetPosition(*position, true);
      const auto [index, grabbedText] = grabbed();
      EXPECT_EQ(index, n) << text.toStdString();
      EXPECT_EQ(grabbedText, text) << "frame " << n;
      if (index == n && grabbedText == text) ++exact;
    }
    EXPECT_EQ(texts.size(), clip.frames) << "distinct frames have distinct texts";
    // The figure the closing note gives, per rate.
    RecordProperty(clip.name, exact);
    std::printf("[ exact    ] %s: %d of %d frames round-trip\n", clip.name, exact, clip.frames);
  }
}

TEST_F(ExactFrameTest, SecondStepsAtAnNtscRateGoFromWholeSecondToWholeSecond) {
  load("rate30000_1001.mp4");
  for (const char* expected : {"0:00:01:00", "0:00:02:00"}) {
    moveAndWait(&TgrabFile::AvanceMedium);
    EXPECT_EQ(grabbed(),
              std::make_pair(int(TimecodeToFrame(ParseTimecodeText(expected), source->Rate)),
                             QString(expected)));
  }
  moveAndWait(&TgrabFile::ReculeMedium);
  EXPECT_EQ(grabbed(), std::make_pair(30, QString("0:00:01:00")));
}

struct EndClip {
  const char* name;
  int frames;
};

// Program streams say they end where their clock references end, a few frames early.
TEST_F(ExactFrameTest, ProgramStreamsReachTheirRealLastFrame) {
  const EndClip clips[] = {{"vcd.mpg", 125}, {"svcd.mpg", 125}, {"ntsc.mpg", 300}};
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.name);
    load(clip.name);
    const int last = clip.frames - 1;
    EXPECT_EQ(source->Duration, FrameStartTime(clip.frames, source->Rate)) << "duration";

    position->SetText(textOf(last));
    source->SetPosition(*position, true);
    EXPECT_EQ(grabbed(), std::make_pair(last, textOf(last))) << "by timecode";

    source->ReculeHome();
    moveAndWait(&TgrabFile::AvanceEnd);
    EXPECT_EQ(grabbed(), std::make_pair(last, textOf(last))) << "by the end command";

    position->SetText(textOf(last - 4));
    source->SetPosition(*position, true);
    for (int k = last - 3; k <= last; ++k) {
      moveAndWait(&TgrabFile::AvanceLow);
      EXPECT_EQ(grabbed(), std::make_pair(k, textOf(k))) << "stepping to " << k;
    }
    source->AvanceLow();  // nothing after the last frame
    EXPECT_EQ(grabbed(), std::make_pair(last, textOf(last))) << "a step past the end";

    position->SetProgress(ProgressScale);
    source->SetPosition(*position, true);
    EXPECT_EQ(grabbed().first, last) << "the slider's end";
    std::printf("[ end      ] %s: last frame reached %d of %d\n", clip.name, grabbed().first,
                clip.frames);
  }
}

// The program stream demuxer lands a seek on a later key frame; the pipeline goes back and steps.
// Right after such a seek the decoder leaves out the frames it cannot decode, and a step counts
// buffers, not frames: the frame reached must be the frame asked, and stay so.
TEST_F(ExactFrameTest, SeekThatStepsToItsFrameStaysThere) {
  load("vcd.mpg");
  for (int k : {120, 100, 64, 17}) {
    position->SetText(textOf(k));
    source->SetPosition(*position, true);
    WaitUntil([] { return false; }, 300);  // whatever the sink still had to take has come
    EXPECT_EQ(grabbed(), std::make_pair(k, textOf(k)));
  }
}

struct GapCase {
  int64_t time;  // asked for
  int frame;     // the frame shown at that time
  const char* text;
};

// 25 fps with a half-second gap after frame 9: a time in the gap shows frame 9, as a player
// does, and the grab names the frame by its own time.
TEST_F(ExactFrameTest, SeekIntoAGapShowsTheFrameDisplayedThen) {
  load("vfr_gap.mp4");
  const GapCase cases[] = {
      {3'700'000, 9, "0:00:00:09"},  {6'000'000, 9, "0:00:00:09"}, {8'700'000, 9, "0:00:00:09"},
      {9'000'000, 10, "0:00:00:22"}, {3'000'000, 7, "0:00:00:07"}, {12'000'000, 18, "0:00:01:05"},
  };
  for (const auto& c : cases) {
    position->Time = c.time;
    source->SetPosition(*position, true);
    EXPECT_EQ(grabbed(), std::make_pair(c.frame, QString(c.text))) << c.time;
  }
}

TEST_F(ExactFrameTest, AsfDurationCountsFromItsFirstFrame) {
  load("clip.wmv");  // 125 frames at 25 fps, its video starting after its sound
  source->GetDuration(*position);
  EXPECT_EQ(position->GetText(), "0:00:05:00");
}

}  // namespace
