// Taking pictures out of a real clip through the real graph module: the picture shows the frame
// the video stands on, the flip reaches the next picture, and a click on the picture brings the
// video back to it.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include "media/graph.h"
#include "tests/support/FrameIndex.h"
#include "tests/support/TestMedia.h"
#include "tests/ui/RealClipFixture.h"
#include "tests/ui/WindowControls.h"

namespace {

class GrabClipTest : public pictures::RealClipTest {
 protected:
  // Moves the video to a frame and waits for it, as a seek with wait does.
  void goToFrame(TGrabForm& window, int frame) {
    window.session().GoTo(QStringLiteral("0:00:00:%1").arg(frame, 2, 10, QChar('0')), true);
  }
};

TEST_F(GrabClipTest, SnapShowsTheFrameTheVideoStandsOn) {
  TGrabForm& window = loadClip("frames25.avi");
  window.SnapPicture();
  EXPECT_EQ(ReadFrameIndex(window.session().Picture().Picture), 0);
  EXPECT_EQ(QSize(window.session().Picture().Picture.Width(), window.session().Picture().Picture.Height()), QSize(320, 240));
  EXPECT_FALSE(controls::Image(window)->pixmap().isNull());
  EXPECT_EQ(controls::SnapLab(window)->text(), "0:00:00:00");
  EXPECT_EQ(controls::labTaille(window)->text(), "320 x 240  =>  320 x 240 [native]");

  goToFrame(window, 17);
  window.SnapPicture();
  EXPECT_EQ(ReadFrameIndex(window.session().Picture().Picture), 17);
  EXPECT_EQ(controls::SnapLab(window)->text(), "0:00:00:17");
}

TEST_F(GrabClipTest, VerticalFlipShowsInTheNextPicture) {
  TGrabForm& window = loadClip("frames25.avi");
  goToFrame(window, 6);
  window.VertFlipActionExecute();
  window.SnapPicture();
  EXPECT_EQ(ReadFlippedFrameIndex(window.session().Picture().Picture), 6);
  EXPECT_EQ(ReadFrameIndex(window.session().Picture().Picture), -1);

  window.VertFlipActionExecute();
  window.SnapPicture();
  EXPECT_EQ(ReadFrameIndex(window.session().Picture().Picture), 6);
}

TEST_F(GrabClipTest, ClickOnThePictureBringsTheVideoBackToItsFrame) {
  TGrabForm& window = loadClip("frames25.avi");
  goToFrame(window, 10);
  window.SnapPicture();
  goToFrame(window, 20);
  QTest::mouseClick(controls::Image(window), Qt::LeftButton);
  Bitmap held;
  m_real.Superposer().CopyHeldFrame(held);
  EXPECT_EQ(ReadFrameIndex(held), 10);
}

TEST_F(GrabClipTest, GrabSavesTheFrameAsJpeg) {
  TGrabForm& window = loadClip("frames25.avi");
  window.JpegActionExecute();
  goToFrame(window, 3);
  window.GrabActionExecute();
  const QString file = path("Pictures/frames25_0000.jpg");
  ASSERT_TRUE(QFileInfo::exists(file));
  ASSERT_FALSE(QImage(file).isNull());
  const Bitmap decoded = savedPicture(file);
  EXPECT_EQ(ReadFrameIndex(decoded), 3);
}

// Steps back on long-GOP H.264 take a while to decode back to their frame: a grab right after
// quick steps must save the frame moved to, under that frame's own timecode.
TEST_F(GrabClipTest, GrabRightAfterQuickStepsBackSavesTheFrameItsNameSays) {
  TGrabForm& window = loadClip("frames25.mp4");  // one key frame in 10 s
  window.AjouterTimecodeActionExecute();
  goToFrame(window, 240);
  for (int k = 0; k < 3; ++k) {
    if (k > 0) QTest::qWait(150);
    window.ReculeLowActionExecute();
  }
  window.GrabActionExecute();  // the last step's frame is still being decoded
  const QString file = path("Pictures/frames25_0.00.09.12.bmp");  // frame 237
  ASSERT_TRUE(QFileInfo::exists(file)) << window.session().Picture().FileName.toStdString();
  EXPECT_EQ(ReadFrameIndex(savedPicture(file)), 237);
  EXPECT_EQ(controls::SnapLab(window)->text(), "0:00:09:12");
}

}  // namespace
