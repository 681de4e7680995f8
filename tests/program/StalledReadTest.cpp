// Files whose reads never return: a run gives up on them within its bound, and the program still
// ends when asked. A thread of the program stuck in such a read could not end even when killed.
#include <gtest/gtest.h>

#include <QFile>

#include <csignal>

#include "tests/program/ProgramRun.h"
#include "tests/program/StallingFiles.h"
#include "tests/support/TestMedia.h"

namespace {

// The load gives up after 5 s without progress; the rest of the run is quick.
constexpr int RunBoundMs = 30'000;

class StalledReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString unavailable = StallingFiles::Unavailable();
    if (!unavailable.isEmpty()) GTEST_SKIP() << unavailable.toStdString();
  }

  // The clip in the stalling folder, its reads answered up to `stallAfterBytes`.
  QString stallingCopy(StallingFiles& files, const QString& clip, qint64 stallAfterBytes) {
    const QString copy = files.Source() + "/" + clip;
    EXPECT_TRUE(QFile::copy(TestMedia(clip), copy));
    QString problem;
    if (!files.Mount(stallAfterBytes, &problem)) {
      ADD_FAILURE() << problem.toStdString();
      return {};
    }
    return files.Mounted() + "/" + clip;
  }
};

TEST_F(StalledReadTest, AnUnattendedRunOfAFileThatStopsAnsweringFailsWithinItsBound) {
  struct Case {
    const char* clip;
    qint64 stallAfterBytes;  // 0: not even the header reads
  };
  for (const Case& c : {Case{"frames25.mp4", 0}, Case{"frames25.mp4", 64 * 1024}}) {
    StallingFiles files;
    const QString clip = stallingCopy(files, c.clip, c.stallAfterBytes);
    ASSERT_FALSE(clip.isEmpty());
    ProgramRun program;
    const ProgramEnd end = program.Run(
        {"/S=" + program.Home() + "/out", "/F=" + clip, "/P=0:00:01:00", "/G", "/Q"}, RunBoundMs);
    const std::string what = std::string(c.clip) + " stalling after " +
                             std::to_string(c.stallAfterBytes) + " bytes\n" +
                             end.errors.toStdString();
    ASSERT_TRUE(end.finished) << what;
    EXPECT_FALSE(end.crashed) << what;
    EXPECT_EQ(end.exitCode, 1) << what;
    EXPECT_TRUE(end.errors.contains(c.clip)) << "the report names the file\n" << what;
  }
}

TEST_F(StalledReadTest, TheProgramEndsOnSigtermWhileAFileDoesNotAnswer) {
  StallingFiles files;
  const QString clip = stallingCopy(files, "frames25.mp4", 64 * 1024);
  ASSERT_FALSE(clip.isEmpty());
  ProgramRun program;
  program.Start({clip});
  ASSERT_TRUE(program.Process().waitForStarted(10'000));
  // Inside the load, its reads held.
  program.Process().waitForFinished(3'000);
  ::kill(pid_t(program.Process().processId()), SIGTERM);
  const ProgramEnd end = program.Finish(20'000);
  EXPECT_TRUE(end.finished) << "still running 20 s after SIGTERM\n" << end.errors.toStdString();
  EXPECT_FALSE(end.crashed) << end.errors.toStdString();
}

}  // namespace
