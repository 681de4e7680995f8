// When the frames of the generated files were filmed: the DV fixtures' stamps frame by frame
// (scripts/test-media/dv.sh: takes of 60, 75 and 50 frames begun at 2004-05-01 10:00:00,
// 2004-05-01 11:15:20 and 2004-06-02 09:05:00, each stamp one second on every 25 frames), and
// the creation time of the mp4 and Matroska clips plus the frame's time.
#include <gtest/gtest.h>

#include <QObject>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "core/sources/FlagWait.h"
#include "media/GstRecordingTimes.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TimeZoneForTest.h"

namespace {

constexpr int64_t Frame25 = 400'000;  // one frame at 25 fps, in 100 ns units

struct Answer {
  bool given = false;
  std::optional<RecordingTime> when;
};

Answer lookup(RecordingTimes& times, const QString& path, int64_t frameTime) {
  QObject receiver;
  Answer answer;
  times.Lookup(path, frameTime, &receiver, [&](std::optional<RecordingTime> when) {
    answer.given = true;
    answer.when = when;
    WakeWaiters();
  });
  EXPECT_TRUE(WaitUntil([&] { return answer.given; }, 30'000)) << path.toStdString();
  return answer;
}

RecordingTime stamp(int year, int month, int day, int h, int m, int s) {
  RecordingTime when;
  when.Date = QDate(year, month, day);
  when.Time = QTime(h, m, s);
  return when;
}

struct StampCase {
  const char* fixture;
  int64_t frame;
  std::optional<RecordingTime> expected;
};

}  // namespace

TEST(RecordingTimesTest, EachDvFrameGivesItsOwnCamcorderStamp) {
  GstRecordingTimes times;
  const StampCase cases[] = {
      {"dv_type2.avi", 10, stamp(2004, 5, 1, 10, 0, 0)},
      {"dv_type2.avi", 30, stamp(2004, 5, 1, 10, 0, 1)},
      {"dv_type2.avi", 70, stamp(2004, 5, 1, 11, 15, 20)},
      {"dv_type2.avi", 90, stamp(2004, 5, 1, 11, 15, 21)},
      {"dv_type2.avi", 140, stamp(2004, 6, 2, 9, 5, 0)},
      {"dv_type1.avi", 59, stamp(2004, 5, 1, 10, 0, 2)},
      {"dv_type1.avi", 60, stamp(2004, 5, 1, 11, 15, 20)},
      {"dv_takes.dv", 134, stamp(2004, 5, 1, 11, 15, 22)},
      {"dv_takes.dv", 135, stamp(2004, 6, 2, 9, 5, 0)},
      {"dv_type2.avi", 0, stamp(2004, 5, 1, 10, 0, 0)},
      {"dv_nodate.avi", 5, std::nullopt},
      {"frames25.avi", 5, std::nullopt},
  };
  for (const StampCase& c : cases) {
    const Answer answer = lookup(times, TestMedia(c.fixture), c.frame * Frame25);
    EXPECT_TRUE(answer.given);
    EXPECT_EQ(answer.when, c.expected) << c.fixture << " frame " << c.frame;
  }
}

namespace {

struct CreatedCase {
  const char* fixture;
  int64_t frame;
  QTime time;  // on 2021-07-14, two hours east of UTC
};

}  // namespace

TEST(RecordingTimesTest, OtherFilesGiveTheirCreationTimePlusTheFrameTime) {
  const TimeZoneForTest zone("XYZ-02:00");
  GstRecordingTimes times;
  times.Prepare(TestMedia("created.mkv"));  // what a load does: the lookup then finds it known
  const CreatedCase cases[] = {
      {"created.mkv", 0, QTime(11, 30, 15, 250)},
      {"created.mkv", 37, QTime(11, 30, 16, 730)},
      {"created.mp4", 0, QTime(11, 30, 15)},  // mp4 keeps whole seconds
      {"created.mp4", 25, QTime(11, 30, 16)},
  };
  for (const CreatedCase& c : cases) {
    const Answer answer = lookup(times, TestMedia(c.fixture), c.frame * Frame25);
    ASSERT_TRUE(answer.when) << c.fixture;
    EXPECT_EQ(answer.when->Date, QDate(2021, 7, 14)) << c.fixture;
    EXPECT_EQ(answer.when->Time, c.time) << c.fixture << " frame " << c.frame;
    EXPECT_EQ(answer.when->UtcOffsetSeconds, 7200);
    EXPECT_FALSE(answer.when->WholeSeconds);
  }
}

TEST(RecordingTimesTest, AFileThatIsNoVideoGivesNoTimeAndTheNextLookupStillWorks) {
  GstRecordingTimes times;
  for (const char* fixture : {"not_video.avi", "truncated.avi", "no_such_file.avi"})
    EXPECT_EQ(lookup(times, TestMedia(fixture), 0).when, std::nullopt) << fixture;
  EXPECT_EQ(lookup(times, TestMedia("dv_type2.avi"), 70 * Frame25).when,
            stamp(2004, 5, 1, 11, 15, 20));
}

TEST(RecordingTimesTest, NoAnswerReachesAReceiverThatIsGone) {
  GstRecordingTimes times;
  bool called = false;
  {
    QObject receiver;
    times.Lookup(TestMedia("dv_type2.avi"), 0, &receiver,
                 [&](std::optional<RecordingTime>) { called = true; });
  }
  // A later lookup is answered after the first: by then the first had its chance to come.
  const Answer later = lookup(times, TestMedia("dv_type2.avi"), 0);
  EXPECT_TRUE(later.given);
  EXPECT_FALSE(called);
}
