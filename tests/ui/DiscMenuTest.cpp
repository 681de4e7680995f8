// The disc menu over the generated disc images: captions, the one-disc and no-disc cases, the
// disc loader's window, typed timecodes that change track, the track buttons and a disc run of
// the intervalometer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "core/sources/grabCD.h"
#include "media/devices/CdioDrives.h"
#include "tests/ui/CommandFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/intervallo.h"

namespace {

using window::CommandWindowTest;

QString discs(const QString& folder) { return TestMedia("discs/" + folder); }

class DiscMenuTest : public CommandWindowTest {
 protected:
  // The window listing the images of `folders` (no real drive, whatever the machine holds).
  TGrabForm& makeDiscForm(const QStringList& folders) {
    drives = std::make_unique<CdioDrives>(folders, false);
    TGrabForm& w = makeForm();
    w.SetDiscDrives(drives.get());
    return w;
  }
  QStringList captions() const {
    QStringList texts;
    for (QAction* item : controls::CDMenu(*form)->actions()) texts << item->text();
    return texts;
  }
  // Clicks the menu item whose caption starts with `drive` and waits for the disc.
  void clickDisc(const QString& drive) {
    for (QAction* item : controls::CDMenu(*form)->actions())
      if (item->text().startsWith(drive)) item->trigger();
    ASSERT_EQ(form->session().CurrentSource()->Kind(), SourceKind::Disc);
  }
  void typeTimecode(const QString& text) {
    controls::CurrentEdit(*form)->setText(text);
    form->CurrentEditKeyPress(Qt::Key_Return);
  }
  bool waitForDiscFrame(int index) { return waitForHeldFrame(index, 10000); }

  std::unique_ptr<CdioDrives> drives;
};

TEST_F(DiscMenuTest, MenuListsEveryImageWithLabelAndKind) {
  TGrabForm& w = makeDiscForm({discs("vcd"), discs("svcd"), discs("dvd"), discs("both")});
  load("frames25_silent.avi");
  w.CDMenuPopup();
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab)) << "the menu empties the window first";
  EXPECT_EQ(captions(), (QStringList{discs("vcd/vcd.cue") + "   VCDTEST   (S)VCD",
                                     discs("svcd/svcd.cue") + "   SVCDTEST   SVCD",
                                     discs("dvd/dvd.iso") + "   DVDTEST   DVD",
                                     discs("both/both.iso") + "   BOTHTEST   SVCD"}));
}

TEST_F(DiscMenuTest, DamagedImagesAreLeftOutAndTheOthersListed) {
  // Random bytes in a VCD's root folder, a root folder of 0xFFFFF800 bytes, folder records
  // overrunning their names, CUE sheets without BIN or that are none.
  TGrabForm& w = makeDiscForm({discs("damaged"), discs("vcd"), discs("dvd")});
  w.CDMenuPopup();
  EXPECT_EQ(captions(), (QStringList{discs("vcd/vcd.cue") + "   VCDTEST   (S)VCD",
                                     discs("dvd/dvd.iso") + "   DVDTEST   DVD"}));
}

// Drives whose first image answers only once released, as a drive spinning up.
class SlowDrives : public DiscDrives {
 public:
  std::atomic<int> opened{0};
  std::atomic<bool> reading{false};
  void release() {
    std::lock_guard guard(m_lock);
    m_released = true;
    m_changed.notify_all();
  }
  // The next open waits again.
  void rearm() {
    std::lock_guard guard(m_lock);
    m_released = false;
    opened = 0;
  }
  QStringList DriveNames() override { return {"slow.cue", "b.cue", "c.cue"}; }
  std::unique_ptr<DiscVolume> Open(const QString&) override {
    if (++opened == 1) {
      RaiseFlag(reading);
      std::unique_lock guard(m_lock);
      m_changed.wait(guard, [this] { return m_released; });
    }
    return nullptr;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_released = false;
};

TEST_F(DiscMenuTest, TerminationSignalWhileListingEndsTheListingAndTheWindow) {
  SlowDrives slow;
  TGrabForm& w = makeForm();
  w.SetDiscDrives(&slow);
  Prefs.SaveOnQuit = false;
  w.CloseOnTerminationSignals();
  // Inside the menu's wait: the signal comes while the first image is read; the image answers
  // once the window has gone.
  QTimer watch;
  watch.setInterval(0);
  bool raised = false;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (slow.reading && !raised) {
      raised = true;
      std::raise(SIGTERM);
    }
    if (w.isTornDown()) slow.release();
  });
  watch.start();
  w.CDMenuPopup();
  EXPECT_TRUE(w.isTornDown()) << "the menu's wait ends with the window";
  slow.release();
  watch.stop();
  form.reset();  // waits for the image being read
  EXPECT_EQ(slow.opened, 1) << "no image read after the signal";
}

