// The session and a command list without a window: file sources over the fake graph module,
// a host that loads and saves as plainly as it can, and pictures decoded from disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "core/settings/IntervalloLogic.h"
#include "core/settings/Preferences.h"
#include "core/sources/GrabFile.h"
#include "core/sources/ProgramFlags.h"
#include "tests/support/FakeGraph.h"
#include "tests/ui/PicturesFixture.h"
#include "ui/session/CommandList.h"
#include "ui/session/IntervalloFileRun.h"
#include "ui/session/Session.h"

namespace {

using pictures::patternFrame;

// Stands in for the window as the host of a CommandList: a load installs a TgrabFile with a
// position at 0 into the session, the vertical flip goes straight to the fake module's holder, and
// loads, failures and counts are kept in public fields for the tests to compare.
class HeadlessHost : public CommandListHost {
 public:
  HeadlessHost(Session& session, FakeGraphModule& dm) : m_session(session), m_dm(dm) {}

  void LoadVideoFile(const QString& path) override {
    auto created = std::make_unique<TgrabFile>(path, m_dm);
    // The raw pointer is taken before `created` is moved into the session, so the position can be
    // built over the same file.
    TgrabFile* file = created.get();
    m_session.Install(std::move(created), std::make_unique<TGrabFilePosition>(file, 0));
    // When the first render fails, the file stays installed but is not marked ready, the root and
    // next name are left as they were, and nothing is added to `loads`; so `loads` names only
    // files that rendered.
    if (file->Render(nullptr) != RenderOk) return;
    m_session.MarkReady();
    m_session.UpdateRoot();
    m_session.UpdateNextName();
    // Only the file name is kept, so tests compare against plain names such as "a.avi" rather than
    // paths inside the temporary folder.
    loads << QFileInfo(path).fileName();
  }
  void SavePicture() override {
    // A failed write is recorded as the text "save", which keeps `failures` empty in a run where
    // every picture was written.
    if (!m_session.WritePicture()) failures << "save";
  }
  void ReportNothingGrabbed() override { failures << "nothing grabbed"; }
  void ReportFailure(const QString& text) override { failures << text; }
  void PreferencesChanged() override { ++preferenceChanges; }
  bool VerticalFlip() const override { return m_dm.holder.flip; }
  void SetVerticalFlip(bool on) override { m_dm.holder.flip = on; }
  void StartIntervallo(bool) override { ++intervalloStarts; }
  // Waiting does nothing, so command lists with pauses run at once.
  void Wait(int) override {}
  // Reads the global StopRequested, which a test sets to act as a press of Escape.
  bool Stopped() const override { return StopRequested; }

  QStringList loads;
  QStringList failures;
  int preferenceChanges = 0;
  int intervalloStarts = 0;

 private:
  Session& m_session;
  FakeGraphModule& m_dm;
};

class SessionCommandListTest : public ::testing::Test {
 protected:
  // Prefs and StopRequested are globals shared by every test, so each test starts from fresh
  // values; the 64x48 pattern and the 600 s duration are what the fake module then reports for any
  // clip.
  void SetUp() override {
    Prefs = TPrefs();
    StopRequested = false;
    ASSERT_TRUE(m_temp.isValid());
    // The trailing slash makes this a folder path inside the temporary directory.
    Prefs.PicturesFolder = path("Pictures/");
    dm.holder.held = patternFrame(64, 48);
    dm.graph.duration = 600 * UnitsPerSecond;
    QDir().mkpath(path("clips"));
    // The clips are created empty and in the order b, a, c, so the expected order a, b of the
    // loads comes from the command list's own sorting, and c.mp4 is there so that *.avi leaves it
    // out.
    for (const char* name : {"b.avi", "a.avi", "c.mp4"}) {
      QFile clip(path("clips/") + name);
      ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    }
  }
  // SourceReady is reset here as well, since it is global and would otherwise carry over to the
  // next test.
  void TearDown() override {
    Prefs = TPrefs();
    SourceReady = false;
  }

  QString path(const QString& relative) const { return m_temp.filePath(relative); }

  // Each call builds a fresh CommandList over the fixture's session and host; the result is what
  // Run returns, which the first test reads as the quit request of /Q.
  bool run(const QStringList& arguments) {
    CommandList list(session, host);
    return list.Run(ParseCommandLine(arguments));
  }

