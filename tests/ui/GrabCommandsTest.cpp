// The picture commands and clicks: the video and picture clicks, the flip, the panel side, and
// the format choice.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include "tests/ui/PicturesFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/widgets/VideoWidget.h"

namespace {

using pictures::patternFrame;
using pictures::PicturesTest;

// One row of the click table: the button and modifiers pressed on the video, whether a picture
// should then be held (snaps), and whether it should also be written to disk (saves).
struct ClickCase {
  const char* name;
  Qt::MouseButton button;
  Qt::KeyboardModifiers modifiers;
  bool snaps;
  bool saves;
};

// gtest prints a parameter through PrintTo in failure messages; printing only the name shows which
// row failed instead of a byte dump of the struct.
void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class VideoClickTest : public PicturesTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(VideoClickTest, ButtonAndShiftDecideSnapAndSave) {
  const ClickCase& c = GetParam();
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(64, 48));
  // The click lands at (10, 10) inside the video widget; holiday__0000.bmp is the name the first
  // numbered save of the fake file would get, with the counter still at 0000.
  QTest::mouseClick(controls::VideoWindow1(window), c.button, c.modifiers, QPoint(10, 10));
  // A snap shows up as a non-empty picture in the session, so right clicks, shifted or not, must
  // leave it empty.
  EXPECT_EQ(!window.session().Picture().Picture.IsEmpty(), c.snaps);
  EXPECT_EQ(QFileInfo::exists(path("Pictures/holiday__0000.bmp")), c.saves);
}

// Only the shifted left click both snaps and saves. The lambda names each instance after its row,
// so a failure reads as, for example,
// Clicks/VideoClickTest.ButtonAndShiftDecideSnapAndSave/ShiftLeft.
INSTANTIATE_TEST_SUITE_P(
    Clicks, VideoClickTest,
    ::testing::Values(ClickCase{"Left", Qt::LeftButton, Qt::NoModifier, true, false},
                      ClickCase{"Middle", Qt::MiddleButton, Qt::NoModifier, true, false},
                      ClickCase{"ShiftLeft", Qt::LeftButton, Qt::ShiftModifier, true, true},
                      ClickCase{"Right", Qt::RightButton, Qt::NoModifier, false, false},
                      ClickCase{"ShiftRight", Qt::RightButton, Qt::ShiftModifier, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PicturesTest, ClickOnThePictureReturnsTheVideoToItsFrame) {
  TGrabForm& window = makeForm();
  // One frame is 400'000 units here: twelve frames give 4'800'000, which the label shows as
  // 0:00:00:12.
  dm.graph.position = 12 * 400'000;  // 0:00:00:12
  loadFakeFile(patternFrame(64, 48));
  window.SnapPicture();
  ASSERT_EQ(controls::SnapLab(window)->text(), "0:00:00:12");
  // The video is moved far away and the seek log is emptied, so the only seek counted below is the
  // one the click makes.
  dm.graph.position = 90 * UnitsPerSecond;
  dm.graph.seeks.clear();

  QTest::mouseClick(controls::Image(window), Qt::LeftButton);
  ASSERT_EQ(dm.graph.seeks.size(), 1u);
  EXPECT_EQ(dm.graph.seeks[0], 12 * 400'000);
  EXPECT_EQ(dm.graph.position, 12 * 400'000);
}

// Without a snap the picture holds no time, so a click on it must not seek at all.
TEST_F(PicturesTest, ClickOnAnEmptyPictureMovesNothing) {
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(64, 48));
  dm.graph.seeks.clear();
  window.ImageClick();
  EXPECT_TRUE(dm.graph.seeks.empty());
}

TEST_F(PicturesTest, VerticalFlipTurnsTheFilterAndBringsTheFrameAgain) {
  TGrabForm& window = makeForm();
  dm.graph.position = 5 * 400'000;
  loadFakeFile(patternFrame(64, 48));
  dm.graph.seeks.clear();

  // Turning the flip on also seeks to the current position once, so the same frame comes back
  // through the flipped filter while the video stays where it is.
  window.VertFlipActionExecute();
  EXPECT_TRUE(window.VertFlipActionChecked());
  EXPECT_TRUE(dm.holder.flip);
  ASSERT_EQ(dm.graph.seeks.size(), 1u);
  EXPECT_EQ(dm.graph.seeks[0], 5 * 400'000) << "the same frame, delivered again";

  window.VertFlipActionExecute();
  EXPECT_FALSE(window.VertFlipActionChecked());
  EXPECT_FALSE(dm.holder.flip);
  EXPECT_EQ(dm.graph.seeks.size(), 2u);
}

// The picture side starts at left. Turning it off puts Panel3 at x 0 and both Panel4 and the
// settings frame at 438; turning it on again puts Panel3 at 242 and Panel4 at 0.
TEST_F(PicturesTest, PictureSideCommandAndItsBoxMoveThePanelsTogether) {
  TGrabForm& window = makeForm();
  ASSERT_TRUE(window.ImagetteGaucheActionChecked());
  window.ImagetteGaucheActionExecute();
  EXPECT_FALSE(Prefs.PictureAtLeft);
  EXPECT_FALSE(controls::cbImagetteGauche(options())->isChecked());
  EXPECT_EQ(controls::Panel3(window)->x(), 0);
  EXPECT_EQ(controls::Panel4(window)->x(), 438);
  EXPECT_EQ(controls::OptionsFrame1(window)->x(), 438);

  // The settings checkbox and the window's command share one state, so either one moves the
  // panels.
  controls::cbImagetteGauche(options())->click();  // the box runs the command
  EXPECT_TRUE(window.ImagetteGaucheActionChecked());
  EXPECT_TRUE(Prefs.PictureAtLeft);
  EXPECT_EQ(controls::Panel3(window)->x(), 242);
  EXPECT_EQ(controls::Panel4(window)->x(), 0);
}

// In the format choice, index 0 is BMP and index 1 is JPEG; GroupBox2 is shown only for JPEG, and
// the next file name takes the chosen extension.
TEST_F(PicturesTest, FormatCommandsSelectTheFormatShowTheQualityAndRename) {
  TGrabForm& window = makeForm();
  window.JpegActionExecute();
  EXPECT_EQ(Prefs.ImageExtension, ExtensionJpeg);
  EXPECT_EQ(controls::rgImageExtension(options())->ItemIndex(), 1);
  EXPECT_FALSE(controls::GroupBox2(options())->isHidden());
  EXPECT_TRUE(window.session().NextName().FileName.endsWith(".jpg"));
  window.BmpActionExecute();
  EXPECT_EQ(Prefs.ImageExtension, ExtensionBmp);
  EXPECT_EQ(controls::rgImageExtension(options())->ItemIndex(), 0);
  EXPECT_TRUE(controls::GroupBox2(options())->isHidden());
  EXPECT_TRUE(window.session().NextName().FileName.endsWith(".bmp"));
}

// The settings frame is opened first, so the snap has to switch the panel back to the picture.
TEST_F(PicturesTest, SnapBringsThePicturePanelBackOverTheSettings) {
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(64, 48));
  window.optionsActionExecute();
  ASSERT_TRUE(controls::OptionsFrame1(window)->isVisible());
  window.SnapPicture();
  EXPECT_FALSE(window.optionsActionChecked());
  EXPECT_TRUE(window.ImagePanelActionChecked());
  EXPECT_FALSE(controls::OptionsFrame1(window)->isVisible());
}

}  // namespace
