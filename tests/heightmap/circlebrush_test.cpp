// SPDX-License-Identifier: MIT
#include "heightmap/circlebrush.h"

#include "core/failure.h"
#include "support/expectfailure.h"
#include "support/fakes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// A 41 × 41 grid on its own picture of 400 × 400 twips, cell (20, 20) in the middle.
class CircleBrush : public ::testing::Test {
  protected:
    // The map is sized from the texts and the matching picture size is kept, so presses and grid
    // agree until a test changes one of them.
    CircleBrush() { picture = updateMap({"40", "40"}, map); }

    void setBrush(const char* altitude, const char* radius) {
        brush.altitude = altitude;
        brush.radius = radius;
    }
    // A press at the centre of cell (x, y).
    std::optional<BrushDisc> pressCell(std::int32_t x, std::int32_t y) {
        // A cell is 10 twips wide. Column 20 gives 204.5, which rounds to 204 and lands in cell 20
        // after the division.
        return press(static_cast<float>(10 * x + 5) - 0.5f, static_cast<float>(10 * y + 5) - 0.5f);
    }
    // Presses by the whole path, from the texts to the changed map, and keeps each disc handed to
    // the drawing callback. The result is empty when the press was ignored.
    std::optional<BrushDisc> press(float x, float y) {
        return pressPicture(brush, x, y, picture, peaksFactor, map,
                            [this](const BrushDisc& disc) { drawn.push_back(disc); });
    }
    // Counts cells that are not 0, so it equals the number of cells changed just when the map was
    // all 0 before and the stamp left no 0.
    int changedCells() const {
        int count = 0;
        for (const std::int32_t x : map.columns())
            for (const std::uint8_t h : map.column(x)) count += h != 0;
        return count;
    }

    HeightMap map;
    PictureSize picture;
    BrushInputs brush;
    std::uint8_t peaksFactor = kStartPeaksFactor;
    std::vector<BrushDisc> drawn;
};

TEST_F(CircleBrush, ProfileFallsOffAsPeaksFactorSays) {
    struct Row {
        std::uint8_t peaks;
        int heights[5];  // d = 0..4, altitude 100, r = 5
    };
    // The heights follow altitude × (1 - d / (r × peaks))², rounded. For peaks 2 and d = 1 that is
    // 100 × (1 - 1/10)² = 81; for peaks 10 and d = 4 it is 100 × 0.92² = 84.64, so 85.
    const Row rows[] = {
        {1, {100, 64, 36, 16, 4}}, {2, {100, 81, 64, 49, 36}}, {10, {100, 96, 92, 88, 85}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.peaks));
        // Each row needs a fresh map, because a cell already higher than the stamp moves just
        // halfway to it and would carry the last row's heights along.
        updateMap({"40", "40"}, map);
        setBrush("100", "50");
        peaksFactor = row.peaks;
        pressCell(20, 20);
        for (int d = 0; d < 5; ++d) {
            EXPECT_EQ(map.heightAt(20 + d, 20), row.heights[d]) << "d = " << d;
            EXPECT_EQ(map.heightAt(20, 20 - d), row.heights[d]) << "d = " << d;
        }
        EXPECT_EQ(map.heightAt(25, 20), 0) << "d = r is outside";
        EXPECT_EQ(map.heightAt(22, 23), row.heights[4]) << "distance 3.6 rounds to 4";
        EXPECT_EQ(map.heightAt(23, 24), 0) << "distance 5";
    }
}

TEST_F(CircleBrush, AltitudeZeroHalvesAHighCellDownToZero) {
    setBrush("255", "15");
    pressCell(7, 7);
    ASSERT_EQ(map.heightAt(7, 7), 255);
    // Radius 15 covers the centre cell alone. Each press halves the height with ties going to the
    // even number: 127.5 gives 128, and the final 0.5 gives 0, so the cell does reach the ground.
    setBrush("0", "15");
    std::vector<int> seen;
    for (int i = 0; i < 9; ++i) {
        pressCell(7, 7);
        seen.push_back(map.heightAt(7, 7));
    }
    EXPECT_EQ(seen, (std::vector<int>{128, 64, 32, 16, 8, 4, 2, 1, 0}));
}

TEST_F(CircleBrush, StampHeightsRoundHalfToEven) {
    struct Row {
        const char* altitude;
        int neighbour;
    };
    // r = 2, peaksFactor 1: the eight neighbours get altitude × 1/4.
    const Row rows[] = {{"2", 0}, {"6", 2}, {"10", 2}};
    // The quarters are 0.5, 1.5 and 2.5, which go to the even numbers 0, 2 and 2; rounding halves
    // up would give 1, 2 and 3.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.altitude);
        updateMap({"40", "40"}, map);
        setBrush(row.altitude, "20");
        pressCell(20, 20);
        EXPECT_EQ(map.heightAt(21, 20), row.neighbour);
        EXPECT_EQ(map.heightAt(19, 19), row.neighbour);  // distance 1.41 rounds to 1
    }
}