TEST_F(DiscMenuTest, DriveSpinningUpLeavesTheWindowAnsweringInTheMenuAndTheLoad) {
  // Each open of the slow drive answers only once the window has shown it keeps running.
  SlowDrives slow;
  TGrabForm& w = makeForm();
  w.SetDiscDrives(&slow);
  int ticks = 0;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (slow.reading && ++ticks % 10 == 0) slow.release();
  });
  watch.start();
  w.CDMenuPopup();
  EXPECT_GE(ticks, 10) << "the menu's listing ran off the window's thread";
  ticks = 0;
  slow.reading = false;
  slow.rearm();
  whenErrorShown([&] { w.errorPanel()->OkBtn->click(); });  // the slow drive holds no disc
  w.CDclick("slow.cue");
  EXPECT_GE(ticks, 10) << "the disc's opening ran off the window's thread";
  watch.stop();
}

TEST_F(DiscMenuTest, NoDiscSaysSoAndOneDiscLoadsAtOnce) {
  TGrabForm& w = makeDiscForm({discs("empty")});
  w.CDMenuPopup();
  EXPECT_EQ(captions(), QStringList{"[No SVCD nor VCD available]"});
  controls::CDMenu(w)->actions().first()->trigger();  // an item without action
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));

  drives = std::make_unique<CdioDrives>(QStringList{discs("svcd")}, false);
  w.SetDiscDrives(drives.get());
  // Dropped down from the toolbar, as the user does: the menu, empty, closes again (left open,
  // it took the next keys).
  QTimer::singleShot(0, &w, [&w] { controls::OuvrirCDBtn(w)->showMenu(); });
  ASSERT_TRUE(WaitUntil([&] { return w.session().CurrentSource()->Kind() == SourceKind::Disc; }, 15000));
  EXPECT_TRUE(captions().isEmpty()) << "the one disc's item goes again";
  EXPECT_TRUE(WaitUntil([&] { return !controls::CDMenu(w)->isVisible(); }, 5000));
  EXPECT_EQ(controls::EnCoursLab(w)->text(), "SVCD " + discs("svcd/svcd.cue") + ": SVCDTEST - (1 track)");
}

TEST_F(DiscMenuTest, DiscLoadSetsTheWindowUpAndTypedTimecodesChangeTrack) {
  TGrabForm& w = makeDiscForm({discs("vcd"), discs("dvd")});
  Prefs.Root = "holiday";
  w.CDMenuPopup();
  clickDisc(discs("vcd"));
  EXPECT_TRUE(SourceReady);
  EXPECT_EQ(controls::EnCoursLab(w)->text(), "(S)VCD " + discs("vcd/vcd.cue") + ": VCDTEST - (2 tracks)");
  // The duration's frames wait for the true end of program streams; its form is checked here.
  EXPECT_TRUE(controls::DureeLab(w)->text().startsWith("0:00:0")) << controls::DureeLab(w)->text().toStdString();
  EXPECT_TRUE(controls::DureeLab(w)->text().endsWith(" (Track 01)"));
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:00 (Track 01)");
  EXPECT_TRUE(controls::nav_CDframe1(w)->isVisible());
  EXPECT_TRUE(controls::tb(w)->isVisible());
  EXPECT_FALSE(controls::Timer1(w)->isActive());
  EXPECT_EQ(controls::Image(w)->toolTip(), "Click to return the video file to this position");
  EXPECT_EQ(w.session().CurrentRoot(), "holiday");
  EXPECT_TRUE(waitForDiscFrame(0));

  typeTimecode("0:00:02:13 (Track 02)");
  EXPECT_TRUE(waitForDiscFrame(63));
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:02:13 (Track 02)");
  EXPECT_TRUE(controls::DureeLab(w)->text().endsWith(" (Track 02)"));

  // The bar's outer buttons walk the tracks; the first restarts at the start.
  w.navCD()->ReculeTrackBtn->click();
  EXPECT_TRUE(waitForDiscFrame(0));
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:00 (Track 01)");
  w.navCD()->ReculeTrackBtn->click();
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:00 (Track 01)");
  w.navCD()->AvanceTrackBtn->click();
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:00 (Track 02)");

  w.ViderActionExecute();
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
}

