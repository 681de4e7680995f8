// The main window's spine: start-up state, fixed layout, key preview and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/sources/FlagWait.h"
#include "core/sources/ProgramFlags.h"
#include "core/text/restext.h"
#include "tests/ui/WindowControls.h"
#include "ui/widgets/NeedleGauge.h"
#include "ui/widgets/VideoWidget.h"
#include "tests/support/FakeGraph.h"
#include "ui/window/main.h"

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests close windows outside the application's own loop: that must not end the run.
    qApp->setQuitOnLastWindowClosed(false);
  }
};

// The build date is formatted with the system locale's short format, so the check follows whatever
// locale the run uses.
TEST_F(MainWindowTest, StartsWithVersionCaptionAndTheEmptySource) {
  TGrabForm form;
  form.show();

  EXPECT_EQ(form.windowTitle(), "Pictorel 4.1.3 by Velmoran");
  EXPECT_EQ(form.VersionText, "4.1.3");
  EXPECT_EQ(form.BuildDateText,
            QLocale::system().toString(QDate(2007, 6, 8), QLocale::ShortFormat));

  // From the start the session has a source and a position, the source being the empty TGrab with
  // empty duration and timecode.
  ASSERT_NE(form.session().CurrentSource(), nullptr);
  ASSERT_NE(form.session().CurrentPosition(), nullptr);
  EXPECT_EQ(typeid(*form.session().CurrentSource()), typeid(TGrab));
  EXPECT_EQ(controls::EnCoursLab(form)->text(), "Click on a button to load a video");
  EXPECT_EQ(controls::DureeLab(form)->text(), "");
  EXPECT_EQ(controls::CurrentEdit(form)->text(), "");
  EXPECT_FALSE(controls::tb(form)->isVisible());
  EXPECT_FALSE(controls::Timer1(form)->isActive());
  // The refresh timer has a 25 ms interval but does not run until started.
  EXPECT_EQ(controls::Timer1(form)->interval(), 25);

  // Only the video bar is visible; the other bars, the panels and the side-file labels are all
  // hidden.
  EXPECT_TRUE(controls::nav_videframe1(form)->isVisible());
  for (QFrame* bar : {controls::nav_fileframe1(form), controls::nav_CDframe1(form), controls::nav_captureframe1(form)})
    EXPECT_FALSE(bar->isVisible()) << bar->objectName().toStdString();
  for (QWidget* hidden : std::initializer_list<QWidget*>{
           controls::intervalloframe1(form), controls::Erreur_Frame1(form), controls::OptionsFrame1(form), controls::AproposFrame1(form),
           controls::scnLab(form), controls::srtlab(form), controls::intervallolab(form)})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
  EXPECT_TRUE(form.session().Picture().IsEmpty());
}

// Minimum and maximum both equal the size, so resizing to 900 by 700 leaves 680 by 507; the
// maximise button is off and the minimise button on.
TEST_F(MainWindowTest, ClientAreaIsFixedAt680By507WithoutMaximise) {
  TGrabForm form;
  form.show();
  EXPECT_EQ(form.size(), QSize(680, 507));
  EXPECT_EQ(form.minimumSize(), QSize(680, 507));
  EXPECT_EQ(form.maximumSize(), QSize(680, 507));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  form.resize(900, 700);
  EXPECT_EQ(form.size(), QSize(680, 507));
}

TEST_F(MainWindowTest, StartsCentredOnTheScreenForTheDefaultOuterSize) {
  TGrabForm form;
  const QRect area = form.screen()->availableGeometry();
  // 686 by 541 is the outer size the test takes for the window, centred in the available area: on
  // a 1920 by 1040 area at the origin, x = (1920 - 686) / 2 = 617 and y = (1040 - 541) / 2 = 249
  // with integer division.
  EXPECT_EQ(form.pos(),
            QPoint(area.x() + (area.width() - 686) / 2, area.y() + (area.height() - 541) / 2));
}

