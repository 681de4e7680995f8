// Quitting at once, before the media framework has finished starting, in every order.
#include <gtest/gtest.h>

#include "tests/program/ProgramRun.h"

namespace {

struct QuickRun {
  const char* name;
  QStringList arguments;
  int exitCode;
};

TEST(QuitTest, QuickRunsEndWithTheirExitCodeWhileTheFrameworkStillStarts) {
  const QuickRun runs[] = {
      {"quit alone", {"/Q"}, 0},
      {"a missing file grabbed", {"/F=/nonexistent.mp4", "/P=0:00:01:00", "/G", "/Q"}, 1},
  };
  for (const QuickRun& run : runs) {
    // A fresh registry each time: the framework is still building it when the quit comes.
    for (int i = 0; i < 3; ++i) {
      ProgramRun program;
      const ProgramEnd end = program.Run(run.arguments, 60'000);
      ASSERT_TRUE(end.finished) << run.name;
      EXPECT_FALSE(end.crashed) << run.name << "\n" << end.errors.toStdString();
      EXPECT_EQ(end.exitCode, run.exitCode) << run.name << "\n" << end.errors.toStdString();
    }
  }
}

}  // namespace