TEST_F(DiscMenuTest, DiscImageNamedOnTheCommandLineLoadsAsADisc) {
  // As the desktop passes a .cue or .iso file opened with the program.
  TGrabForm& w = makeDiscForm({});
  w.ParseCommandLine({discs("vcd/vcd.cue")});
  w.FormActivate();
  ASSERT_EQ(w.session().CurrentSource()->Kind(), SourceKind::Disc);
  EXPECT_EQ(controls::EnCoursLab(w)->text(),
            "(S)VCD " + discs("vcd/vcd.cue") + ": VCDTEST - (2 tracks)");
  EXPECT_TRUE(controls::nav_CDframe1(w)->isVisible());
  EXPECT_TRUE(waitForDiscFrame(0));
}

TEST_F(DiscMenuTest, NtscTracksLandOnTheFrameTypedAtBothEnds) {
  // 29.97 fps tracks of 90, 72 and 120 frames.
  TGrabForm& w = makeDiscForm({discs("vcd3ntsc"), discs("dvd")});
  w.CDMenuPopup();
  clickDisc(discs("vcd3ntsc"));
  ASSERT_TRUE(waitForDiscFrame(0));
  controls::Timer1(w)->start();
  const struct {
    const char* typed;
    int frame;
  } moves[] = {{"0:00:01:13 (Track 01)", 43},
               {"0:00:02:11 (Track 03)", 71},
               {"0:00:00:01 (Track 02)", 1},
               {"0:00:02:11 (Track 02)", 71}};
  for (const auto& move : moves) {
    SCOPED_TRACE(move.typed);
    typeTimecode(move.typed);
    EXPECT_TRUE(waitForDiscFrame(move.frame)) << heldFrameIndex();
    EXPECT_EQ(controls::CurrentEdit(w)->text(), move.typed);
  }
  w.AvanceEndActionExecute();
  EXPECT_TRUE(waitForDiscFrame(71)) << "the last of track 2: " << heldFrameIndex();
  w.ReculeLowActionExecute();
  EXPECT_TRUE(waitForDiscFrame(70));
  w.AvanceTrackActionExecute();
  w.AvanceEndActionExecute();
  EXPECT_TRUE(waitForDiscFrame(119)) << heldFrameIndex();
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:03:29 (Track 03)");
}

TEST_F(DiscMenuTest, SheetsNamingTheirBinOtherwiseAreListedAndPlay) {
  TGrabForm& w = makeDiscForm({discs("cuecase"), discs("cuename"), discs("cuefold")});
  w.CDMenuPopup();
  EXPECT_EQ(captions(), (QStringList{discs("cuecase/videocd.cue") + "   VCD3PAL   (S)VCD",
                                     discs("cuename/My SVCD.cue") + "   SVCDTEST   SVCD",
                                     discs("cuefold/disc.cue") + "   VCD3PAL   (S)VCD"}));
  clickDisc(discs("cuename"));
  typeTimecode("0:00:01:05");
  EXPECT_TRUE(waitForDiscFrame(30)) << heldFrameIndex();
  w.CDMenuPopup();
  clickDisc(discs("cuefold"));
  typeTimecode("0:00:02:00 (Track 03)");
  EXPECT_TRUE(waitForDiscFrame(50)) << heldFrameIndex();
}

