// A first session as a new user has it, by keys: open a clip, step, play and pause, grab, cancel,
// close. Run under a real display with PICTOREL_SCREENSHOT_DIR set, it also leaves pictures of
// the empty window, of the window with the clip, of the video in full screen, of the options
// panel (its shortcut list and its pictures tab) and of the error panel there
// (scripts/doc-screenshots).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>

#include "tests/ui/CommandFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/panels/optionsunit.h"

namespace {

using window::CommandWindowTest;

// Saves what the window shows when a folder for pictures was given.
void screenshot(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariable("PICTOREL_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QTest::qWait(300);  // let the display catch up with the last frame
  QPixmap picture;
  if (QGuiApplication::platformName() == "xcb" && window.screen())
    picture = window.screen()->grabWindow(window.winId());
  if (picture.isNull()) picture = window.grab();
  ASSERT_TRUE(picture.save(folder + "/" + name));
}

TEST_F(CommandWindowTest, NewUserOpensStepsPlaysGrabsAndCloses) {
  TGrabForm& w = makeForm();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  screenshot(w, "window-empty.png");

  // Ctrl+F: the open dialog, answered with the clip.
  dialogs.paths = {TestMedia("frames25.avi")};
  press(&w, Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(controls::EnCoursLab(w)->text(), TestMedia("frames25.avi"));
  ASSERT_TRUE(waitForHeldFrame(0));

  // Ctrl+Right: one frame on, the timecode follows.
  press(&w, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:00:01");
  EXPECT_TRUE(waitForHeldFrame(1));

  // Space plays, Space pauses.
  press(&w, Qt::Key_Space);
  EXPECT_EQ(w.session().CurrentSource()->GetState(), 3);
  ASSERT_TRUE(WaitUntil([&] { return controls::CurrentEdit(w)->text() >= "0:00:00:20"; }, 5000));
  press(&w, Qt::Key_Space);
  EXPECT_EQ(w.session().CurrentSource()->GetState(), 2);
  controls::Timer1(w)->stop();
  w.Timer1Timer();

  // F12: the picture is saved under the name the bottom bar showed.
  const QString announced = controls::DestLab(w)->text();
  ASSERT_FALSE(QFileInfo::exists(announced));
  press(&w, Qt::Key_F12);
  EXPECT_TRUE(QFileInfo(announced).isFile()) << announced.toStdString();
  EXPECT_NE(controls::DestLab(w)->text(), announced);
  screenshot(w, "window-loaded.png");

  // Alt+Enter: the video over the whole screen, at the 16:9 aspect between black bars; a grab
  // leaves it there; Escape brings it back.
  press(&w, Qt::Key_F4);
  press(&w, Qt::Key_Return, Qt::AltModifier);
  ASSERT_TRUE(w.IsFullscreen());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controls::VideoWindow1(w)));
  press(controls::VideoWindow1(w), Qt::Key_F12);
  EXPECT_TRUE(w.IsFullscreen());
  screenshot(*controls::VideoWindow1(w), "window-fullscreen.png");
  press(controls::VideoWindow1(w), Qt::Key_Escape);
  EXPECT_FALSE(w.IsFullscreen());
  press(&w, Qt::Key_F2);

  press(&w, Qt::Key_F10);
  controls::PageControl1(*w.options())->setCurrentIndex(0);  // the shortcut list
  screenshot(w, "options-panel.png");
  // Ctrl+P: pictures as PNG; the pictures tab shows the format, its compression level and the
  // box that writes where the pictures come from.
  press(&w, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(controls::DestLab(w)->text().endsWith(".png"));
  controls::PageControl1(*w.options())->setCurrentIndex(3);
  screenshot(w, "options-pictures.png");
  press(&w, Qt::Key_F6);

  press(&w, Qt::Key_Escape);
  EXPECT_TRUE(StopRequested);
  EXPECT_TRUE(w.isVisible());

  // A file that cannot be read: the message waits for the user.
  whenErrorShown([&] {
    screenshot(w, "error-panel.png");
    EXPECT_EQ(w.TogglePlayAction->text(), "Play");  // nothing plays while the load fails
    w.errorPanel()->OkBtn->click();
  });
  w.LoadVideoFile("/v/x.avi");
  EXPECT_EQ(typeid(*w.session().CurrentSource()), typeid(TGrab));

  dialogs.answers = {DialogButton::No};  // keep no preferences
  w.close();
  EXPECT_FALSE(w.isVisible());
}

}  // namespace
