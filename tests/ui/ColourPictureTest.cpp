// The colours of saved pictures: each clip's picture, saved and decoded, beside the reference
// conversion of its first frame (scripts/test-media/colour.sh). SDR follows the stream's matrix
// and range as tagged, or the usual defaults when untagged; HDR is tone-mapped to SDR, and the
// size label says the source is HDR.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <sstream>

#include "tests/support/PictureDifference.h"
#include "tests/support/TestMedia.h"
#include "tests/ui/RealClipFixture.h"
#include "tests/ui/WindowControls.h"

namespace {

class ColourPictureTest : public pictures::RealClipTest {
 protected:
  // The clip's first frame, saved (F12) and read back, beside its reference.
  PictureDifference savedAgainstReference(const QString& clip) {
    TGrabForm& window = loadClip(("colour/" + clip).toUtf8().constData());
    window.GrabActionExecute();
    const QString saved = window.session().Picture().FileName;
    EXPECT_TRUE(QFileInfo::exists(saved)) << "no picture saved from " << clip.toStdString();
    const QString reference =
        TestMedia("colour/" + QFileInfo(clip).completeBaseName() + ".ref.png");
    const PictureDifference difference =
        MeasureDifference(savedPicture(saved), savedPicture(reference));
    // Kept in the test report (--gtest_output=xml) for the figures.
    std::ostringstream figures;
    figures << difference;
    RecordProperty("difference", figures.str());
    return difference;
  }
};

struct SdrCase {
  const char* clip;
  const char* what;
};

void PrintTo(const SdrCase& c, std::ostream* out) { *out << c.clip; }

class SdrColourTest : public ColourPictureTest, public ::testing::WithParamInterface<SdrCase> {};

// Within a level on average and 4 at most: what rounding and the chroma filter leave.
TEST_P(SdrColourTest, SavedPictureMatchesTheReferenceConversion) {
  const SdrCase& c = GetParam();
  const PictureDifference difference = savedAgainstReference(c.clip);
  ASSERT_TRUE(difference.sameSize) << c.what;
  EXPECT_LE(difference.WorstMean(), 1.0) << c.what << ": " << difference;
  EXPECT_LE(difference.WorstMax(), 4) << c.what << ": " << difference;
  EXPECT_EQ(controls::labTaille(*form)->text().contains("HDR"), false) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    ColourDescriptions, SdrColourTest,
    ::testing::Values(SdrCase{"sd601tv.mp4", "SD, BT.601 limited, tagged"},
                      SdrCase{"sd601pc.mp4", "SD, BT.601 full, tagged"},
                      SdrCase{"sd709tv.mp4", "SD, BT.709 limited, tagged"},
                      SdrCase{"sd709pc.mp4", "SD, BT.709 full, tagged"},
                      SdrCase{"sduntagged.mp4", "SD untagged: BT.601 limited"},
                      SdrCase{"hd601tv.mp4", "HD, BT.601 limited, tagged"},
                      SdrCase{"hd601pc.mp4", "HD, BT.601 full, tagged"},
                      SdrCase{"hd709tv.mp4", "HD, BT.709 limited, tagged"},
                      SdrCase{"hd709pc.mp4", "HD, BT.709 full, tagged"},
                      SdrCase{"hduntagged.mp4", "HD untagged: BT.709 limited"},
                      SdrCase{"uhduntagged.mp4", "UHD untagged: BT.709 limited, not BT.2020"},
                      SdrCase{"sdcentred.mp4", "SD, BT.601 full, chroma centred as JPEG sites it"},
                      SdrCase{"hd2020sdr10.mp4", "10-bit BT.2020 SDR: converted, not tone-mapped"}),
    [](const auto& info) { return QFileInfo(info.param.clip).completeBaseName().toStdString(); });

struct HdrCase {
  const char* clip;
  const char* sizeText;
};

void PrintTo(const HdrCase& c, std::ostream* out) { *out << c.clip; }

class HdrColourTest : public ColourPictureTest, public ::testing::WithParamInterface<HdrCase> {};

// Tone mappers differ in their details (see the closing note of the change for the figures); the
// HDR signal shown as if it were SDR, washed out, is 19 to 46 levels away on average.
TEST_P(HdrColourTest, SavedPictureIsToneMappedNearTheReferenceAndTheLabelSaysHdr) {
  const HdrCase& c = GetParam();
  const PictureDifference difference = savedAgainstReference(c.clip);
  ASSERT_TRUE(difference.sameSize);
  EXPECT_LE(difference.WorstMean(), 12.0) << difference;
  EXPECT_EQ(controls::labTaille(*form)->text(), c.sizeText);
}

INSTANTIATE_TEST_SUITE_P(
    TransferFunctions, HdrColourTest,
    ::testing::Values(HdrCase{"pq.mp4", "1280 x 720 HDR  =>  1280 x 720 [native]"},
                      HdrCase{"hlg.mp4", "1280 x 720 HDR  =>  1280 x 720 [native]"}),
    [](const auto& info) { return QFileInfo(info.param.clip).completeBaseName().toStdString(); });

}  // namespace