TEST_F(CircleBrush, HigherCellsMoveHalfwayToTheStamp) {
    struct Row {
        int old, after;
    };
    // Altitude 100, r = 5, peaksFactor 1: the stamp at d = 1 is 64.
    const Row rows[] = {{100, 82}, {101, 82}, {103, 84}, {64, 64}};
    // The new height is the mean of old and stamp, ties to even: (101 + 64) / 2 = 82.5 gives 82,
    // while (103 + 64) / 2 = 83.5 gives 84. A cell equal to the stamp stays.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.old);
        updateMap({"40", "40"}, map);
        map.setHeight(21, 20, static_cast<std::uint8_t>(row.old));
        setBrush("100", "50");
        pressCell(20, 20);
        EXPECT_EQ(map.heightAt(21, 20), row.after);
    }
    // The last row left this cell at 64, the height of the stamp, so another press must not move
    // it.
    pressCell(20, 20);
    EXPECT_EQ(map.heightAt(21, 20), 64);
    map.setHeight(21, 20, 100);
    pressCell(20, 20);
    pressCell(20, 20);
    EXPECT_EQ(map.heightAt(21, 20), 73);  // 100, then 82, then 73
}

// The first press raises each covered cell to its stamp height, and a cell at that height stays
// put. A brush that added up would fail here.
TEST_F(CircleBrush, RepeatingAPressOnAFreshGridChangesNothing) {
    setBrush("180", "70");
    peaksFactor = 3;
    pressCell(10, 30);
    std::vector<std::uint8_t> first;
    for (std::int32_t x = 0; x <= 40; ++x)
        for (const std::uint8_t h : map.column(x)) first.push_back(h);
    pressCell(10, 30);
    std::vector<std::uint8_t> second;
    for (std::int32_t x = 0; x <= 40; ++x)
        for (const std::uint8_t h : map.column(x)) second.push_back(h);
    EXPECT_EQ(first, second);
}

TEST_F(CircleBrush, RadiusTextGivesTheCellsCovered) {
    struct Row {
        const char* radius;
        int cells;
    };
    // The radius is rounded, then divided by 10 with the rest dropped: 19.5 gives 20 and r = 2,
    // but 15 gives r = 1. Cells whose rounded distance is below r are covered. For r = 2 that
    // includes the diagonals at 1.41, making 9; for r = 3 the four corners at 2.83 round to 3 and
    // drop out, leaving 25 - 4 = 21.
    const Row rows[] = {{"0", 0},    {"9", 0},  {"9.4", 0}, {"15", 1},
                        {"19.5", 9}, {"20", 9}, {"30", 21}, {"-50", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.radius);
        updateMap({"40", "40"}, map);
        setBrush("255", row.radius);
        // A radius that covers no cell is still a valid press and gives a disc.
        ASSERT_TRUE(pressCell(20, 20));
        EXPECT_EQ(changedCells(), row.cells);
    }
}

