// The aspect rule: the picture's size, the size text, and where the video surface and the
// picture go for each aspect; the scaling of the frame into the picture.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "core/formats/deinter.h"
#include "tests/ui/PicturesFixture.h"
#include "tests/ui/WindowControls.h"
#include "ui/widgets/VideoWidget.h"

namespace {

using pictures::patternFrame;
using pictures::PicturesTest;

// One aspect case: the frame the fake file gives, the ratio index as chooseRatio reads it, and the
// expected picture size, size text and video rectangle.
struct AspectCase {
  const char* name;
  int frameWidth;  // 0 x 0: the source gives no frame
  int frameHeight;
  int ratio;
  QSize picture;
  QString sizeText;
  QRect video;  // in the video panel
};

void PrintTo(const AspectCase& c, std::ostream* out) { *out << c.name; }

class AspectTest : public PicturesTest, public ::testing::WithParamInterface<AspectCase> {};

// Index 0 is native, 1 forces 4x3 and 2 forces 16x9; any other value chooses nothing.
void chooseRatio(TGrabForm& form, int ratio) {
  if (ratio == 0) form.RatioNormalActionExecute();
  if (ratio == 1) form.Ratio4x3ActionExecute();
  if (ratio == 2) form.Ratio16x9ActionExecute();
}

TEST_P(AspectTest, PictureSizeSizeTextAndVideoSurfaceFollowTheAspect) {
  const AspectCase& c = GetParam();
  TGrabForm& window = makeForm();
  // A 0 width gives an empty Bitmap, so the fake file gives no frame.
  loadFakeFile(c.frameWidth ? patternFrame(c.frameWidth, c.frameHeight) : Bitmap());
  chooseRatio(window, c.ratio);

  // Choosing the aspect also updates Prefs and the radio group in the options.
  EXPECT_EQ(Prefs.ImageRatio, c.ratio);
  EXPECT_EQ(controls::rgImageRatio(options())->ItemIndex(), c.ratio);
  // The width is kept and the height follows the aspect: 720 gives 720 * 3 / 4 = 540 for 4x3 and
  // 720 * 9 / 16 = 405 for 16x9; native keeps the frame's size. With no frame the size is 384 x
  // 288 or 384 x 216.
  EXPECT_EQ(QSize(window.PictureWidth, window.PictureHeight), c.picture);
  EXPECT_EQ(controls::labTaille(window)->text(), c.sizeText);
  // The surface is fitted into the 384 x 288 box at (24, 48). 720 x 576 native becomes 360 x 288,
  // centred at x = 24 + (384 - 360) / 2 = 36. Portrait 480 x 720 becomes 192 x 288 at x = 120. A
  // 16:9 surface is 384 x 216, with y = 48 + 288 - 216 = 120, so its bottom stays at 336.
  EXPECT_EQ(controls::VideoWindow1(window)->geometry(), c.video);
  // The timecode edit, the indicators and the size text ride above the surface.
  EXPECT_EQ(controls::CurrentEdit(window)->y(), c.video.top() - 40);
  EXPECT_EQ(controls::srtlab(window)->y(), c.video.top() - 38);
  EXPECT_EQ(controls::scnLab(window)->y(), c.video.top() - 38);
  EXPECT_EQ(controls::labTaille(window)->pos(), QPoint(c.video.left(), c.video.top() - 12));
}

INSTANTIATE_TEST_SUITE_P(
    Aspects, AspectTest,
    ::testing::Values(AspectCase{"PalNative",
                                 720,
                                 576,
                                 0,
                                 {720, 576},
                                 "720 x 576  =>  720 x 576 [native]",
                                 {36, 48, 360, 288}},
                      AspectCase{"PalForced4x3",
                                 720,
                                 576,
                                 1,
                                 {720, 540},
                                 "720 x 576  =>  720 x 540 [4x3]",
                                 {24, 48, 384, 288}},
                      AspectCase{"PalForced16x9",
                                 720,
                                 576,
                                 2,
                                 {720, 405},
                                 "720 x 576  =>  720 x 405 [16x9]",
                                 {24, 120, 384, 216}},
                      AspectCase{"CifForced4x3",
                                 352,
                                 288,
                                 1,
                                 {352, 264},
                                 "352 x 288  =>  352 x 264 [4x3]",
                                 {24, 48, 384, 288}},
                      AspectCase{"CifForced16x9",
                                 352,
                                 288,
                                 2,
                                 {352, 198},
                                 "352 x 288  =>  352 x 198 [16x9]",
                                 {24, 120, 384, 216}},
                      AspectCase{"VgaForced16x9",
                                 640,
                                 480,
                                 2,
                                 {640, 360},
                                 "640 x 480  =>  640 x 360 [16x9]",
                                 {24, 120, 384, 216}},
                      AspectCase{"VgaForced4x3",
                                 640,
                                 480,
                                 1,
                                 {640, 480},
                                 "640 x 480  =>  640 x 480 [4x3]",
                                 {24, 48, 384, 288}},
                      AspectCase{"PortraitNative",
                                 480,
                                 720,
                                 0,
                                 {480, 720},
                                 "480 x 720  =>  480 x 720 [native]",
                                 {120, 48, 192, 288}},
                      AspectCase{"NoFrameNative", 0, 0, 0, {384, 288}, "", {24, 48, 384, 288}},
                      AspectCase{"NoFrame16x9", 0, 0, 2, {384, 216}, "", {24, 120, 384, 216}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PicturesTest, EmptyWindowTakesNoFrameAndSizesTheSurfaceForNone) {
  TGrabForm& window = makeForm();
  // A frame is held in the fake holder, yet the empty window's frame stays empty (height 0).
  dm.holder.held = patternFrame(64, 48);  // a frame the empty source must not take
  window.Ratio16x9ActionExecute();
  EXPECT_EQ(window.session().FrameBitmap().Height(), 0);
  EXPECT_EQ(controls::labTaille(window)->text(), "");
  EXPECT_EQ(controls::VideoWindow1(window)->geometry(), QRect(24, 120, 384, 216));
  window.RatioNormalActionExecute();
  EXPECT_EQ(controls::VideoWindow1(window)->geometry(), QRect(24, 48, 384, 288));
}

// A picture-panel case: the frame's size and the expected rectangle of the picture.
struct PanelCase {
  const char* name;
  int frameWidth;
  int frameHeight;
  QRect image;  // in the picture panel
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

class PicturePanelTest : public PicturesTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PicturePanelTest, PictureIsFittedWithItsBottomAboveItsName) {
  const PanelCase& c = GetParam();
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(c.frameWidth, c.frameHeight));
  window.SnapPicture();

  // The picture fits within 192 wide and 264 high with its bottom at 320. 768 x 576 becomes 192 x
  // 144 at y = 176; 480 x 720 becomes 176 x 264 at y = 56. Both stay at x = 24.
  EXPECT_EQ(controls::Image(window)->geometry(), c.image);
  EXPECT_EQ(controls::Image(window)->y() + controls::Image(window)->height(), 320);
  // The name label, the bevels and the size label are all placed from the picture's top.
  EXPECT_EQ(controls::SnapLab(window)->y(), c.image.top() - 34);
  EXPECT_EQ(controls::Bevel1(window)->y(), c.image.top() - 42);
  EXPECT_EQ(controls::Bevel3(window)->geometry(), c.image);
  EXPECT_EQ(controls::labImagetteTaille(window)->pos(), QPoint(controls::Bevel1(window)->x(), c.image.top() - 12));
  EXPECT_EQ(controls::labImagetteTaille(window)->text(),
            QStringLiteral("%1 x %2").arg(c.frameWidth).arg(c.frameHeight));
}

INSTANTIATE_TEST_SUITE_P(Pictures, PicturePanelTest,
                         ::testing::Values(PanelCase{"Landscape", 768, 576, {24, 176, 192, 144}},
                                           PanelCase{"Portrait", 480, 720, {24, 56, 176, 264}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PicturesTest, SnapShowsTheFrameItsTimecodeAndItsComingName) {
  TGrabForm& window = makeForm();
  // 65 seconds plus 12 frames of 400'000 units each, which the label shows as 0:01:05:12.
  dm.graph.position = 65 * UnitsPerSecond + 12 * 400'000;  // 0:01:05:12
  const Bitmap frame = patternFrame(320, 240);
  loadFakeFile(frame);
  window.SnapPicture();

  // Native aspect: the picture (what is saved) is the frame itself, pixel for pixel; the panel
  // shows it at the panel's size.
  EXPECT_TRUE(pictures::samePixels(window.session().Picture().Picture, frame));
  ASSERT_FALSE(controls::Image(window)->pixmap().isNull());
  // The pixmap's own size matches the label's size, so the frame was scaled into the pixmap and
  // not stretched by the label.
  EXPECT_EQ(controls::Image(window)->pixmap().deviceIndependentSize().toSize(), controls::Image(window)->size());
  EXPECT_EQ(controls::Image(window)->size(), QSize(192, 144));
  EXPECT_EQ(controls::SnapLab(window)->text(), "0:01:05:12");
  // The name the picture will be saved under, in the test's Pictures folder; the label shows only
  // the file name, and its tooltip says the file is not written yet.
  EXPECT_EQ(window.session().Picture().FileName, path("Pictures/holiday__0000.bmp"));
  EXPECT_EQ(controls::labsnapname(window)->text(), "holiday__0000.bmp");
  EXPECT_EQ(controls::labsnapname(window)->toolTip(), "This picture has not yet been saved");
}

TEST_F(PicturesTest, ScalingAveragesRatherThanPicksPixels) {
  // Rows alternately black and white: halved in height, a good filter gives grey everywhere.
  Bitmap stripes(64, 96, Bitmap::Format::BGR24);
  // Each row's width * 3 bytes are set to 0 or 255, giving alternate black and white rows.
  for (int y = 0; y < stripes.Height(); ++y)
    std::memset(stripes.MutableRow(y), y % 2 ? 255 : 0, size_t(stripes.Width()) * 3);
  TGrabForm& window = makeForm();
  loadFakeFile(stripes);
  // 64 x 96 forced to 16:9 gives 64 * 9 / 16 = 36 rows.
  window.Ratio16x9ActionExecute();  // 64 x 96 -> 64 x 36
  window.SnapPicture();
  ASSERT_EQ(QSize(window.session().Picture().Picture.Width(), window.session().Picture().Picture.Height()), QSize(64, 36));
  const Bitmap& picture = window.session().Picture().Picture;
  // The first and last rows are left out of the check.
  for (int y = 1; y < picture.Height() - 1; ++y) {
    // Byte 3 * 32 is the first byte of the pixel in column 32.
    const int grey = picture.Row(y)[3 * 32];
    // Picking single rows would give 0 or 255; averaging stripes gives a value near the middle, so
    // grey must lie between 60 and 195.
    EXPECT_GT(grey, 60) << "row " << y;
    EXPECT_LT(grey, 195) << "row " << y;
  }
}

TEST_F(PicturesTest, SnapWithoutAFrameChangesNothingInThePanel) {
  TGrabForm& window = makeForm();
  loadFakeFile(patternFrame(100, 80));
  window.SnapPicture();
  const Bitmap before = window.session().Picture().Picture;
  const QString name = controls::labsnapname(window)->text();

  // With an empty held bitmap the source gives no frame; the snap keeps the earlier picture and
  // name, and the size text is emptied.
  dm.holder.held = Bitmap();  // the source now gives nothing
  window.SnapPicture();
  EXPECT_TRUE(pictures::samePixels(window.session().Picture().Picture, before));
  EXPECT_EQ(controls::labsnapname(window)->text(), name);
  EXPECT_EQ(controls::labTaille(window)->text(), "");
}

TEST_F(PicturesTest, DeinterlacedSnapTakesTheRepairedFrame) {
  // Alternate rows far apart over a flat area: a comb the deinterlacer must repair.
  Bitmap combed(64, 48, Bitmap::Format::BGR24);
  for (int y = 0; y < combed.Height(); ++y)
    std::memset(combed.MutableRow(y), y % 2 ? 230 : 20, size_t(combed.Width()) * 3);
  Bitmap repaired;
  // The expected result comes from the same Deinterlace function; the ASSERT makes sure the input
  // really changes, or the comparisons below would prove nothing.
  Deinterlace(combed, repaired);
  ASSERT_FALSE(pictures::samePixels(repaired, combed)) << "the fixture must be combed";

  TGrabForm& window = makeForm();
  loadFakeFile(combed);
  // The action turns on both the preference and the checkbox.
  window.DeinterlaceActionExecute();
  EXPECT_TRUE(Prefs.DeinterlacePictures);
  EXPECT_TRUE(controls::cbDeinterlaceImage(window)->isChecked());
  window.SnapPicture();
  EXPECT_TRUE(pictures::samePixels(window.session().Picture().Picture, repaired));

  // Unchecking the box clears the preference, and the next snap takes the frame unchanged.
  controls::cbDeinterlaceImage(window)->setChecked(false);  // the box alone turns it off again
  EXPECT_FALSE(Prefs.DeinterlacePictures);
  window.SnapPicture();
  EXPECT_TRUE(pictures::samePixels(window.session().Picture().Picture, combed));
}

}  // namespace