  // Order matters: `host` is declared last because it keeps references to `session` and `dm`,
  // which must be constructed first.
  QTemporaryDir m_temp;
  FakeGraphModule dm;
  Session session;
  HeadlessHost host{session, dm};
};

TEST_F(SessionCommandListTest, PatternLoopGrabsAndSavesEachFileUnderItsNumberWithoutAWindow) {
  const bool quit = run({"/S=" + path("out"), "/R=shot", "/N=07", "/F=" + path("clips/*.avi"),
                         "/P=0:00:02:00", "/G", "/+", "/Q"});

  EXPECT_TRUE(quit);
  EXPECT_EQ(host.loads, QStringList({"a.avi", "b.avi"}));
  EXPECT_TRUE(host.failures.isEmpty()) << host.failures.join("; ").toStdString();
  // Two digits, as the number was given; the number moved on after each save.
  for (const char* name : {"shot_07.bmp", "shot_08.bmp"}) {
    const QImage saved(path("out/") + name);
    ASSERT_FALSE(saved.isNull()) << name;
    EXPECT_EQ(saved.size(), QSize(64, 48));
  }
  // After two saves the number has moved on from 07 to 09.
  EXPECT_EQ(session.NumberText(), "09");
  EXPECT_EQ(session.NextName().FileName, path("out/shot_09.bmp"));
}

TEST_F(SessionCommandListTest, TimecodeNameIsTheFrameTakensOwnAndSettingsReachTheSession) {
  run({"/S=" + path("out"), "/R=cut", "/T", "/X=4x3", "/J=80", "/F=" + path("clips/a.avi"),
       "/P=0:00:01:05", "/G"});

  const Snapshot& picture = session.Picture();
  EXPECT_EQ(picture.Timecode, "0:00:01:05");
  // With /T the name is built from the timecode of the frame taken, with its colons turned to
  // dots.
  EXPECT_EQ(picture.FileName, path("out/cut_0.00.01.05.jpg"));
  EXPECT_TRUE(picture.Saved);
  EXPECT_EQ(picture.PictureSize, QSize(64, 48));  // already 4:3
  EXPECT_EQ(QImage(picture.FileName).size(), QSize(64, 48));
  EXPECT_EQ(Prefs.JpegQuality, 80);
  // At least four settings arrive from the command line, and each change is reported to the host.
  EXPECT_GE(host.preferenceChanges, 4);
}

TEST_F(SessionCommandListTest, GrabWithoutASourceSavesNothingAndSaysSo) {
  run({"/S=" + path("out"), "/G"});
  EXPECT_EQ(host.failures, QStringList({"nothing grabbed"}));
  // Passes when the out folder is missing or is empty.
  EXPECT_FALSE(QDir(path("out")).exists() && !QDir(path("out")).isEmpty());
}

// Host for RunIntervalloOverFile: it saves through the session and records each saved timecode and
// each count shown, and LetEventsRun calls `duringPicture` with the number saved so far, so a case
// can act in the middle of a run.
class HeadlessRunHost : public IntervalloRunHost {
 public:
  explicit HeadlessRunHost(Session& session) : m_session(session) {}
  void SavePicture() override {
    if (m_session.WritePicture()) saved << m_session.Picture().Timecode;
  }
  void ShowPicturesLeft(int64_t count) override { counts << int(count); }
  void LetEventsRun() override {
    if (duringPicture) duringPicture(int(saved.size()));
  }
  bool Stopped() const override { return StopRequested; }

  QStringList saved;  // the timecodes of the pictures saved, in order
  QList<int> counts;
  std::function<void(int picturesSaved)> duringPicture;

 private:
  Session& m_session;
};

TEST_F(SessionCommandListTest, IntervalloOverAFileSavesEachIntervalThenGoesHomeWithoutAWindow) {
  struct Case {
    const char* what;
    std::function<void(Session&, HeadlessHost&, int)> duringPicture;
    QStringList saved;
    bool sameSource;
  };
  // A 2 s interval over a 7 s clip gives four pictures, at 0, 2, 4 and 6 s.
  const Case cases[] = {
      {"whole run", nullptr, {"0:00:00:00", "0:00:02:00", "0:00:04:00", "0:00:06:00"}, true},
      {"Escape at the third picture",
       [](Session&, HeadlessHost&, int n) {
         // After two pictures the stop is requested, so the third is never saved.
         if (n == 2) StopRequested = true;
       },
       {"0:00:00:00", "0:00:02:00"},
       true},
      {"another file loaded at the second picture",
       [this](Session&, HeadlessHost& loader, int n) {
         // Loading b.avi after the first picture replaces the source; the run then ends with only
         // one picture, and its result reports that the source changed.
         if (n == 1) loader.LoadVideoFile(path("clips/b.avi"));
       },
       {"0:00:00:00"},
       false},
  };
  ASSERT_TRUE(QDir().mkpath(Prefs.PicturesFolder));
  session.SetNumberText("0001");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopRequested = false;
    // Reset for each case, since every case loads a.avi again and starts from a 7 s clip.
    dm.graph.duration = 7 * UnitsPerSecond;
    host.LoadVideoFile(path("clips/a.avi"));
    session.GoTo("0:00:00:00", true);
    SteadyIntervalloClock clock;
    TIntervalloLogic logic(clock);
    logic.SetInterval(2, UnitSeconds, session.CurrentSource()->FrameDuration);
    logic.FixRun(0, 7 * UnitsPerSecond);
    // Starting SecondsLeft at the number of pictures makes the whole run show the counts 3, 2, 1,
    // 0.
    logic.SecondsLeft = logic.PicturesToTake;
    HeadlessRunHost runHost(session);
    runHost.duringPicture = [&](int n) {
      if (c.duringPicture) c.duringPicture(session, host, n);
    };

    // True when the same source is still loaded at the end of the run.
    EXPECT_EQ(RunIntervalloOverFile(session, logic, runHost), c.sameSource);
    EXPECT_EQ(runHost.saved, c.saved);
    if (!c.duringPicture) {
      EXPECT_EQ(runHost.counts, QList<int>({3, 2, 1, 0}));
    }
    if (c.sameSource) {
      EXPECT_EQ(session.Reading().Timecode, "0:00:00:00");  // back home
      EXPECT_EQ(dm.graph.volume, 0);  // the run was silent
    }
  }
  // 4 + 2 + 1 = 7 files: the number keeps moving on across the cases, so no picture is written
  // over another.
  EXPECT_EQ(QDir(Prefs.PicturesFolder).entryList(QDir::Files).size(), 7);
}

}  // namespace