TEST_F(DiscMenuTest, TitleSetOfThreeTitlesIsOneTrackWithTheRefreshRunning) {
  // Titles of 50, 60 and 75 frames whose timestamps restart; frames painted 0 to 184.
  TGrabForm& w = makeDiscForm({discs("dvdtitles"), discs("vcd")});
  w.CDMenuPopup();
  clickDisc(discs("dvdtitles"));
  ASSERT_TRUE(waitForDiscFrame(0));
  EXPECT_EQ(controls::DureeLab(w)->text(), "0:00:07:10 (Track 01)") << "the three titles' sum";
  controls::Timer1(w)->start();
  w.tbMouseDown();
  controls::tb(w)->setValue(int(ProgressScale * 3 / 4));
  w.tbMouseUp();
  // Judged once the move is over: on its way, a landing past the target is corrected from
  // further back, through frames outside the range.
  const auto landedIn = [&](int first, int last) {
    if (dm->fg().MoveUnderWay()) return false;
    const int index = heldFrameIndex();
    return index >= first && index <= last;
  };
  EXPECT_TRUE(WaitUntil([&] { return landedIn(137, 139); }, 10000))
      << "three quarters in: the third title, " << heldFrameIndex();
  w.AvanceEndActionExecute();
  EXPECT_TRUE(waitForDiscFrame(184)) << heldFrameIndex();
  typeTimecode("0:00:02:00");
  EXPECT_TRUE(waitForDiscFrame(50)) << heldFrameIndex();
  w.ReculeLowActionExecute();
  EXPECT_TRUE(waitForDiscFrame(49)) << heldFrameIndex();
  w.ReculeHomeActionExecute();
  EXPECT_TRUE(waitForDiscFrame(0)) << heldFrameIndex();
}

TEST_F(DiscMenuTest, DvdImagesAreListedWhateverTheirFileSystem) {
  TGrabForm& w = makeDiscForm({discs("udfonly"), discs("dvdtitles"), discs("dvdsplit")});
  w.CDMenuPopup();
  EXPECT_EQ(captions(), (QStringList{discs("udfonly/udfonly.iso") + "   UDFONLY   DVD",
                                     discs("dvdtitles/dvdtitles.iso") + "   DVDTITLES   DVD",
                                     discs("dvdsplit/dvdsplit.iso") + "   DVDSPLIT   DVD"}));
  clickDisc(discs("udfonly"));
  EXPECT_EQ(controls::EnCoursLab(w)->text(), "DVD " + discs("udfonly/udfonly.iso") + ": UDFONLY - (1 track)");
  typeTimecode("0:00:04:10");
  EXPECT_TRUE(waitForDiscFrame(110)) << heldFrameIndex();
}

TEST_F(DiscMenuTest, LongImagePathIsShortenedInItsMiddleInTheSourceLabel) {
  const QString folder = path(
      "Disc images copied from the old laptop/Holidays 2019 and 2020/"
      "Summer in the mountains with the whole family");
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* file : {"vcd.cue", "vcd.bin"})
    ASSERT_TRUE(QFile::link(discs("vcd/") + file, folder + "/" + file));
  TGrabForm& w = makeDiscForm({folder});
  w.CDMenuPopup();  // the one image loads at once
  ASSERT_TRUE(WaitUntil([&] { return w.session().CurrentSource()->Kind() == SourceKind::Disc; }, 15000));
  const QString whole = "(S)VCD " + folder + "/vcd.cue: VCDTEST - (2 tracks)";
  EXPECT_EQ(controls::EnCoursLab(w)->text(), whole);
  const QString shown = controls::EnCoursLab(w)->shownText();
  EXPECT_TRUE(shown.startsWith("(S)VCD /")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("vcd.cue: VCDTEST - (2 tracks)")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LE(controls::EnCoursLab(w)->fontMetrics().horizontalAdvance(shown), controls::EnCoursLab(w)->width());
}

