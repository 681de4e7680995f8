/*
 * Checks the timecode arithmetic that turns media times (where the default frame lasts 400,000
 * units) and frame numbers at exact rational rates into hours:minutes:seconds:frames codes, their
 * text and their packed form, and back again. Times go through TimeToTimecode and TimecodeToTime,
 * frame numbers through FrameToTimecode and TimecodeToFrame, and text through TimecodeText and
 * ParseTimecodeText, so most tests chain these calls and compare the two ends. Further tests cover
 * progress in millionths of the duration, saturation at the 64-bit limits, StrToIntSafe and the
 * empty TGrab source, which resets the globals HasAudio and SourceReady.
 */
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <utility>

#include "core/formats/Bitmap.h"
#include "core/settings/PSFunctions.h"
#include "core/sources/GrabUnit.h"
#include "core/sources/ProgramFlags.h"

namespace {

// One conversion case; `what` is printed with a failure so the failing row can be told apart.
struct TimeToTextCase {
  const char* what;
  int64_t time;
  int64_t offset;
  const char* text;
};

// With FileTimecodeOffset a time 100 units short of a frame boundary already shows the next frame,
// while with DiscTimecodeOffset it stays in the frame it is in: 399,900 gives frame 1 for a file
// but frame 0 for a disc.
TEST(TimecodeTest, TimeToTextFollowsTheRoundingOfEachSourceKind) {
  const TimeToTextCase cases[] = {
      {"file, zero", 0, FileTimecodeOffset, "0:00:00:00"},
      {"file, 100 before frame 1 carries into it", 400'000 - 100, FileTimecodeOffset, "0:00:00:01"},
      {"file, 100 before second 1", UnitsPerSecond - 100, FileTimecodeOffset, "0:00:01:00"},
      {"file, one hour", 3600 * UnitsPerSecond, FileTimecodeOffset, "1:00:00:00"},
      {"disc, 100 before frame 1 stays", 400'000 - 100, DiscTimecodeOffset, "0:00:00:00"},
      {"disc, 100 before second 1", UnitsPerSecond - 100, DiscTimecodeOffset, "0:00:00:24"},
      {"file, 65 s and 12 frames", 65 * UnitsPerSecond + 12 * 400'000, FileTimecodeOffset,
       "0:01:05:12"},
      {"file, 12 hours", 12 * 3600 * UnitsPerSecond, FileTimecodeOffset, "12:00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimecodeText(TimeToTimecode(c.time, DefaultFrameDuration, c.offset)), QString(c.text))
        << c.what;
  }
}

struct ParseCase {
  const char* text;
  int64_t time;
};

// As the cases show, a single field counts frames and two fields give hours then frames; fields
// that are not numbers read as zero, spaces around fields are ignored, and minutes past 59 are not
// carried or refused.
TEST(TimecodeTest, ParsedTextConvertsToTheStartOfItsFrame) {
  const ParseCase cases[] = {
      {"0:10:00:00", 600 * UnitsPerSecond},
      {"1:2:3:4", 3723 * UnitsPerSecond + 4 * 400'000},
      {"5", 2'000'000},
      {"90", 90 * 400'000},  // frames beyond 24 are kept as they are
      {"1:30", 3600 * UnitsPerSecond + 30 * 400'000},
      {"", 0},
      {"a:b:c:d", 0},
      {":::", 0},
      {" 0 : 00 : 02 : 05 ", 2 * UnitsPerSecond + 5 * 400'000},
      {"0:61:00:00", 61 * 60 * UnitsPerSecond},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimecodeToTime(ParseTimecodeText(c.text), DefaultFrameDuration), c.time) << c.text;
  }
}

// Each field is kept in one byte with no range check, so 300 hours keeps only its low byte, 260
// frames becomes 4, and 70 minutes and 99 seconds stay as given; a negative hour survives the
// round trip through text.
TEST(TimecodeTest, ParseReadsOneTo1_02_03_04AndKeepsBytesAsGiven) {
  EXPECT_EQ(TimecodeText(ParseTimecodeText("1:2:3:4")), "1:02:03:04");
  const TTimecode wide = ParseTimecodeText("300:70:99:260");
  EXPECT_EQ(wide.Hours, int8_t(uint8_t(300 & 0xFF)));
  EXPECT_EQ(wide.Minutes, 70);
  EXPECT_EQ(wide.Seconds, 99);
  EXPECT_EQ(wide.Frames, 260 & 0xFF);
  EXPECT_EQ(TimecodeText(ParseTimecodeText("-1:00:00:00")), "-1:00:00:00");
}

// All 1,500 frame starts of the first minute must survive time to code to time, and also time to
// code to text to code to time.
TEST(TimecodeTest, RoundTripOnEveryFrameStartOfAMinute) {
  for (int64_t t = 0; t < 60 * UnitsPerSecond; t += DefaultFrameDuration) {
    const TTimecode code = TimeToTimecode(t, DefaultFrameDuration, FileTimecodeOffset);
    ASSERT_EQ(TimecodeToTime(code, DefaultFrameDuration), t);
    ASSERT_EQ(TimecodeToTime(ParseTimecodeText(TimecodeText(code)), DefaultFrameDuration), t);
  }
}

// The rates of camcorders, phones, film and television.
const FrameRate Rates[] = {{24000, 1001}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}};

// Gives "num/den", for example "30000/1001", as the trace label of a rate.
std::string rateName(FrameRate rate) {
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

// For each rate, every frame from 0 to the first frame of second 600, and 200 frames either side
// of the first frame of hour 1, must come back from its parsed text, map from its start time to
// its own code and back, and follow its predecessor in the count.
TEST(ExactRateTimecodeTest, EveryFrameOfTheFirstTenMinutesAndAroundAnHourRoundTrips) {
  for (const FrameRate rate : Rates) {
    SCOPED_TRACE(rateName(rate));
    const int64_t perTenMinutes = FirstFrameOfSecond(600, rate);
    const int64_t hour = FirstFrameOfSecond(3600, rate);
    for (const auto& [from, to] :
         {std::pair{int64_t(0), perTenMinutes}, {hour - 200, hour + 200}}) {
      // Seeds the predecessor with the frame before the range, frame -1 for the range starting at
      // 0, so the first frame is checked too.
      TTimecode previous = FrameToTimecode(from - 1, rate);
      for (int64_t n = from; n < to; ++n) {
        const TTimecode code = FrameToTimecode(n, rate);
        const QString text = TimecodeText(code);
        ASSERT_EQ(TimecodeToFrame(ParseTimecodeText(text), rate), n) << text.toStdString();
        // The start of the frame (as positions give it, rounded down) shows that frame's text.
        const int64_t start = FrameStartTime(n, rate);
        ASSERT_EQ(TimeToTimecode(start, rate, FileTimecodeOffset), code) << n;
        ASSERT_EQ(TimecodeToTime(code, rate), start) << n;
        // Distinct frames, distinct texts: the count runs 0, 1, ... within each second.
        const bool nextInSecond =
            code.Seconds == previous.Seconds && code.Frames == previous.Frames + 1;
        // A code either follows the previous one within the same second or opens a new second at
        // frame 0; a repeated or skipped count fails here.
        ASSERT_TRUE(nextInSecond || code.Frames == 0) << text.toStdString();
        previous = code;
      }
    }
  }
}

struct NamedFrameCase {
  FrameRate rate;
  const char* text;
  int64_t frame;
};

// A whole second names the first frame whose start lies in it: at 30000/1001 frame n starts at n
// times 1001/30000 s, so second 33 runs from frame 990 to frame 1018, and frame count 29 of second
// 33 lands on frame 1019, the same frame as 0:00:34:00.
TEST(ExactRateTimecodeTest, WholeSecondsNameTheFirstFrameThatStartsInThem) {
  const NamedFrameCase cases[] = {
      {{30000, 1001}, "0:00:01:00", 30},  // 1.001 s; frame 29 starts at 0.968 s
      {{30000, 1001}, "0:00:00:29", 29},
      {{30000, 1001}, "0:00:40:00", 1199},  // 39.9666 s holds frame 1198
      {{30000, 1001}, "0:00:33:28", 1018},  // second 33 holds only 29 frames
      {{30000, 1001}, "0:00:33:29", 1019},  // a count past its second carries on
      {{30000, 1001}, "0:00:34:00", 1019},
      {{30000, 1001}, "1:00:00:00", 107893},
      {{24000, 1001}, "0:00:01:00", 24},
      {{60000, 1001}, "0:00:01:00", 60},
      {{25, 1}, "0:00:00:90", 90},
      {{25, 1}, "0:01:05:12", 1637},
      {{50, 1}, "0:00:02:49", 149},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rateName(c.rate) + " " + c.text);
    EXPECT_EQ(TimecodeToFrame(ParseTimecodeText(c.text), c.rate), c.frame);
    // The same frame must also come from the start time of the timecode, through FrameAtTime.
    EXPECT_EQ(
        FrameAtTime(TimecodeToTime(ParseTimecodeText(c.text), c.rate), c.rate, FileTimecodeOffset),
        c.frame);
  }
}

// At 25/1 the exact-rate calls must match the fixed 400,000-unit frame calls both for times and
// for parsed text.
TEST(ExactRateTimecodeTest, At25FramesPerSecondTheExactArithmeticIsTheOldOne) {
  const FrameRate pal{25, 1};
  // The step of 99,991 units does not divide a frame, so the sampled times fall at changing points
  // inside frames; adding 1,000 makes the first time 0.
  for (int64_t t = -1000; t < 130 * UnitsPerSecond; t += 99'991) {
    ASSERT_EQ(TimeToTimecode(t + 1000, pal, FileTimecodeOffset),
              TimeToTimecode(t + 1000, DefaultFrameDuration, FileTimecodeOffset))
        << t;
  }
  for (const char* text : {"0:10:00:00", "1:2:3:4", "5", "90", "1:30", "", "0:61:00:00"})
    EXPECT_EQ(TimecodeToTime(ParseTimecodeText(text), pal),
              TimecodeToTime(ParseTimecodeText(text), DefaultFrameDuration))
        << text;
}

struct SecondsStepCase {
  FrameRate rate;
  const char* from;
  int64_t seconds;
  const char* to;
};

// Stepping by seconds keeps the frame count within the second; when the target second lacks that
// count, the frame carries into the following second.
TEST(ExactRateTimecodeTest, SecondsStepsKeepTheFrameCountOfTheSecond) {
  const SecondsStepCase cases[] = {
      {{30000, 1001}, "0:00:00:00", 1, "0:00:01:00"},
      {{30000, 1001}, "0:00:39:00", 1, "0:00:40:00"},
      {{30000, 1001}, "0:00:40:17", -1, "0:00:39:17"},
      {{30000, 1001}, "0:00:32:29", 1, "0:00:34:00"},  // second 33 has no frame 29
      {{30000, 1001}, "0:00:10:05", 60, "0:01:10:05"},
      {{30000, 1001}, "0:01:10:05", -60, "0:00:10:05"},
      {{24000, 1001}, "0:00:05:23", 1, "0:00:06:23"},
      {{25, 1}, "0:00:07:24", 1, "0:00:08:24"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rateName(c.rate) + " " + c.from);
    const int64_t from = TimecodeToFrame(ParseTimecodeText(c.from), c.rate);
    EXPECT_EQ(TimecodeText(FrameToTimecode(FrameAfterSeconds(from, c.seconds, c.rate), c.rate)),
              c.to);
  }
}

// The packed value holds hours in the low byte, then minutes, seconds and frames, so hours of -2
// appear as 0xFE; FromPacked must give back the same code.
TEST(TimecodeTest, PackedFormHoldsHoursMinutesSecondsFramesFromTheLowByte) {
  const TTimecode code{-2, 3, 4, 5};
  EXPECT_EQ(code.Packed(), 0x050403FEu);
  EXPECT_EQ(TTimecode::FromPacked(0x050403FEu), code);
}

// Conversions fed the extreme int64 values must clamp to the limits instead of overflowing into
// the opposite sign.
TEST(ExactRateTimecodeTest, AbsurdPositionsSaturateInsteadOfWrappingRound) {
  constexpr int64_t Max = std::numeric_limits<int64_t>::max();
  constexpr int64_t Min = std::numeric_limits<int64_t>::min();
  const FrameRate ntsc{30000, 1001};
  EXPECT_EQ(FrameStartTime(Max, ntsc), Max);
  EXPECT_EQ(FrameStartTime(Min, ntsc), Min);
  EXPECT_GT(FrameAtTime(Max, ntsc, FileTimecodeOffset), 0);
  EXPECT_EQ(FrameAfterSeconds(Max / 2, Max, ntsc), Max);
  EXPECT_LT(FrameAfterSeconds(Min / 2, Min, ntsc), Min / 2);  // clamped, not wrapped round
  EXPECT_EQ(ProgressToTime(Max, Max), Max);
}

// Progress is position over duration in millionths, truncated: 1 of 3 gives 333,333; a zero or
// negative duration gives 0.
TEST(ProgressTest, MillionthsOfTheDurationTruncated) {
  EXPECT_EQ(TimeToProgress(5, 0), 0);
  EXPECT_EQ(TimeToProgress(5, -1), 0);
  EXPECT_EQ(TimeToProgress(100 * UnitsPerSecond, 100 * UnitsPerSecond), 1'000'000);
  EXPECT_EQ(TimeToProgress(1, 3), 333'333);
  EXPECT_EQ(ProgressToTime(500'000, 100 * UnitsPerSecond), 50 * UnitsPerSecond);
  // Ten days of media: the product exceeds 64 bits and must still come out right.
  const int64_t tenDays = 10 * 86400 * UnitsPerSecond;
  EXPECT_EQ(TimeToProgress(tenDays / 2, tenDays), 500'000);
}

// Leading and trailing spaces, tabs and line breaks are trimmed and a sign is allowed; anything
// else in the text, hexadecimal, decimals or a value outside the int range makes the result 0,
// while -2147483648 is still read.
TEST(StrToIntSafeTest, TrimsAndGivesZeroOnAnyFailure) {
  const std::pair<const char*, int> cases[] = {
      {"42", 42},
      {"  -7\t", -7},
      {"+8", 8},
      {"\r\n12\r\n", 12},
      {"", 0},
      {"abc", 0},
      {"12a", 0},
      {"1 2", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", int(-2147483648LL)},
      {"0x10", 0},
      {"3.5", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(StrToIntSafe(text), value) << text;
}

// HasAudio is set beforehand so that its clearing by the constructor can be seen; SetVolume only
// stores Volume, so GetVolume keeps reporting 10000.
TEST(EmptySourceTest, BehavesAsTheEmptyWindow) {
  HasAudio = true;
  TGrab empty;
  EXPECT_FALSE(HasAudio) << "creating any source clears HasAudio";
  EXPECT_EQ(empty.GetState(), 2);
  EXPECT_EQ(empty.GetVolume(), 10000);
  EXPECT_EQ(empty.Volume, 100 * 100) << "the volume preference as a 0..10000 value";
  EXPECT_EQ(empty.FrameDuration, 400'000);
  EXPECT_FALSE(empty.IsTape);
  EXPECT_EQ(empty.Description, "Click on a button to load a video");
  EXPECT_EQ(empty.Render(nullptr), 0);
  EXPECT_FALSE(empty.AvanceTrack());
  EXPECT_FALSE(empty.ReculeTrack());

  TGrabPosition position;
  empty.GetPosition(position);
  empty.GetDuration(position);
  EXPECT_EQ(position.GetText(), "");
  EXPECT_EQ(position.GetProgress(), 0);

  empty.SetVolume(1234);
  EXPECT_EQ(empty.Volume, 1234);
  EXPECT_EQ(empty.GetVolume(), 10000);
}

// SourceReady is set first so that its clearing by GrabFrame shows; the bitmap is resized to 384
// by 288 and the marker pixel written beforehand must keep its value.
TEST(EmptySourceTest, GrabFrameClearsSourceReadyAndSizesTheBitmapOnly) {
  SourceReady = true;
  TGrab empty;
  Bitmap bitmap(2, 2);
  bitmap.MutableRow(0)[0] = 77;
  empty.GrabFrame(bitmap);
  EXPECT_FALSE(SourceReady);
  EXPECT_EQ(bitmap.Width(), 384);
  EXPECT_EQ(bitmap.Height(), 288);
  EXPECT_EQ(bitmap.Row(0)[0], 77) << "pixels are not touched";
}

}  // namespace
