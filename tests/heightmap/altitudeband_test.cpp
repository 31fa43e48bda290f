// SPDX-License-Identifier: MIT
#include "heightmap/altitudeband.h"

#include <gtest/gtest.h>

namespace quillow {
namespace {

// Tests counting and describing the cells whose height lies in a band, on a map of one height per
// column, so that expected counts are columns times 5.
HeightMap stripes() {
    HeightMap map;
    map.recreate(9, 4);  // 10 columns, 5 rows; column x has the height 25x
    for (std::int32_t x = 0; x <= 9; ++x)
        for (std::int32_t y = 0; y <= 4; ++y)
            map.setHeight(x, y, static_cast<std::uint8_t>(25 * x));
    return map;
}

TEST(AltitudeBand, CountsTheCellsWithinItsEndsIncluded) {
    const HeightMap map = stripes();
    EXPECT_EQ(cellsInBand(map, {0, 255}), 50);
    // Both ends count: heights 25, 50 and 75 are three columns of 5 cells.
    EXPECT_EQ(cellsInBand(map, {25, 75}), 15);
    EXPECT_EQ(cellsInBand(map, {26, 49}), 0);
    // The last two arguments are the highest column and row looked at, so 3 and 1 leave 4 × 2
    // cells; limits beyond the map are cut to it.
    EXPECT_EQ(cellsInBand(map, {0, 255}, 3, 1), 8);
    EXPECT_EQ(cellsInBand(map, {0, 255}, 30, 30), 50);
    EXPECT_EQ(cellsInBand(HeightMap(), {0, 255}), 0);
    EXPECT_TRUE(anyCellInBand(map, {225, 225}, 9, 4));
    // Height 225 stands in column 9 alone, which a limit of 8 leaves out.
    EXPECT_FALSE(anyCellInBand(map, {225, 225}, 8, 4));
    EXPECT_FALSE(anyCellInBand(map, {26, 49}, 9, 4));
    EXPECT_FALSE(anyCellInBand(HeightMap(), {0, 255}, 9, 4));
}

TEST(AltitudeBand, SaysHowManyCellsQualify) {
    EXPECT_EQ(describeBand(stripes(), {25, 75}), "15 of 50 cells have a height from 25 to 75.");
    EXPECT_EQ(emptyBandMessage({26, 49}),
              "\"Altitude band\": no cell of the height map that an object can land in has a "
              "height from 26 to 49; change the band or paint the map.");
}

}  // namespace
}  // namespace quillow