TEST_F(DiscMenuTest, ClickOnThePictureReturnsToItsTrackAndFrame) {
  TGrabForm& w = makeDiscForm({discs("vcd"), discs("dvd")});
  w.CDMenuPopup();
  clickDisc(discs("dvd"));
  typeTimecode("0:00:00:20 (Track 03)");
  ASSERT_TRUE(waitForDiscFrame(20));
  w.SnapPicture();
  EXPECT_EQ(controls::SnapLab(w)->text(), "0:00:00:20 (Track 03)");
  w.ReculeHomeActionExecute();
  w.ReculetrackActionExecute();
  w.ReculetrackActionExecute();
  ASSERT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:00 (Track 01)");
  w.ImageClick();
  EXPECT_EQ(heldFrameIndex(), 20);
  w.Timer1Timer();  // the click itself does not refresh the display
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:20 (Track 03)");
}

TEST_F(DiscMenuTest, MovesToAnotherTrackLandOnTheirFrameWithTheRefreshRunning) {
  // The refresh runs after a slider move or while playing; it rewrites the window's position
  // inside every wait, the new track's render included.
  TGrabForm& w = makeDiscForm({discs("vcd"), discs("dvd")});
  w.CDMenuPopup();
  clickDisc(discs("vcd"));
  ASSERT_TRUE(waitForDiscFrame(0));
  controls::Timer1(w)->start();
  typeTimecode("0:00:01:07 (Track 02)");
  EXPECT_TRUE(waitForDiscFrame(32));
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:01:07 (Track 02)");
  typeTimecode("0:00:01:00 (Track 01)");
  EXPECT_TRUE(waitForDiscFrame(25));
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:01:00 (Track 01)");

  w.SnapPicture();
  w.AvanceTrackActionExecute();
  ASSERT_TRUE(waitForDiscFrame(0));
  ASSERT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:00 (Track 02)");
  w.ImageClick();
  EXPECT_EQ(heldFrameIndex(), 25);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:01:00 (Track 01)");
  EXPECT_TRUE(controls::Timer1(w)->isActive());
}

TEST_F(DiscMenuTest, UnreadableTrackIsReportedAsTheDiskAndEmptiesTheWindow) {
  TGrabForm& w = makeDiscForm({discs("broken")});
  bool reported = false;
  whenErrorShown([&] {
    reported = true;
    EXPECT_TRUE(w.errorPanel()->Memo2->toPlainText().contains(
        "needed to render the disk DVD " + discs("broken/broken.iso") + ": DVDTEST - (3 tracks)"));
    w.errorPanel()->OkBtn->click();
  });
  w.CDMenuPopup();  // the one image loads at once, and fails
  ASSERT_TRUE(WaitUntil([&] { return reported; }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return typeid(*w.session().CurrentSource()) == typeid(TGrab); }, 5000));
  EXPECT_FALSE(SourceReady);
}

TEST_F(DiscMenuTest, IntervalometerRunStepsThroughTheCurrentTrack) {
  TGrabForm& w = makeDiscForm({discs("vcd"), discs("dvd")});
  w.CDMenuPopup();
  clickDisc(discs("vcd"));
  typeTimecode("0:00:00:12 (Track 02)");
  ASSERT_TRUE(waitForDiscFrame(12));

  w.IntervalloShowActionExecute();
  controls::cboxIntervallo(w)->setCurrentIndex(0);
  controls::RxSpinEdit7(w)->setValue(1);
  w.UpdateIntervallo();
  EXPECT_EQ(w.intervalloState().PicturesToTake, 4);  // at 0.48, 1.48, 2.48 and 3.48 s of 4 s
  EXPECT_EQ(w.intervalloState().RunTrack, 2);
  controls::RxSwitch1(w)->setChecked(true);
  w.IntervalloGoActionExecute();
  EXPECT_EQ(QDir(path("Pictures")).entryList(QDir::Files).size(), 4u);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:00 (Track 02)") << "back to the track's start";
}

}  // namespace
