// Full screen: the video stays over the whole screen, at its aspect between black bars, whatever
// the user does meanwhile, and comes back to the window at the aspect the panel has then.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QScreen>
#include <QToolButton>

#include "tests/ui/CommandFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/intervallo.h"

namespace {

using window::CommandWindowTest;

// Helpers shared by the full-screen tests: a clip put into full screen, and a check that it stays
// there.
class FullScreenTest : public CommandWindowTest {
 protected:
  // A clip loaded, the pictures going to the temporary folder, the video in full screen.
  TGrabForm& fullScreenClip() {
    TGrabForm& w = makeForm();
    // Pictures are sent to a temporary folder, created here, so that actions such as F12 have
    // somewhere to write.
    Prefs.PicturesFolder = path("out/");
    QDir().mkpath(path("out"));
    load("frames25.avi");
    controls::FullscreenBtn(w)->click();
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(controls::VideoWindow1(w)->isFullScreen());
    EXPECT_TRUE(coversTheScreen(w));
    return w;
  }

  // The screen takes its time to give the window its new size.
  static bool coversTheScreen(TGrabForm& w) {
    // Polls for up to 2000 ms until the video window's geometry equals its screen's geometry;
    // false when the time runs out.
    return WaitUntil(
        [&] { return controls::VideoWindow1(w)->geometry() == controls::VideoWindow1(w)->screen()->geometry(); }, 2000);
  }

