// Files as everyday tools write them, in the window with its refresh running: a timecode typed
// into the position field and the steps after it save the frames their names say. Matroska with
// AAC sound starts its video after its sound; a stream-copied MPEG-TS cut cannot be sought at all
// and goes back by being loaded again.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstring>

#include "media/graph.h"
#include "tests/support/FrameIndex.h"
#include "tests/support/TestMedia.h"
#include "tests/ui/RealClipFixture.h"
#include "tests/ui/WindowControls.h"

namespace {

class EverydayClipWindowTest : public pictures::RealClipTest {
 protected:
  TGrabForm& loadWithTimecodeNames(const char* name) {
    TGrabForm& window = loadClip(name);
    // The display refresh runs through every move and wait, as it does while the video plays.
    controls::Timer1(window)->start();
    window.AjouterTimecodeActionExecute();
    return window;
  }

  // As a user types it: the field, then Return.
  static void typeTimecode(TGrabForm& window, const QString& text) {
    window.CurrentEditEnter();
    controls::CurrentEdit(window)->setText(text);
    window.CurrentEditKeyPress(Qt::Key_Return);
    window.CurrentEditExit();
  }

  // F12, then the painted index of the picture saved under `name`, -2 when there is none.
  int grabAs(TGrabForm& window, const QString& name) {
    window.GrabActionExecute();
    const QString file = path("Pictures/" + name);
    if (!QFileInfo::exists(file)) {
      ADD_FAILURE() << name.toStdString() << " not saved; the window named the picture "
                    << window.session().Picture().FileName.toStdString();
      return -2;
    }
    return ReadFrameIndex(savedPicture(file));
  }
};

TEST_F(EverydayClipWindowTest, MatroskaWithAacSoundSavesTheTypedFrameAndTheStepsAfterIt) {
  TGrabForm& window = loadWithTimecodeNames("mkv_aac25_1.mkv");
  EXPECT_EQ(grabAs(window, "mkv_aac2_0.00.00.00.bmp"), 0);
  typeTimecode(window, "0:00:01:00");
  QTest::qWait(60);  // a couple of refreshes
  EXPECT_EQ(grabAs(window, "mkv_aac2_0.00.01.00.bmp"), 25);
  window.ReculeLowActionExecute();
  QTest::qWait(60);
  window.ReculeLowActionExecute();
  EXPECT_EQ(grabAs(window, "mkv_aac2_0.00.00.23.bmp"), 23);
  window.AvanceMediumActionExecute();
  EXPECT_EQ(grabAs(window, "mkv_aac2_0.00.01.23.bmp"), 48);
}

TEST_F(EverydayClipWindowTest, CutThatCannotBeSoughtStillReachesEveryFrameBothWays) {
  TGrabForm& window = loadWithTimecodeNames("ts_cut.ts");  // its first frame is painted 275
  typeTimecode(window, "0:00:02:00");
  EXPECT_EQ(grabAs(window, "ts_cut_0.00.02.00.bmp"), 325);
  window.ReculeLowActionExecute();  // loads the file again and goes forward to frame 49
  QTest::qWait(60);
  EXPECT_EQ(grabAs(window, "ts_cut_0.00.01.24.bmp"), 324);
  window.AvanceLowActionExecute();
  window.AvanceLowActionExecute();
  EXPECT_EQ(grabAs(window, "ts_cut_0.00.02.01.bmp"), 326);
  window.ReculeHomeActionExecute();
  EXPECT_EQ(grabAs(window, "ts_cut_0.00.00.00.bmp"), 275);
}

}  // namespace
