// What a file source can open, said before the media framework sees the path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "core/sources/ReadableFile.h"
#include "tests/support/OrdinaryUser.h"

namespace {

// Each test gets its own temporary folder, which is removed with the fixture.
class ReadableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    // Reachable by anybody, so that only a file's own rights stop an ordinary user.
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
  }
  QString path(const QString& name) const { return m_dir.filePath(name); }
  // A few bytes suffice: only whether the file can be opened is looked at, never its content.
  void write(const QString& name) {
    QFile out(path(name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("RIFF");
  }
  // The link is made raw with symlink, so a dangling target or a loop can be built.
  void link(const QString& target, const QString& name) {
    ASSERT_EQ(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()),
        0);
  }

  QTemporaryDir m_dir;
};

// An ordinary file, or a link to one, gives an empty problem. Folders, pipes and devices are "not
// a file". Failures while following a path append the system's error text after "cannot be read:".
TEST_F(ReadableFileTest, SaysWhatIsWrongWithAnythingButAReadableOrdinaryFile) {
  struct Case {
    const char* name;
    std::function<QString()> arrange;  // the path to look at
    const char* problem;               // after the path; empty: none
  };
  const Case cases[] = {
      {"ordinary file",
       [&] {
         write("a.avi");
         return path("a.avi");
       },
       ""},
      {"link to an ordinary file",
       [&] {
         write("target.avi");
         link(path("target.avi"), "b.avi");
         return path("b.avi");
       },
       ""},
      {"folder with a video's name",
       [&] {
         QDir().mkpath(path("clip.avi"));
         return path("clip.avi");
       },
       " is not a file."},
      {"pipe (never opened: that would wait for a writer)",
       [&] {
         ::mkfifo(QFile::encodeName(path("pipe.avi")).constData(), 0644);
         return path("pipe.avi");
       },
       " is not a file."},
      {"device", [] { return QStringLiteral("/dev/zero"); }, " is not a file."},
      {"dangling link",
       [&] {
         link(path("gone.avi"), "dangling.avi");
         return path("dangling.avi");
       },
       " cannot be read: No such file or directory."},
      {"link loop",
       [&] {
         link(path("loop2.avi"), "loop1.avi");
         link(path("loop1.avi"), "loop2.avi");
         return path("loop1.avi");
       },
       " cannot be read: Too many levels of symbolic links."},
      {"missing file", [&] { return path("missing.avi"); },
       " cannot be read: No such file or directory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString target = c.arrange();
    // The path is prefixed to the expected suffix, and an empty suffix means an empty result.
    const QString expected = *c.problem ? target + QString::fromUtf8(c.problem) : QString();
    EXPECT_EQ(fileReadProblem(target), expected);
  }
}

// Mode 0200 leaves only the owner's write right.
TEST_F(ReadableFileTest, FileWithoutReadPermissionCannotBeRead) {
  write("locked.avi");
  ASSERT_EQ(::chmod(QFile::encodeName(path("locked.avi")).constData(), 0200), 0);
  // The permission check is expected to fail only while `ordinary` is in scope, since root would
  // read the file regardless of its mode bits.
  AsOrdinaryUser ordinary;
  EXPECT_EQ(fileReadProblem(path("locked.avi")),
            path("locked.avi") + " cannot be read: Permission denied.");
}

}  // namespace
