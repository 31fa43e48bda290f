// SPDX-License-Identifier: MIT
#include "ui/twips.h"

#include <gtest/gtest.h>

namespace quillow {
namespace {

// Checks twipsToPixels against known sizes at 96, 120 and 144 dpi, with 1440 twips to the inch:
// 7365 twips at 144 dpi come to 736.5 and must give 737, so a half rounds up.
TEST(Twips, ConvertAtTheGivenDpi) {
    struct Case {
        int twips;
        double dpi;
        int pixels;
    };
    const Case cases[] = {
        {1440, 96, 96},   {1440, 120, 120}, {1440, 144, 144}, {15, 96, 1},
        {7, 96, 0},       {8, 96, 1},       {8385, 96, 559},  {7365, 96, 491},
        {8385, 120, 699}, {7365, 144, 737}, {0, 96, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(twipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
}

}  // namespace
}  // namespace quillow
