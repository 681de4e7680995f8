// The colour arithmetic against the published figures of the standards it follows.
#include <gtest/gtest.h>

#include "media/ColourMath.h"

namespace {

TEST(ColourMathTest, PqSignalGivesTheNitsOfSmpteSt2084) {
  EXPECT_DOUBLE_EQ(PqToNits(0), 0);
  EXPECT_NEAR(PqToNits(1), 10000, 1e-6);
  // Reference points of BT.2100's PQ table: 100 nits at 0.508, 1000 nits at 0.752.
  EXPECT_NEAR(PqToNits(0.5081), 100, 0.1);
  EXPECT_NEAR(PqToNits(0.7518), 1000, 0.5);
  EXPECT_DOUBLE_EQ(PqToNits(-0.5), 0) << "out-of-range signal clamped";
}

TEST(ColourMathTest, HlgSignalGivesTheSceneLightOfBt2100) {
  EXPECT_DOUBLE_EQ(HlgToScene(0), 0);
  EXPECT_NEAR(HlgToScene(0.5), 1.0 / 12, 1e-12);  // where the square root meets the logarithm
  EXPECT_NEAR(HlgToScene(1), 1, 1e-6);
  EXPECT_NEAR(HlgSystemGamma(1000), 1.2, 1e-12);
}

TEST(ColourMathTest, PrimariesGiveTheLuminanceWeightsOfTheirMatrices) {
  const auto bt709 = RgbToXyz(Bt709Primaries)[1];
  EXPECT_NEAR(bt709[0], 0.2126, 1e-4);
  EXPECT_NEAR(bt709[1], 0.7152, 1e-4);
  EXPECT_NEAR(bt709[2], 0.0722, 1e-4);
  const auto bt2020 = RgbToXyz(Bt2020Primaries)[1];
  EXPECT_NEAR(bt2020[0], 0.2627, 1e-4);
  EXPECT_NEAR(bt2020[1], 0.6780, 1e-4);
  EXPECT_NEAR(bt2020[2], 0.0593, 1e-4);
}

TEST(ColourMathTest, Bt2020ToBt709IsTheMatrixOfBt2087) {
  const Matrix3 expected{
      {{1.6605, -0.5876, -0.0728}, {-0.1246, 1.1329, -0.0083}, {-0.0182, -0.1006, 1.1187}}};
  const Matrix3 m = GamutConversion(Bt2020Primaries, Bt709Primaries);
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], expected[i][j], 1e-3) << i << "," << j;
  // White stays white.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(m[i][0] + m[i][1] + m[i][2], 1, 1e-9);
}

TEST(ColourMathTest, HableCurveRisesFromBlackAndFlattensTowardsItsShoulder) {
  EXPECT_NEAR(HableCurve(0.0), 0, 1e-12);
  double previous = 0;
  for (double x = 0.5; x <= 1000; x *= 2) {
    const double y = HableCurve(x);
    EXPECT_GT(y, previous) << x;
    previous = y;
  }
  // Above its toe each doubling of the light adds less than the one before: highlights are
  // compressed, towards 1 - e/f = 0.9333 and never beyond.
  for (double x = 4; x <= 1000; x *= 2)
    EXPECT_LT(HableCurve(2 * x) - HableCurve(x), HableCurve(x) - HableCurve(x / 2)) << x;
  EXPECT_LT(HableCurve(1e9), 1 - 0.02 / 0.3);
  EXPECT_NEAR(HableCurve(1e9), 1 - 0.02 / 0.3, 1e-6);
}

}  // namespace