  void expectStillFullScreen(TGrabForm& w) {
    EXPECT_TRUE(w.IsFullscreen());
    EXPECT_TRUE(controls::VideoWindow1(w)->isFullScreen());
    // Waiting first keeps a resize that is still pending from being missed by a check made too
    // early.
    QTest::qWait(50);  // a change of size would have come by now
    EXPECT_TRUE(coversTheScreen(w)) << controls::VideoWindow1(w)->geometry().width();
    // While in full screen the action offers to leave it.
    EXPECT_EQ(w.FullscreenAction->text(), "Quit fullscreen");
  }
};

// One action done while in full screen: name gives the test its name, and act receives the window
// and the path of the clip that Ctrl+F should open.
struct WhileFullScreen {
  const char* name;
  std::function<void(TGrabForm&, const QString& clip)> act;
};

void PrintTo(const WhileFullScreen& c, std::ostream* out) { *out << c.name; }

class FullScreenKeptTest : public FullScreenTest,
                           public ::testing::WithParamInterface<WhileFullScreen> {};

TEST_P(FullScreenKeptTest, VideoStaysOverTheWholeScreen) {
  TGrabForm& w = fullScreenClip();
  // The path the open dialog returns when the Ctrl+F action asks for a file.
  dialogs.paths = {TestMedia("frames25_silent.avi")};  // for Ctrl+F
  GetParam().act(w, TestMedia("frames25_silent.avi"));
  expectStillFullScreen(w);
}

// Keys go to the video window itself, the widget that covers the screen while in full screen.
void key(TGrabForm& w, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(controls::VideoWindow1(w), k, modifiers);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, FullScreenKeptTest,
    ::testing::Values(
        WhileFullScreen{"ClickOnTheVideo",
                        [](TGrabForm& w, const QString&) {
                          QTest::mouseClick(controls::VideoWindow1(w), Qt::LeftButton);
                        }},
        WhileFullScreen{"F5", [](TGrabForm& w, const QString&) { key(w, Qt::Key_F5); }},
        WhileFullScreen{"F12", [](TGrabForm& w, const QString&) { key(w, Qt::Key_F12); }},
        WhileFullScreen{
            "CtrlG", [](TGrabForm& w, const QString&) { key(w, Qt::Key_G, Qt::ControlModifier); }},
        WhileFullScreen{"F2", [](TGrabForm& w, const QString&) { key(w, Qt::Key_F2); }},
        WhileFullScreen{"F3", [](TGrabForm& w, const QString&) { key(w, Qt::Key_F3); }},
        WhileFullScreen{"F4", [](TGrabForm& w, const QString&) { key(w, Qt::Key_F4); }},
        WhileFullScreen{"IntervalometerRun",
                        [](TGrabForm& w, const QString&) {
                          controls::RxSpinEdit7(w)->setValue(5);
                          controls::cboxIntervallo(w)->setCurrentIndex(0);  // seconds
                          controls::RxSwitch1(w)->setChecked(true);
                          key(w, Qt::Key_I, Qt::ControlModifier);
                        }},
        WhileFullScreen{"CtrlFOpensAnotherClip",
                        [](TGrabForm& w, const QString& clip) {
                          key(w, Qt::Key_F, Qt::ControlModifier);
                          // The new source's Description is the path the dialog gave, showing that
                          // Ctrl+F loaded that file.
                          EXPECT_EQ(w.session().CurrentSource()->Description, clip);
                        }},
        WhileFullScreen{"CtrlXEmpties",
                        [](TGrabForm& w, const QString&) {
                          key(w, Qt::Key_X, Qt::ControlModifier);
                          // After Ctrl+X the current source is the empty TGrab.
                          EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullScreenTest, VideoIsShownAtItsAspectBetweenBlackBars) {
  TGrabForm& w = fullScreenClip();
  // F4 gives 16:9. The picture must take the screen's full width, keep 16:9 to within 0.01 and be
  // centred vertically.
  key(w, Qt::Key_F4);  // 16:9 on a 4:3 screen: bars above and below
  const QRect screen = controls::VideoWindow1(w)->rect();
  const QRect picture = controls::VideoWindow1(w)->PictureRect();
  EXPECT_EQ(picture.width(), screen.width());
  EXPECT_NEAR(double(picture.width()) / picture.height(), 16.0 / 9.0, 0.01);
  EXPECT_EQ(picture.center().y(), screen.center().y());

  // The grab is only taken once a frame has been painted, so that the middle row can be shown not
  // to be black.
  ASSERT_TRUE(WaitUntil([&] { return !controls::VideoWindow1(w)->CurrentFrame().IsEmpty(); }, 5000));
  const QImage shown = controls::VideoWindow1(w)->grab().toImage();
  // A row counts as black when every seventh pixel along it is pure black.
  const auto isBlack = [&](int y) {
    for (int x = 0; x < shown.width(); x += 7)
      if (shown.pixelColor(x, y) != Qt::black) return false;
    return true;
  };
  // The rows halfway through the upper bar and the lower bar must be black, and the picture's
  // middle row must not be.
  EXPECT_TRUE(isBlack(picture.top() / 2));
  EXPECT_TRUE(isBlack((picture.bottom() + shown.height()) / 2));
  EXPECT_FALSE(isBlack(picture.center().y()));
}

TEST_F(FullScreenTest, EscapeAndAltEnterReturnToTheAspectThePanelHasThen) {
  // Both ways of leaving are tried, Escape and then Alt+Return, each on a fresh window put into
  // full screen.
  for (Qt::Key leave : {Qt::Key_Escape, Qt::Key_Return}) {
    TGrabForm& w = fullScreenClip();
    key(w, Qt::Key_F4);
    // Return is sent with Alt, Escape with no modifier.
    key(w, leave, leave == Qt::Key_Return ? Qt::AltModifier : Qt::NoModifier);
    EXPECT_FALSE(w.IsFullscreen());
    EXPECT_EQ(w.FullscreenAction->text(), "Fullscreen");
    // 320 x 240 forced to 16:9 is 320 x 180, shown 384 x 216 with its bottom on the slider.
    EXPECT_EQ(controls::VideoWindow1(w)->geometry(), QRect(24, 120, 384, 216)) << int(leave);
    // Back in the window the picture fills the whole widget, with no bars.
    EXPECT_EQ(controls::VideoWindow1(w)->PictureRect(), controls::VideoWindow1(w)->rect());
    EXPECT_TRUE(controls::VideoWindow1(w)->isVisible());
  }
}

// Each way of entering and leaving is run three times in a row on one window.
TEST_F(FullScreenTest, EveryRequestInARowFillsTheScreenAndEveryLeaveComesBack) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  VideoWidget* video = controls::VideoWindow1(w);
  // Taken before any full screen; every leave must give back exactly this geometry.
  const QRect inPanel = video->geometry();
  struct Way {
    const char* name;
    std::function<void()> enter, leave;
  };
  const Way ways[] = {
      {"Alt+Enter", [&] { QTest::keyClick(&w, Qt::Key_Return, Qt::AltModifier); },
       [&] { key(w, Qt::Key_Return, Qt::AltModifier); }},
      {"the button, then Escape", [&] { controls::FullscreenBtn(w)->click(); },
       [&] { key(w, Qt::Key_Escape); }},
  };
  for (int round = 0; round < 3; ++round) {
    for (const Way& way : ways) {
      SCOPED_TRACE(testing::Message() << way.name << ", round " << round);
      way.enter();
      // In full screen the video widget is a window of its own; after leaving, isWindow is false
      // again because it is back in the panel.
      EXPECT_TRUE(video->isWindow());
      EXPECT_TRUE(video->isFullScreen());
      EXPECT_TRUE(coversTheScreen(w)) << video->geometry().width() << "x" << video->geometry().height();
      way.leave();
      EXPECT_FALSE(video->isWindow());
      EXPECT_EQ(video->geometry(), inPanel);
      EXPECT_TRUE(video->isVisible());
    }
  }
}

TEST_F(FullScreenTest, LoadErrorComesBackToTheWindowToBeSeen) {
  TGrabForm& w = fullScreenClip();
  // By the time the load error is shown, full screen must have been left so the panel can be seen;
  // clicking OK lets the failed load finish.
  whenErrorShown([&] {
    EXPECT_FALSE(w.IsFullscreen());
    w.errorPanel()->OkBtn->click();
  });
  w.LoadVideoFile(TestMedia("not_video.avi"));
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));
}

}  // namespace