TEST_F(CircleBrush, PressPositionIsRoundedBeforeTheDivision) {
    struct Row {
        float x;
        std::int32_t column;
    };
    // Rounding first takes 9.5 to 10 and so to column 1, where dividing first would leave it in
    // column 0. The tie at 14.5 goes to 14, still column 1.
    const Row rows[] = {{9.5f, 1}, {9.4f, 0}, {14.5f, 1}, {15.5f, 1}, {19.5f, 2}, {0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        updateMap({"40", "40"}, map);
        setBrush("100", "10");
        press(row.x, 55);
        EXPECT_EQ(map.heightAt(row.column, 5), 100);
        EXPECT_EQ(changedCells(), 1);
    }
}

TEST_F(CircleBrush, NearTheEdgesOnlyCellsInsideChange) {
    setBrush("255", "30");
    pressCell(0, 0);
    EXPECT_EQ(changedCells(), 8);  // the part of the 21 cells with x, y >= 0
    // Distance 2 with r = 3 gives 255 × (1 - 2/3)² = 28.3.
    EXPECT_EQ(map.heightAt(2, 0), 28);

    // A picture smaller than the grid: cells beyond W/10 and H/10 are left alone.
    updateMap({"40", "40"}, map);
    // A width of 105 twips makes column 10 the last one that may change, although the grid goes on
    // to 40.
    picture = {105, 400};
    pressCell(10, 20);
    EXPECT_EQ(map.heightAt(10, 20), 255);
    EXPECT_EQ(map.heightAt(11, 20), 0);
    EXPECT_GT(map.heightAt(9, 20), 0);

    // A picture larger than the grid, and a radius far beyond it: the grid's cells only.
    updateMap({"40", "40"}, map);
    picture = {1e6f, 1e6f};
    setBrush("255", "2000000000");
    EXPECT_TRUE(pressCell(40, 40));
    EXPECT_EQ(map.heightAt(40, 40), 255);
    // With r = 200,000,000 the fall-off over the 57 cells to the far corner is too small to show,
    // so the height stays 255.
    EXPECT_EQ(map.heightAt(0, 0), 255);
}

// A centre beside the grid: only the part of the circle that reaches into the grid changes,
// with the heights of its distances; a huge radius far away needs no more than the cells met.
TEST_F(CircleBrush, CentreBesideTheGridStampsTheRimThatReachesIn) {
    struct Probe {
        std::int32_t x, y;
        int height;
    };
    struct Row {
        const char* name;
        float x, y;  // twips
        const char* altitude;
        const char* radius;
        std::uint8_t peaks;
        int cells;
        std::vector<Probe> probes;
    };
    // Position -35 is cell -3, so column 0 lies at distance 3 with height 100 × (2/5)² = 16, and
    // column 1 at distance 4 with height 4. Column 0 takes 7 cells and column 1 takes 5, together
    // 12. In the far case r is 200,000,001 and column 0 is at 200,000,000, which gives 255 × (1 -
    // 1/255)² = 253; the 40 rows make no difference to a distance that long, so the whole column
    // of 41 is covered.
    const Row rows[] = {
        {"three cells left, r = 5",
         -35,
         205,
         "100",
         "50",
         1,
         12,
         {{0, 20, 16}, {1, 20, 4}, {0, 23, 4}, {1, 22, 4}, {0, 24, 0}, {2, 20, 0}}},
        {"three cells below, r = 5",
         205,
         435,
         "100",
         "50",
         1,
         12,
         {{20, 40, 16}, {20, 39, 4}, {23, 40, 4}, {20, 38, 0}}},
        {"five cells left is out of reach", -55, 205, "100", "50", 1, 0, {}},
        {"a corner cell at distance 4", -35, -35, "100", "50", 1, 1, {{0, 0, 4}}},
        {"2e8 cells left, radius just reaching column 0",
         -2e9f,
         205,
         "255",
         "2000000010",
         255,
         41,
         {{0, 0, 253}, {0, 20, 253}, {0, 40, 253}, {1, 20, 0}}},
        {"2e8 cells left, radius one short", -2e9f, 205, "255", "2000000000", 255, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        updateMap({"40", "40"}, map);
        setBrush(row.altitude, row.radius);
        peaksFactor = row.peaks;
        // A centre outside the grid is accepted even when its circle reaches no cell.
        ASSERT_TRUE(press(row.x, row.y));
        EXPECT_EQ(changedCells(), row.cells);
        for (const Probe& p : row.probes)
            EXPECT_EQ(map.heightAt(p.x, p.y), p.height) << "cell " << p.x << ", " << p.y;
    }
}

TEST_F(CircleBrush, InvalidPressesAreIgnoredSilently) {
    struct Row {
        const char* name;
        const char* altitude;
        const char* radius;
        bool acted;
    };
    // The altitude limits fit rounding to a byte with ties to even: -0.5 rounds to 0 and is taken,
    // -0.51 would round to -1, and 255.5 to 256.
    const Row rows[] = {
        {"255 accepted", "255", "30", true},
        {"255.5 too high", "255.5", "30", false},
        {"256 too high", "256", "30", false},
        {"empty altitude", "", "30", false},
        {"altitude with letters", "12abc", "30", false},
        {"empty radius", "100", "", false},
        {"radius with letters", "100", "3o", false},
        {"altitude beyond a double", "1e999", "30", false},
        {"-0.5 accepted", "-0.5", "30", true},
        {"below -0.5", "-0.51", "30", false},
        {"far below", "-1000", "30", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        updateMap({"40", "40"}, map);
        // One cell at 100 shows that an ignored press leaves existing heights alone, and makes the
        // expected count 1 and not 0.
        map.setHeight(20, 20, 100);
        drawn.clear();
        setBrush(row.altitude, row.radius);
        EXPECT_EQ(pressCell(20, 20).has_value(), row.acted);
        EXPECT_EQ(drawn.size(), row.acted ? 1u : 0u);
        if (!row.acted) {
            EXPECT_EQ(map.heightAt(20, 20), 100);
            EXPECT_EQ(changedCells(), 1);
        }
    }
}

TEST_F(CircleBrush, DiscIsTheGreyOfTheAltitude) {
    setBrush("100.5", "19.5");
    const auto disc = press(123.25f, 77.5f);
    ASSERT_TRUE(disc);
    // The disc keeps the position and radius as entered, without the rounding used to find cells.
    EXPECT_EQ(disc->centreX, 123.25f);
    EXPECT_EQ(disc->centreY, 77.5f);
    EXPECT_EQ(disc->radius, 19.5f);
    EXPECT_EQ(disc->grey, 100);  // 100.5 rounds to even
    // The grey 100 is 0x64, repeated in three channels under a full 0xFF alpha.
    EXPECT_EQ(disc->colour(), 0xFF646464u);
    setBrush("-0.5", "1e300");
    const auto far = brushDisc(brush, 0, 0);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->grey, 0);
    // The radius 1e300 is a valid double but too large for a float, so it becomes infinity and the
    // disc is still made.
    EXPECT_EQ(far->radius, std::numeric_limits<float>::infinity());
}

TEST_F(CircleBrush, RadiusBeyond32BitsFailsAfterTheDiscIsDrawn) {
    setBrush("100", "3e10");
    EXPECT_THROW_MSG(pressCell(20, 20), OverflowError,
                     "\"Radius\": \"3e10\" does not fit in a 32-bit integer (-2147483648 to "
                     "2147483647).");
    // The disc is handed over before the radius is turned into an integer, so it is drawn although
    // the stamp then fails with the map untouched.
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_EQ(changedCells(), 0);
}

TEST_F(CircleBrush, WithoutAGridIsTheIndexFailure) {
    HeightMap empty;
    setBrush("100", "30");
    // Radius 30 has cells to write and meets the empty map; radius 5 gives r = 0, so no cell is
    // touched and nothing is thrown.
    EXPECT_THROW(UpCircle(5, 5, brush, {3495, 3135}, 1, empty), IndexError);
    setBrush("100", "5");
    EXPECT_NO_THROW(UpCircle(5, 5, brush, {3495, 3135}, 1, empty));
}

TEST(Distance, RoundsTheEuclideanDistance) {
    struct Row {
        std::int32_t x1, y1, x2, y2, d;
    };
    // In the last row the squares add up to 4,294,791,200, beyond a signed 32-bit integer, so the
    // sum needs a wider type; its root 65534.66 rounds to 65535.
    const Row rows[] = {{0, 0, 3, 4, 5},
                        {0, 0, 1, 1, 1},
                        {0, 0, 1, 2, 2},
                        {2, 2, 0, 0, 3},
                        {-3, 7, -3, 7, 0},
                        {10, 0, -10, 0, 20},
                        {0, 0, 46340, 46340, 65535}};
    for (const Row& row : rows)
        EXPECT_EQ(distance(row.x1, row.y1, row.x2, row.y2), row.d)
            << row.x1 << "," << row.y1 << " " << row.x2 << "," << row.y2;
    // The difference -2147483648 - 1 does not fit in 32 bits and must be reported, not wrapped.
    EXPECT_THROW(distance(std::numeric_limits<std::int32_t>::min(), 0, 1, 0), OverflowError);
}

TEST(PeaksFactor, FollowsTheTextWhenItRoundsInto1To255) {
    struct Row {
        const char* text;
        int factor;  // from a current factor of 7
    };
    // Ties go to even, so 2.5 and 1.5 both give 2, and 0.5 gives 0. A result of 0, like text that
    // is no number, keeps the current factor of 7.
    const Row rows[] = {{"10", 10},  {"2.5", 2},    {"1.5", 2}, {"255", 255}, {" 3 ", 3},
                        {"0", 7},    {"-0", 7},     {"abc", 7}, {"", 7},      {"0.5", 7},
                        {"-0.4", 7}, {"1e-300", 7}, {"5x", 7}};
    for (const Row& row : rows)
        EXPECT_EQ(peaksFactorFor(row.text, 7), row.factor) << '"' << row.text << '"';
}

TEST(PeaksFactor, OutsideAByteIsTheOverflowFailure) {
    // The test is on the rounded value: 255.5 becomes 256 and -0.6 becomes -1, both outside a
    // byte, whereas -0.4 in the test above rounds to 0 and is ignored quietly.
    for (const char* text : {"256", "255.5", "-1", "-0.6", "1e10"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW_MSG(peaksFactorFor(text, 7), OverflowError,
                         "\"Peaks (1=Sharp, 10 = Flat)\": \"" + std::string(text) +
                             "\" does not fit in a byte (0 to 255).");
    }
}

}  // namespace
}  // namespace quillow