// Places that the aspect rule and the picture sizing compute against.
TEST_F(MainWindowTest, RegionsStandWhereThePictureAndVideoSizingExpectThem) {
  TGrabForm form;
  // The toolbar and Panel1 stack from the top, 33 pixels each, so the two main panels start at y
  // 66; Panel3 and Panel4 share the 680 width as 438 + 242.
  EXPECT_EQ(controls::ToolBar1(form)->geometry(), QRect(0, 0, 680, 33));
  EXPECT_EQ(controls::Panel1(form)->geometry(), QRect(0, 33, 680, 33));
  EXPECT_EQ(controls::Panel3(form)->size(), QSize(438, 412));
  EXPECT_EQ(controls::Panel3(form)->y(), 66);
  EXPECT_EQ(controls::Panel4(form)->size(), QSize(242, 412));
  EXPECT_EQ(controls::Panel2(form)->geometry(), QRect(0, 476, 680, 31));
  EXPECT_EQ(controls::Erreur_Frame1(form)->geometry(), QRect(128, 81, 457, 310));

  const QRect video = controls::VideoWindow1(form)->geometry();
  EXPECT_EQ(controls::VideoWindow1(form)->parentWidget(), controls::Panel3(form));
  // The video's bottom edge at 336 is the slider's top edge.
  EXPECT_EQ(video.y() + video.height(), 336);
  EXPECT_LE(video.width(), 384);
  EXPECT_LE(video.height(), 288);
  EXPECT_EQ(video.size(), QSize(384, 288));
  EXPECT_EQ(controls::tb(form)->geometry(), QRect(24, 336, 385, 40));
  EXPECT_EQ(controls::tb(form)->minimum(), 0);
  // The slider runs over 0 to 1 000 000.
  EXPECT_EQ(controls::tb(form)->maximum(), 1'000'000);
  // The aspect rule, run by Empty, puts the timecode edit 40 pixels above the video surface.
  EXPECT_EQ(controls::CurrentEdit(form)->geometry(), QRect(131, 48 - 40, 176, 21));
  for (QFrame* bar :
       {controls::nav_fileframe1(form), controls::nav_CDframe1(form), controls::nav_captureframe1(form), controls::nav_videframe1(form)}) {
    EXPECT_EQ(bar->parentWidget(), controls::Panel3(form));
    // Each bar is 434 wide at x 2 inside Panel3, leaving 2 pixels on either side of its 438.
    EXPECT_EQ(bar->size(), QSize(434, 33));
    EXPECT_EQ(bar->x(), 2);
  }
  EXPECT_EQ(controls::intervalloframe1(form)->geometry(), QRect(2, 339, 434, 68));
  EXPECT_EQ(controls::Image(form)->geometry(), QRect(24, 176, 192, 144));
  EXPECT_EQ(controls::GaugeVolume(form)->size(), QSize(48, 20));
}

// Where the picture goes, with the x expected of the video panel and of the side panels.
struct SideCase {
  bool atLeft;
  int videoPanelX;
  int sidePanelsX;
};

void PrintTo(const SideCase& side, std::ostream* out) {
  *out << (side.atLeft ? "picture at left" : "picture at right");
}

class PictureSideTest : public MainWindowTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(PictureSideTest, SidePanelsAndVideoPanelSwapPlaces) {
  TGrabForm form;
  // From the other side, so that each case really moves the panels.
  form.ApplyPictureSide(!GetParam().atLeft);
  form.ApplyPictureSide(GetParam().atLeft);
  // With the picture at left the side panels sit at 0 and the video panel at 242, Panel4's width;
  // at right the video panel sits at 0 and the side panels at 438, Panel3's width.
  EXPECT_EQ(controls::Panel3(form)->pos(), QPoint(GetParam().videoPanelX, 66));
  for (QFrame* side : {controls::Panel4(form), controls::OptionsFrame1(form), controls::AproposFrame1(form)})
    EXPECT_EQ(side->pos(), QPoint(GetParam().sidePanelsX, 66)) << side->objectName().toStdString();
  // The error frame stays at the same place on either side.
  EXPECT_EQ(controls::Erreur_Frame1(form)->pos(), QPoint(128, 81));
}

INSTANTIATE_TEST_SUITE_P(BothSides, PictureSideTest,
                         ::testing::Values(SideCase{true, 242, 0}, SideCase{false, 0, 438}));

// With no side applied, the picture starts at the left.
TEST_F(MainWindowTest, StartsWithThePictureAtTheLeft) {
  TGrabForm form;
  EXPECT_EQ(controls::Panel4(form)->x(), 0);
  EXPECT_EQ(controls::Panel3(form)->x(), 242);
}

// Hints keep their \n breaks and hold no \r.
TEST_F(MainWindowTest, HintsShowLineBreaksAndSurviveBeingHidden) {
  TGrabForm form;
  EXPECT_EQ(controls::CurrentEdit(form)->toolTip(),
            "Current Timecode.\nCan be modified to go to a given timecode.");
  EXPECT_FALSE(controls::DestLab(form)->toolTip().contains('\r'));
  // Empty hides the source labels' hints; a loaded source shows them again unchanged.
  EXPECT_EQ(controls::EnCoursLab(form)->toolTip(), "");
  // showHint with true brings back the stored hint text that Empty had cleared.
  form.showHint(controls::EnCoursLab(form), true);
  EXPECT_EQ(controls::EnCoursLab(form)->toolTip(),
            "Current video loaded in Pictorel\nClick to open the parent folder.");
  form.showHint(controls::DureeLab(form), true);
  EXPECT_EQ(controls::DureeLab(form)->toolTip(), "Duration of the current video");
}

