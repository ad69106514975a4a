/*
 * Tests conversion between twips and pixels at logicalDpi, where kTwipsPerInch twips make one
 * inch. twipsToPixels rounds to the nearest pixel, and negative values round symmetrically.
 * Converting pixels to twips and back is exact, while twips to pixels and back is off by at most
 * half a pixel.
 */
#include "platform/forms/Twips.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Twips, ConvertsAtTheLogicalResolution) {
    const double dpi = forms::logicalDpi();
    ASSERT_GT(dpi, 0);
    const double twipsPerPixel = forms::kTwipsPerInch / dpi;
    // One inch of twips converts to the dpi itself, rounded.
    EXPECT_EQ(forms::twipsToPixels(forms::kTwipsPerInch), std::lround(dpi));
    EXPECT_DOUBLE_EQ(forms::pixelsToTwips(96), 96 * twipsPerPixel);
    // To the nearest pixel, either way of the half.
    const struct {
        double pixels;
        int expected;
    } cases[] = {{0.0, 0}, {0.4, 0}, {0.6, 1}, {10.4, 10}, {10.6, 11}, {-0.6, -1}, {-10.4, -10}};
    // Each case's pixel value is turned into twips first, so the case checks rounding alone.
    for (const auto& c : cases) EXPECT_EQ(forms::twipsToPixels(c.pixels * twipsPerPixel), c.expected) << c.pixels;
}

TEST(Twips, RoundTrips) {
    for (int pixels : {0, 1, 7, 15, 96, 640, 1919, -3}) EXPECT_EQ(forms::twipsToPixels(forms::pixelsToTwips(pixels)), pixels);
    const double halfPixel = forms::kTwipsPerInch / forms::logicalDpi() / 2;
    // Going through whole pixels can lose up to half a pixel's worth of twips, which is the
    // tolerance used here.
    for (double twips : {0.0, 15.0, 120.0, 1440.0, 4455.0, 11520.0})
        EXPECT_NEAR(forms::pixelsToTwips(forms::twipsToPixels(twips)), twips, halfPixel) << twips;
}

}  // namespace
