// What the position display shows around the user's own moves: a timecode being typed is left
// alone, a click on the picture shows where the video went, and the end of a played file turns
// the play command back to "Play".
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "tests/ui/CommandFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/nav/nav_file.h"

namespace {

using window::CommandWindowTest;

// --- The timecode field while the user edits it --------------------------------------------------

struct EditCase {
  const char* name;
  bool typed;         // begun by typing a timecode, else by a click in the field
  Qt::Key end;        // Return, Escape, or Tab for leaving the field
  const char* shown;  // the field once the edit has ended
  int frame;          // the frame shown then
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class TimecodeEditTest : public CommandWindowTest,
                         public ::testing::WithParamInterface<EditCase> {};

TEST_P(TimecodeEditTest, RefreshLeavesTheFieldAloneUntilTheEditEnds) {
  const EditCase& c = GetParam();
  TGrabForm& w = makeForm();
  load("frames25.avi");
  controls::CurrentEdit(w)->setText("0:00:01:00");
  w.CurrentEditKeyPress(Qt::Key_Return);
  ASSERT_TRUE(waitForHeldFrame(25));

  if (c.typed) {
    controls::CurrentEdit(w)->selectAll();
    QTest::keyClicks(controls::CurrentEdit(w), "0:00:04:00");
  } else {
    QTest::mouseClick(controls::CurrentEdit(w), Qt::LeftButton);
  }
  const QString editing = controls::CurrentEdit(w)->text();
  // The video moves on (as it does while playing): the refresh must not write over the field.
  w.AvanceMediumActionExecute();
  ASSERT_TRUE(waitForHeldFrame(50));
  w.Timer1Timer();
  EXPECT_EQ(controls::CurrentEdit(w)->text(), editing);

  if (c.end == Qt::Key_Tab) {
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(controls::CurrentEdit(w), &leave);
  } else {
    press(controls::CurrentEdit(w), c.end);
  }
  EXPECT_EQ(controls::CurrentEdit(w)->text(), c.shown);
  EXPECT_TRUE(waitForHeldFrame(c.frame));
  // Afterwards the refresh writes the field again.
  w.AvanceLowActionExecute();
  ASSERT_TRUE(waitForHeldFrame(c.frame + 1));
  w.Timer1Timer();
  EXPECT_NE(controls::CurrentEdit(w)->text(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, TimecodeEditTest,
    ::testing::Values(EditCase{"TypedThenReturn", true, Qt::Key_Return, "0:00:04:00", 100},
                      EditCase{"TypedThenEscape", true, Qt::Key_Escape, "0:00:02:00", 50},
                      EditCase{"TypedThenLeft", true, Qt::Key_Tab, "0:00:04:00", 100},
                      EditCase{"ClickedThenReturn", false, Qt::Key_Return, "0:00:01:00", 25},
                      EditCase{"ClickedThenEscape", false, Qt::Key_Escape, "0:00:02:00", 50},
                      EditCase{"ClickedThenLeft", false, Qt::Key_Tab, "0:00:01:00", 25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandWindowTest, TypingWhileThePlayingVideoRefreshesKeepsWhatIsTyped) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  press(&w, Qt::Key_Space);
  ASSERT_TRUE(WaitUntil([&] { return controls::CurrentEdit(w)->text() > "0:00:00:05"; }, 5000));
  ASSERT_TRUE(controls::Timer1(w)->isActive());
  controls::CurrentEdit(w)->selectAll();
  QTest::keyClicks(controls::CurrentEdit(w), "0:00:0");
  QTest::qWait(200);  // several refreshes of the playing video
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:0");
  press(&w, Qt::Key_Space);
}

// --- A click on the picture ----------------------------------------------------------------------

TEST_F(CommandWindowTest, ClickOnThePictureShowsTheVideosNewPlaceAtOnce) {
  TGrabForm& w = makeForm();
  load("frames25.avi");
  controls::CurrentEdit(w)->setText("0:00:05:00");
  w.CurrentEditKeyPress(Qt::Key_Return);
  ASSERT_TRUE(waitForHeldFrame(125));
  w.SnapPicture();
  ASSERT_EQ(controls::SnapLab(w)->text(), "0:00:05:00");
  w.ReculeHomeActionExecute();
  ASSERT_TRUE(waitForHeldFrame(0));
  ASSERT_EQ(controls::tb(w)->value(), 0);

  QTest::mouseClick(controls::Image(w), Qt::LeftButton);
  EXPECT_TRUE(waitForHeldFrame(125));
  EXPECT_EQ(controls::CurrentEdit(w)->text(), "0:00:05:00");
  EXPECT_EQ(controls::tb(w)->value(), 500'000);
}

// --- The end of a played file --------------------------------------------------------------------

TEST_F(CommandWindowTest, AtTheEndPlayReadsPlayAndStartsAgainFromTheBeginning) {
  TGrabForm& w = makeForm();
  load("frames25_silent.avi");  // four seconds
  QPushButton* play = w.navFile()->PlayBtn;
  controls::CurrentEdit(w)->setText("0:00:03:12");
  w.CurrentEditKeyPress(Qt::Key_Return);
  ASSERT_TRUE(waitForHeldFrame(87));

  press(&w, Qt::Key_Space);
  ASSERT_EQ(play->text(), "Pause");
  EXPECT_TRUE(WaitUntil([&] { return play->text() == "Play"; }, 5000));
  EXPECT_EQ(w.session().CurrentSource()->GetState(), 2);
  EXPECT_EQ(heldFrameIndex(), 99);  // the last frame stays shown

  press(&w, Qt::Key_Space);
  EXPECT_EQ(play->text(), "Pause");
  EXPECT_EQ(w.session().CurrentSource()->GetState(), 3);
  EXPECT_TRUE(WaitUntil([&] { return heldFrameIndex() >= 0 && heldFrameIndex() < 50; }, 3000));
  press(&w, Qt::Key_Space);
}

}  // namespace