TEST_F(MainWindowTest, EnglishTextsReachThePanelsControlsOnceTheyExist) {
  TGrabForm form;
  // The units box is emptied and a PlayBtn is made after construction, so ApplyEnglishTexts must
  // find and fill controls as they are when it runs.
  QComboBox* units = controls::cboxIntervallo(form);
  units->clear();
  auto* play = new QPushButton(controls::nav_captureframe1(form));
  play->setObjectName("PlayBtn");
  form.ApplyEnglishTexts();
  ASSERT_EQ(units->count(), 3);
  EXPECT_EQ(units->itemText(0), "seconds");
  EXPECT_EQ(units->itemText(2), "minutes");
  // The current item is frames, neither the first nor the last of the three, so the selection is
  // set, not left at its default.
  EXPECT_EQ(units->currentText(), "frames");
  EXPECT_EQ(play->font().family(), "Times New Roman");
  EXPECT_EQ(form.sd.Filter, "Bitmap Images (*.bmp);;Jpeg Images (*.jpg);;Png Images (*.png)");
}

// --- Key preview

class KeyRecordingForm : public TGrabForm {
 public:
  // A key the window saw, with what the edit held at that moment, which shows whether the window
  // saw it before the edit did.
  struct Seen {
    int key;
    QString editTextThen;  // what the edit held when the window saw the key
  };
  std::vector<Seen> seen;
  int consumedKey = 0;

 protected:
  // Records every key offered and returns true only for consumedKey, which tells the window that
  // key is used up.
  bool FormKeyDown(QKeyEvent* key) override {
    seen.push_back({key->key(), controls::CurrentEdit(*this)->text()});
    return key->key() == consumedKey;
  }
};

class KeyPreviewTest : public MainWindowTest {
 protected:
  // The form is shown, made active and the timecode edit focused, so test keys go to the edit;
  // each step is asserted since a key sent without focus would prove nothing.
  void SetUp() override {
    MainWindowTest::SetUp();
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    controls::CurrentEdit(form)->setFocus();
    ASSERT_TRUE(controls::CurrentEdit(form)->hasFocus());
  }
  KeyRecordingForm form;
};

// The edit held "" when the window saw a and "a" when it saw b: each key reached the window before
// the edit inserted it, and exactly once.
TEST_F(KeyPreviewTest, KeyTypedIntoTheTimecodeEditReachesTheWindowFirstAndOnce) {
  QTest::keyClicks(controls::CurrentEdit(form), "ab");
  ASSERT_EQ(form.seen.size(), 2u);
  EXPECT_EQ(form.seen[0].key, Qt::Key_A);
  EXPECT_EQ(form.seen[0].editTextThen, "");
  EXPECT_EQ(form.seen[1].key, Qt::Key_B);
  EXPECT_EQ(form.seen[1].editTextThen, "a");
  EXPECT_EQ(controls::CurrentEdit(form)->text(), "ab");
}

// All three keys are offered, but the consumed x never reaches the edit, which ends up with "ab".
TEST_F(KeyPreviewTest, KeyUsedUpByTheWindowNeverReachesTheControl) {
  form.consumedKey = Qt::Key_X;
  QTest::keyClicks(controls::CurrentEdit(form), "axb");
  EXPECT_EQ(form.seen.size(), 3u);
  EXPECT_EQ(controls::CurrentEdit(form)->text(), "ab");
}

