// Command lists run by the window: loops over the files of a pattern, the picture settings, the
// switch commands, stopping with Esc, and lists opened from a file.
#include "tests/ui/AutoFixture.h"

#include <QComboBox>
#include <QSpinBox>

#include "tests/ui/WindowControls.h"
#include "ui/panels/intervallo.h"
#include "ui/panels/optionsunit.h"

namespace automation {
namespace {

// The *.avi pattern picks a.avi, b.avi and C.AVI, so the match ignores case, but not d.mp4. /P
// takes h:mm:ss:ff: 0:00:01:00 is one second, frame 25 of this clip. A single /G gives three
// pictures, so the commands between /F and /+ run once for each matched file.
TEST_F(AutoTest, PatternLoopGrabsEveryMatchingFileAtTheTimecodeThenQuits) {
  makeForm();
  const QString clips = path("clips");
  copyClip("frames25.avi", "clips/b.avi");
  copyClip("frames25.avi", "clips/a.avi");
  copyClip("frames25.avi", "clips/C.AVI");
  copyClip("frames25.mp4", "clips/d.mp4");  // not matched
  runList({"/S=" + pictures, "/J=90", "/F=" + clips + "/*.avi", "/X=4x3", "/P=0:00:01:00", "/G",
           "/+", "/Q"});

  EXPECT_TRUE(form->isTornDown());  // /Q closed the window after the loop
  const QStringList files = saved();
  // saved() sorts names ignoring case, which puts C's picture after b's.
  ASSERT_EQ(files.size(), 3) << files.join(", ").toStdString();
  // One picture per file in name order (the names start with the video's), each of frame 25.
  const QStringList roots = {"a", "b", "C"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(QFileInfo(files[i]).fileName().startsWith(roots[i] + "_"))
        << files[i].toStdString();
    EXPECT_TRUE(files[i].endsWith(".jpg"));
    EXPECT_EQ(savedFrameIndex(files[i]), 25) << files[i].toStdString();
    // The 4x3 aspect gives 320 by 240.
    EXPECT_EQ(QImage(files[i]).size(), QSize(320, 240));  // 4:3
  }
  EXPECT_FALSE(form->HasPendingCommandList());
}

// A /+ before any /F and an unmatched *.mkv pattern both let the list go on. /P=0:00:02:00 gives
// frame 50, and the final /B setting BMP shows that the commands after the last /+ still ran.
TEST_F(AutoTest, NextWithoutPatternOrAfterTheLastFileGoesOn) {
  makeForm();
  copyClip("frames25.avi", "one/only.avi");
  runList({"/S=" + pictures, "/+", "/F=" + path("one") + "/*.mkv", "/+",
           "/F=" + path("one") + "/*.avi", "/P=0:00:02:00", "/G", "/+", "/B"});
  // Nothing loaded by the unmatched pattern; one picture of the one file; the list went on.
  EXPECT_EQ(savedIndexes(), QList<int>({50}));
  EXPECT_EQ(Prefs.ImageExtension, ExtensionBmp);
}

// A bare path among the arguments becomes the loaded source, and /P=0:00:00:10 gives frame 10.
TEST_F(AutoTest, FileNamedAloneOnTheCommandLineIsLoaded) {
  makeForm();
  const QString clip = copyClip("frames25.avi", "alone clip.avi");
  form->ParseCommandLine({clip, "/P=0:00:00:10", "/S=" + pictures, "/G"});
  form->FormActivate();
  ASSERT_NE(dynamic_cast<TgrabFile*>(form->session().CurrentSource()), nullptr);
  EXPECT_EQ(savedIndexes(), QList<int>({10}));
}

// The pending list is used up at the first activation. JPEG is set back by hand, and it stays
// after a second activation, so nothing is replayed.
TEST_F(AutoTest, ListRunsOnceAtTheFirstActivationOnly) {
  makeForm();
  runList({"/B"});
  EXPECT_EQ(Prefs.ImageExtension, ExtensionBmp);
  Prefs.ImageExtension = ExtensionJpeg;
  form->FormActivate();  // activated again: nothing pending, nothing runs
  EXPECT_EQ(Prefs.ImageExtension, ExtensionJpeg);
}

// Esc arrives 100 ms into the /W=60000 wait. runList returns only after the list has ended, with
// StopRequested set and /G never reached.
TEST_F(AutoTest, EscapeDuringAWaitEndsTheList) {
  makeForm();
  load("frames25.avi");
  QTimer::singleShot(100, form.get(), [this] { press(form.get(), Qt::Key_Escape); });
  runList({"/S=" + pictures, "/W=60000", "/G"});
  EXPECT_TRUE(StopRequested);
  EXPECT_TRUE(saved().isEmpty());
}

// Esc is pressed as the bad file's error is shown. The good pattern is then never loaded, so the
// current source is not a TgrabFile and nothing is saved.
TEST_F(AutoTest, EscapeOnTheErrorOfAFileThatFailedStopsTheRest) {
  makeForm();
  const QString bad = copyClip("not_video.avi", "bad/not_video.avi");
  copyClip("frames25.avi", "good/clip.avi");
  whenErrorShown([this] { press(form.get(), Qt::Key_Escape); });
  runList({"/S=" + pictures, "/F=" + bad, "/F=" + path("good") + "/*.avi", "/G"});
  EXPECT_EQ(dynamic_cast<TgrabFile*>(form->session().CurrentSource()), nullptr);
  EXPECT_TRUE(saved().isEmpty());
}

// The 5000 ms timer is only a way out: it fires, and sets waited, only if the error panel waits
// for a person. Files a and c each give frame 5 from /P=0:00:00:05, and b adds two failures.
TEST_F(AutoTest, CommandLineRunReportsFailedFilesWithoutWaitingAndGoesOn) {
  makeForm();
  const QString clips = path("mixed");
  copyClip("frames25.avi", "mixed/a.avi");
  copyClip("not_video.avi", "mixed/b.avi");
  copyClip("frames25.avi", "mixed/c.avi");
  // Were the panel to wait for a person, this would be the only way out.
  bool waited = false;
  QTimer::singleShot(5000, form.get(), [&] {
    waited = true;
    press(form.get(), Qt::Key_Escape);
  });
  form->ParseCommandLine({"/S=" + pictures, "/F=" + clips + "/*.avi", "/P=0:00:00:05", "/G", "/+"});
  form->FormActivate();
  EXPECT_FALSE(waited);
  EXPECT_EQ(savedIndexes(), QList<int>({5, 5})) << "the good files before and after the bad one";
  EXPECT_EQ(form->UnattendedFailures(), 2) << "the bad file's load and its grab";
  EXPECT_TRUE(controls::Erreur_Frame1(*form)->isVisible()) << "the failure is shown all the same";

  // A list a person opened from the window keeps the panel's wait.
  form->CloseError();
  // This list goes through SetPendingCommandList, so its error panel waits and whenErrorShown must
  // press Esc. The failure count stays at 2, so this failure is not counted as unattended.
  form->SetPendingCommandList(ParseCommandLine({"/F=" + clips + "/b.avi"}));
  bool shown = false;
  whenErrorShown([&] {
    shown = true;
    press(form.get(), Qt::Key_Escape);
  });
  form->FormActivate();
  EXPECT_TRUE(shown);
  EXPECT_EQ(form->UnattendedFailures(), 2);
}

// A plain file named "plain" prevents creating a folder under it, so the /S command counts one
// unattended failure and shows the error panel.
TEST_F(AutoTest, FolderThatCannotBeCreatedIsReportedAtTheFolderCommand) {
  makeForm();
  QFile plain(path("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  form->ParseCommandLine({"/S=" + path("plain") + "/pictures"});
  form->FormActivate();
  EXPECT_EQ(form->UnattendedFailures(), 1);
  EXPECT_TRUE(controls::Erreur_Frame1(*form)->isVisible());
}

// "+" sets a switch, "-" clears it and "/" inverts it. The steps trace true, true, false, false,
// true, false, and because the first step is "+", the starting state does not matter. D is read
// from the preferences and V from the vertical flip action. At the end the preferences must match
// their boxes.
TEST_F(AutoTest, SwitchCommandsCompareWithTheSettingFirst) {
  makeForm();
  TOptionsFrame& o = *form->options();
  struct Step {
    const char* command;
    bool expected;
  };
  struct Switch {
    QAbstractButton* box;  // null: deinterlacing, read from the preferences
    QChar letter;
  };
  const Step steps[] = {{"+", true},  {"+", true}, {"/", false},
                        {"-", false}, {"/", true}, {"-", false}};
  const Switch switches[] = {{controls::cbConfirm(o), u'C'},
                             {controls::cbUtiliserNomVideo(o), u'U'},
                             {controls::cbPrefsQuittant(o), u'Z'},
                             {nullptr, u'D'},
                             {nullptr, u'V'}};
  for (const Switch& s : switches) {
    for (const Step& step : steps) {
      runList({QString::fromLatin1(step.command) + s.letter});
      bool now = false;
      if (s.box)
        now = s.box->isChecked();
      else if (s.letter == u'D')
        now = Prefs.DeinterlacePictures;
      else
        now = form->VertFlipActionChecked();
      EXPECT_EQ(now, step.expected) << step.command << QString(s.letter).toStdString();
    }
  }
  EXPECT_EQ(Prefs.ConfirmOverwrite, controls::cbConfirm(o)->isChecked());
  EXPECT_EQ(Prefs.SaveOnQuit, controls::cbPrefsQuittant(o)->isChecked());
  EXPECT_EQ(Prefs.UseVideoName, controls::cbUtiliserNomVideo(o)->isChecked());
}

// The cases run in order, each from the state the previous one left. /B keeps quality 80, and /J=0
// and /J=250 clamp to 1 and 100. /X=4X3 and /X=n change nothing, /X=4x3 gives ratio 1 and /X=N
// gives ratio 0.
TEST_F(AutoTest, PictureFormatAndAspectCommands) {
  makeForm();
  struct Case {
    const char* command;
    int extension;
    int quality;
    int ratio;
  };
  const Case cases[] = {
      {"/J=80", 1, 80, 0},   {"/B", 0, 80, 0},      {"/J", 1, 80, 0},  // /J alone keeps the quality
      {"/J=0", 1, 1, 0},     {"/J=abc", 1, 1, 0},   {"/J=250", 1, 100, 0}, {"/X=16x9", 1, 100, 2},
      {"/X=n", 1, 100, 2},  // the comparison is exact: nothing
      {"/X=4X3", 1, 100, 2}, {"/X=4x3", 1, 100, 1}, {"/X=N", 1, 100, 0},
  };
  for (const Case& c : cases) {
    runList({QString::fromLatin1(c.command)});
    EXPECT_EQ(Prefs.ImageExtension, c.extension) << c.command;
    EXPECT_EQ(Prefs.JpegQuality, c.quality) << c.command;
    EXPECT_EQ(controls::TrackBar1(*form->options())->value(), c.quality) << c.command;
    EXPECT_EQ(Prefs.ImageRatio, c.ratio) << c.command;
  }
}

// /B keeps the compression, and /J switches to JPEG without touching it. /K=-3 clamps to 0 and
// /K=12 to 9, and the bar and the extension group follow each value. The last command chose PNG,
// so the destination label ends in .png.
TEST_F(AutoTest, PngCommandChoosesPngAndItsCompression) {
  makeForm();
  struct Case {
    const char* command;
    int extension;
    int compression;
  };
  const Case cases[] = {
      {"/K=9", 2, 9}, {"/B", 0, 9},      {"/K", 2, 9},  // /K alone keeps the compression
      {"/J", 1, 9},   {"/K=-3", 2, 0},   {"/K=abc", 2, 0}, {"/K=12", 2, 9},
  };
  for (const Case& c : cases) {
    runList({QString::fromLatin1(c.command)});
    EXPECT_EQ(Prefs.ImageExtension, c.extension) << c.command;
    EXPECT_EQ(Prefs.PngCompression, c.compression) << c.command;
    EXPECT_EQ(controls::PngCompressionBar(*form->options())->value(), c.compression) << c.command;
    EXPECT_EQ(controls::rgImageExtension(*form->options())->ItemIndex(), c.extension) << c.command;
  }
  EXPECT_TRUE(controls::DestLab(*form)->text().endsWith(".png"));
}

// dialogs.paths answers the file dialog. The quoted /S keeps its space. Both folders are created
// even though the second /S wins. /R=holiday turns off the video name, and /N=007 makes the next
// name end in holiday_007.
TEST_F(AutoTest, ListFileSetsFolderWithSpaceRootAndNumber) {
  makeForm();
  const QString list = path("list.txt");
  {
    QFile out(list);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(
        ("\"/S=" + path("my pictures") + "\" /R=holiday /N=007\n/S=" + path("cut here") + "\n")
            .toUtf8());
  }
  dialogs.paths.push_back(list);
  form->OuvrirListeAction->Execute();  // asks for the file and runs it at once

  // The quoted folder is one argument; unquoted, "/S=.../cut" is and "here" is ignored.
  EXPECT_EQ(Prefs.PicturesFolder, path("cut") + "/");
  EXPECT_TRUE(QFileInfo(path("my pictures")).isDir());
  EXPECT_TRUE(QFileInfo(path("cut")).isDir());
  EXPECT_EQ(Prefs.Root, "holiday");
  EXPECT_FALSE(Prefs.UseVideoName);
  EXPECT_EQ(controls::NomRacineEdit(*form->options())->text(), "holiday");
  EXPECT_EQ(Prefs.NameSuffixKind, SuffixRunningNumber);
  EXPECT_EQ(form->session().NextName().FileName, path("cut") + "/holiday_007.bmp");
  EXPECT_FALSE(form->HasPendingCommandList());
}

// Unit indexes are 0 seconds, 1 frames and 2 minutes, and the unit word ignores case. Without a
// word, /I=10 keeps the previous 25 frames. /I=Seconds with no number gives 1, and 9999999 clamps
// to 999999. The cases run in order.
TEST_F(AutoTest, IntervalCommandReadsNumberAndUnitWord) {
  makeForm();
  struct Case {
    const char* command;
    int value;
    int unit;
  };
  const Case cases[] = {
      {"/i=5seconds", 5, 0},
      {"/I=5SECONDS", 5, 0},
      {"/I=25Frames", 25, 1},
      {"/I=10", 25, 1},  // no unit word: the current delay and unit
      {"/I=2minutes", 2, 2},
      {"/I=Seconds", 1, 0},  // no number: the least delay
      {"/I=9999999seconds", 999999, 0},
  };
  for (const Case& c : cases) {
    runList({QString::fromLatin1(c.command)});
    EXPECT_EQ(controls::RxSpinEdit7(*form)->value(), c.value) << c.command;
    EXPECT_EQ(Prefs.IntervalloValue, c.value) << c.command;
    EXPECT_EQ(controls::cboxIntervallo(*form)->currentIndex(), c.unit) << c.command;
    EXPECT_EQ(Prefs.IntervalloUnit, c.unit) << c.command;
    // The empty source: the run ends at once, the switch off again.
    EXPECT_FALSE(controls::RxSwitch1(*form)->isChecked()) << c.command;
  }
}

}  // namespace
}  // namespace automation
