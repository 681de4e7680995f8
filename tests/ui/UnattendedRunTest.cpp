// Runs from the command line, where nobody may be there: what failed is said on the error panel
// and on standard error and counted for the exit status, no question is asked, and a grab after
// a failed load saves nothing.
#include "tests/ui/AutoFixture.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/OrdinaryUser.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/optionsunit.h"

namespace automation {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

class UnattendedRunTest : public AutoTest {
 protected:
  // Runs the arguments as the program's command line; what it wrote to standard error.
  std::string runCommandLine(const QStringList& arguments) {
    CaptureStderr();
    form->ParseCommandLine(arguments);
    form->FormActivate();
    return GetCapturedStderr();
  }

  QStringList savedNames() const {
    return QDir(pictures).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
  }

  bool askedAnything() const {
    for (const auto& shown : dialogs.shown)
      if (shown.kind == ScriptedDialogs::Kind::Ask) return true;
    return false;
  }
};

TEST_F(UnattendedRunTest, GrabAfterAFailedLoadSavesNothingAndAsksNothing) {
  for (const char* confirm : {"+C", "-C"}) {
    SCOPED_TRACE(confirm);
    makeForm();
    dialogs.shown.clear();
    QDir(pictures).removeRecursively();
    copyClip("frames25.avi", "in/a.avi");
    copyClip("not_video.avi", "in/b.avi");
    copyClip("frames25.avi", "in/c.avi");

    const std::string err = runCommandLine(
        {"/S=" + pictures, confirm, "/F=" + path("in/*.avi"), "/P=0:00:01:00", "/G", "/+"});
    // No second picture of a.avi over its own, no number skipped.
    EXPECT_EQ(savedNames().join(", ").toStdString(), "a_0000.bmp, c_0001.bmp");
    EXPECT_EQ(savedIndexes(), QList<int>({25, 25}));
    EXPECT_FALSE(askedAnything());
    EXPECT_THAT(err, HasSubstr(("No picture was saved: the file " + path("in/b.avi") +
                                " could not be loaded.")
                                   .toStdString()));
    EXPECT_EQ(form->UnattendedFailures(), 2) << "the load and its grab";
  }
}

TEST_F(UnattendedRunTest, SaveOverAnExistingPictureFollowsTheConfirmationSwitch) {
  struct Case {
    const char* confirm;
    bool overwritten;
  };
  for (const Case& c : {Case{"+C", false}, Case{"-C", true}}) {
    SCOPED_TRACE(c.confirm);
    makeForm();
    dialogs.shown.clear();
    const QString existing = pictures + "/clip_0000.bmp";
    QDir().mkpath(pictures);
    {
      QFile old(existing);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("kept");
    }
    const QString clip = copyClip("frames25.avi", "clip.avi");
    const std::string err =
        runCommandLine({"/S=" + pictures, c.confirm, "/F=" + clip, "/P=0:00:00:10", "/G"});
    EXPECT_FALSE(askedAnything());
    EXPECT_EQ(savedFrameIndex(existing), c.overwritten ? 10 : -1);
    EXPECT_EQ(form->UnattendedFailures(), c.overwritten ? 0 : 1);
    if (!c.overwritten) {
      EXPECT_THAT(err, HasSubstr(("The file " + existing +
                                  " exists already and was not "
                                  "overwritten")
                                     .toStdString()));
    }
  }
}

// Paths that name something else than a readable ordinary file, each made by `arrange`.
struct Unloadable {
  const char* name;
  std::function<QString(const QString& folder)> arrange;
  const char* problem;  // what follows the path in the message
};

const Unloadable unloadables[] = {
    {"folder named like a video",
     [](const QString& folder) {
       QDir().mkpath(folder + "/clip.avi");
       return folder + "/clip.avi";
     },
     " is not a file."},
    {"pipe",
     [](const QString& folder) {
       ::mkfifo(QFile::encodeName(folder + "/pipe.avi").constData(), 0644);
       return folder + "/pipe.avi";
     },
     " is not a file."},
    {"device", [](const QString&) { return QStringLiteral("/dev/zero"); }, " is not a file."},
    {"dangling link",
     [](const QString& folder) {
       ::symlink(QFile::encodeName(folder + "/gone.avi").constData(),
                 QFile::encodeName(folder + "/dangling.avi").constData());
       return folder + "/dangling.avi";
     },
     " cannot be read: No such file or directory."},
    {"link loop",
     [](const QString& folder) {
       ::symlink(QFile::encodeName(folder + "/loop2.avi").constData(),
                 QFile::encodeName(folder + "/loop1.avi").constData());
       ::symlink(QFile::encodeName(folder + "/loop1.avi").constData(),
                 QFile::encodeName(folder + "/loop2.avi").constData());
       return folder + "/loop1.avi";
     },
     " cannot be read: Too many levels of symbolic links."},
};

TEST_F(UnattendedRunTest, PathThatIsNoReadableFileIsSaidAndFailsTheRun) {
  QDir().mkpath(path("odd"));
  for (const Unloadable& u : unloadables) {
    const QString target = u.arrange(path("odd"));
    const QString message = target + QString::fromUtf8(u.problem);
    // Named alone on the command line, and by /F= without wildcards.
    for (const bool alone : {true, false}) {
      SCOPED_TRACE(std::string(u.name) + (alone ? " named alone" : " in /F="));
      makeForm();
      load("frames25.avi");  // what was there before must not be grabbed instead
      const std::string err = runCommandLine(
          {"/S=" + pictures, alone ? target : "/F=" + target, "/P=0:00:00:05", "/G"});
      EXPECT_THAT(err, HasSubstr(message.toStdString()));
      EXPECT_THAT(form->errorPanel()->Memo2->toPlainText().toStdString(),
                  HasSubstr(message.toStdString()));
      EXPECT_EQ(form->session().CurrentSource()->Kind(), SourceKind::Empty);
      EXPECT_TRUE(saved().isEmpty());
      EXPECT_EQ(form->UnattendedFailures(), 2) << "the load and its grab";
    }
  }
}

TEST_F(UnattendedRunTest, FileWithoutReadPermissionIsSaidAndFailsTheRun) {
  // Reachable by anybody, so that only the file's own rights stop an ordinary user.
  ::chmod(QFile::encodeName(path("")).constData(), 0755);
  const QString locked = copyClip("frames25.avi", "locked.avi");
  ::chmod(QFile::encodeName(locked).constData(), 0200);
  const std::string message = (locked + " cannot be read: Permission denied.").toStdString();
  for (const QString& how : {locked, "/F=" + locked, "/F=" + path("lock*.avi")}) {
    SCOPED_TRACE(how.toStdString());
    makeForm();
    AsOrdinaryUser ordinary;
    const std::string err = runCommandLine({how});
    EXPECT_THAT(err, HasSubstr(message));
    EXPECT_EQ(form->UnattendedFailures(), 1);
  }
}

TEST_F(UnattendedRunTest, NoReadableFileOpenedFromTheWindowIsSaidOnThePanel) {
  const QString folder = path("clip.avi");
  QDir().mkpath(folder);
  makeForm();
  whenErrorShown([this] { form->CloseError(); });
  form->LoadVideoFile(folder);
  EXPECT_TRUE(form->errorPanel()->Memo2->toPlainText().contains(folder + " is not a file."));
  EXPECT_EQ(form->session().CurrentSource()->Kind(), SourceKind::Empty);
  EXPECT_EQ(form->UnattendedFailures(), 0) << "a person was there";
}

TEST_F(UnattendedRunTest, SettingsThatCannotBeSavedAreSaid) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* why;
  };
  const Case cases[] = {
      {"settings file is a folder", [&] { QDir().mkpath(where.userFile); }, "Is a directory"},
      {"its folder is under a plain file",
       [&] {
         QFile plain(path("config"));
         ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
       },
       "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path("config"));
    QDir(path("config")).removeRecursively();
    c.arrange();
    const QString message =
        "The preferences could not be saved to " + where.userFile + ": " + c.why + ".";

    // From the options panel: a person is there to read a box.
    makeForm();
    dialogs.shown.clear();
    controls::sbSavePrefs(*form->options())->click();
    EXPECT_EQ(dialogs.texts(), QStringList{message});
    EXPECT_EQ(form->UnattendedFailures(), 0);

    // A command line that turns saving on and quits: standard error and the exit status.
    const std::string err = runCommandLine({"+Z", "/Q"});
    EXPECT_TRUE(form->isTornDown());
    EXPECT_THAT(err, HasSubstr(message.toStdString()));
    EXPECT_EQ(form->UnattendedFailures(), 1);
  }
}

}  // namespace
}  // namespace automation