// The Ctrl+K shortcut fires once; when the window consumes K, offers rise to 2 while triggered
// stays 1, so the window saw the key first and stopped it.
TEST_F(KeyPreviewTest, WindowSeesAShortcutKeyBeforeTheShortcutAndCanStopIt) {
  auto* action = new QAction(&form);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
  form.addAction(action);
  int triggered = 0;
  QObject::connect(action, &QAction::triggered, [&] { ++triggered; });

  // The modifier keys are offered too; count the K presses.
  const auto offersOfK = [&] {
    return std::count_if(form.seen.begin(), form.seen.end(),
                         [](const auto& seen) { return seen.key == Qt::Key_K; });
  };
  QTest::keyClick(controls::CurrentEdit(form), Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(offersOfK(), 1);

  form.consumedKey = Qt::Key_K;
  QTest::keyClick(controls::CurrentEdit(form), Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(offersOfK(), 2);
}

// Keys typed into another top-level widget never reach the form's key handler.
TEST_F(KeyPreviewTest, KeysOfOtherWindowsAreNotOffered) {
  QLineEdit other;
  other.show();
  QTest::keyClicks(&other, "q");
  EXPECT_TRUE(form.seen.empty());
  EXPECT_EQ(other.text(), "q");
}

// --- Closing

struct FlagCase {
  const char* name;
  // The flag, program-wide or of the window's frame holder.
  std::atomic<bool>& (*flag)(FrameArrivals& holderArrivals);
};

// Lets gtest print the case by the flag's name.
void PrintTo(const FlagCase& flag, std::ostream* out) { *out << flag.name; }

class ClosingTest : public MainWindowTest, public ::testing::WithParamInterface<FlagCase> {};

// A long operation waits on a flag in a nested loop; the user closes the window meanwhile.
TEST_P(ClosingTest, ClosingEndsANestedWaitAndLeavesNothingToTouch) {
  // The fake graph module holds the frame holder whose arrival flags two of the cases use; the
  // flag is lowered before the wait starts.
  FakeGraphModule graph;
  auto form = std::make_unique<TGrabForm>();
  form->SetGraphModule(&graph);
  std::atomic<bool>& flag = GetParam().flag(graph.holder.Arrivals());
  form->show();
  flag = false;

  bool waitReturned = false;
  bool flagSeen = false;
  bool failSafeFired = false;
  QTimer failSafe;  // ends a wait that closing failed to end, so the test fails instead of hanging
  failSafe.setSingleShot(true);
  // The fail-safe raises the flag itself and marks failSafeFired, so a wait that closing did not
  // end still returns and the test fails instead of hanging.
  QObject::connect(&failSafe, &QTimer::timeout, [&] {
    failSafeFired = true;
    RaiseFlag(flag);
  });

  // The wait runs inside a 0 ms timer, nested in the event loop, and the close is queued 20 ms
  // later from within it, so closing has to run inside WaitForFlag's own loop and raise the flag
  // there.
  QTimer::singleShot(0, form.get(), [&] {
    QTimer::singleShot(20, form.get(), [&] { form->close(); });
    failSafe.start(5000);
    flagSeen = WaitForFlag(flag);
    waitReturned = true;
    // The operation that waited carries on: window operations find nothing to use.
    form->ViderActionExecute();
  });
  // Once the wait returns, the window is hidden, its alive token expired, the session torn down
  // with no source or position, and the refresh stopped, even after ViderActionExecute ran on it.
  ASSERT_TRUE(WaitUntil([&] { return waitReturned; }, 10000));
  EXPECT_FALSE(failSafeFired);
  EXPECT_TRUE(flagSeen);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->aliveToken().expired());
  EXPECT_EQ(form->session().CurrentSource(), nullptr);
  EXPECT_EQ(form->session().CurrentPosition(), nullptr);
  EXPECT_TRUE(form->session().IsTornDown());
  EXPECT_FALSE(controls::Timer1(*form)->isActive());
  // The form is destroyed only after all checks on its torn-down state.
  form.reset();
}

// Two flags are program-wide and two belong to the holder's arrivals; each lambda returns a
// reference, so the test waits on the real flag and not a copy.
INSTANTIATE_TEST_SUITE_P(EveryFlagAWaitCanUse, ClosingTest,
                         ::testing::Values(
                             FlagCase{"StopRequested",
                                      [](FrameArrivals&) -> std::atomic<bool>& {
                                        return StopRequested;
                                      }},
                             FlagCase{"RenderFrameArrived",
                                      [](FrameArrivals& arrivals) -> std::atomic<bool>& {
                                        return arrivals.RenderFrameArrived;
                                      }},
                             FlagCase{"SeekFrameArrived",
                                      [](FrameArrivals& arrivals) -> std::atomic<bool>& {
                                        return arrivals.SeekFrameArrived;
                                      }},
                             FlagCase{"ErrorPanelClosed",
                                      [](FrameArrivals&) -> std::atomic<bool>& {
                                        return ErrorPanelClosed;
                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing does not raise SourceReady, so this wait can only end through the alive token, and
// WaitForFlag then returns false.
TEST_F(MainWindowTest, AWaitTiedToTheWindowEndsWhenItCloses) {
  TGrabForm form;
  form.show();
  SourceReady = false;  // a flag closing does not raise
  bool stillAlive = true;
  bool waitReturned = false;
  QTimer::singleShot(0, &form, [&] {
    QTimer::singleShot(20, &form, [&] { form.close(); });
    stillAlive = WaitForFlag(SourceReady, form.aliveToken());
    waitReturned = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return waitReturned; }, 10000));
  EXPECT_FALSE(stillAlive);
}

// Closing a shown window a second time also succeeds and leaves the session without a source.
TEST_F(MainWindowTest, ClosingTwiceIsHarmless) {
  TGrabForm form;
  form.show();
  EXPECT_TRUE(form.close());
  form.show();
  EXPECT_TRUE(form.close());
  EXPECT_EQ(form.session().CurrentSource(), nullptr);
}

}  // namespace
