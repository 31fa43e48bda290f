// SPDX-License-Identifier: MIT
#include "heightmap/pointdump.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/randomsource.h"
#include "heightmap/picture.h"
#include "support/expectfailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Every cell the plain way: x outer, y inner, "(x h y) ".
std::string slowDump(const HeightMap& map, std::int32_t lastX, std::int32_t lastY) {
    std::string text;
    // The range includes its last index, so the arguments 2 and 1 give 3 × 2 = 6 cells. The
    // columns must be the outer loop, because the tests compare the order as well as the content.
    for (const std::int32_t x : IndexRange(lastX))
        for (const std::int32_t y : IndexRange(lastY)) {
            text += '(';
            text += std::to_string(x);
            text += ' ';
            text += formatNumber(map.heightAt(x, y));
            text += ' ';
            text += std::to_string(y);
            text += ") ";
        }
    return text;
}

// What one dump returned together with the captions it sent on the way, so that a test can compare
// both after a single call.
struct Dump {
    std::string text;
    std::vector<std::string> captions;
};

Dump dump(const HeightMap& map, std::string_view x, std::string_view y) {
    Dump d;
    // The text is copied out of the view within this statement, because the object pointDump
    // returns is a temporary that ends with it.
    d.text = pointDump(map, {std::string(x), std::string(y)}, [&](std::int64_t c) {
                 d.captions.push_back(std::to_string(c));
             }).view();
    return d;
}

TEST(DumpLayout, SmallFieldsGiveTheirCellsColumnByColumn) {
    HeightMap map;
    updateMap({"2", "1"}, map);
    const Dump two = dump(map, "2", "1");
    // The numbers are x, height, y, and the last cell keeps its trailing space like the others.
    EXPECT_EQ(two.text, "(0 0 0) (0 0 1) (1 0 0) (1 0 1) (2 0 0) (2 0 1) ");
    // The caption gets the last column once measured, then again once written: nothing
    // repaints in between, so the user sees what counting every column showed.
    EXPECT_EQ(two.captions, (std::vector<std::string>{"2", "2"}));

    // Sizes of 0 still name the cell (0, 0), so the dump is not empty.
    updateMap({"0", "0"}, map);
    const Dump one = dump(map, "0", "0");
    EXPECT_EQ(one.text, "(0 0 0) ");
    EXPECT_EQ(one.captions.back(), "0");
}

TEST(DumpLayout, DefaultFieldIs2901792Characters) {
    HeightMap map;
    updateMap({"500", "500"}, map);
    const std::string text(pointDump(map, {"500", "500"}).view());
    // 501 × 501 cells have 6 fixed characters each (brackets, spaces and the height 0), together
    // 1506006. The indices 0 to 500 have 1393 digits, written 501 times for x and as often for y,
    // which adds 1395786.
    EXPECT_EQ(text.size(), 2901792u);
    EXPECT_EQ(text.substr(0, 16), "(0 0 0) (0 0 1) ");
    EXPECT_EQ(text.substr(text.size() - 12), "(500 0 500) ");
    // The dump is one single line, however long.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

TEST(DumpLayout, MatchesThePlainWayOnRandomHeights) {
    // Sizes on both sides of 10 and 100, where the number widths change.
    struct Row {
        std::int32_t maxX, maxY;
    };
    RandomSource random;
    for (const Row row : {Row{0, 120}, Row{120, 0}, Row{9, 10}, Row{101, 99}, Row{1000, 3}}) {
        SCOPED_TRACE(std::to_string(row.maxX) + " x " + std::to_string(row.maxY));
        HeightMap map;
        map.recreate(row.maxX, row.maxY);
        // The cast keeps the low eight bits, so heights of one, two and three digits are mixed and
        // the cells differ in length.
        for (const std::int32_t x : IndexRange(row.maxX))
            for (std::uint8_t& h : map.column(x)) h = static_cast<std::uint8_t>(random.next32());
        // Puts the widest height in the first cell and the narrowest in the last, so both ends of
        // the text are tested whatever was drawn.
        map.setHeight(0, 0, 255);
        map.setHeight(row.maxX, row.maxY, 0);
        const std::string text(
            pointDump(map, {std::to_string(row.maxX), std::to_string(row.maxY)}).view());
        EXPECT_EQ(text, slowDump(map, row.maxX, row.maxY));
    }
}

TEST(DumpLayout, HeightsAreWrittenPlain) {
    HeightMap map;
    updateMap({"5", "6"}, map);
    map.setHeight(3, 5, 200);
    map.setHeight(0, 0, 255);
    map.setHeight(1, 0, 7);
    const std::string text(pointDump(map, {"5", "6"}).view());
    // The height stands between the two indices; the space in front ensures that a whole entry is
    // matched.
    EXPECT_THAT(text, HasSubstr(" (3 200 5) "));
    EXPECT_EQ(text.substr(0, 10), "(0 255 0) ");
    EXPECT_THAT(text, HasSubstr(" (1 7 0) "));
}

TEST(DumpLayout, LoopsRunToTheWholePartOfTheTextsWithinTheGrid) {
    HeightMap map;
    updateMap({"12.6", "1"}, map);  // maxX 13, but the loops stop at 12
    ASSERT_EQ(map.maxX(), 13);
    const Dump fractional = dump(map, "12.6", "1");
    // The grid rounds 12.6 up to 13, but the dump cuts it to 12, so the last column exists without
    // being written.
    EXPECT_EQ(fractional.text, slowDump(map, 12, 1));
    EXPECT_EQ(fractional.captions.back(), "12");

    // Texts changed to larger values without "Update Map": limited to the grid.
    const Dump larger = dump(map, "40", "7");
    // Each size is limited on its own: 40 becomes the last column 13 and 7 becomes the last row 1.
    EXPECT_EQ(larger.text, slowDump(map, 13, 1));
    EXPECT_EQ(larger.captions, (std::vector<std::string>{"13", "13"}));

    // Smaller texts dump the part of the grid they name.
    EXPECT_EQ(pointDump(map, {"1", "0"}).view(), "(0 0 0) (1 0 0) ");
}

TEST(DumpLayout, NegativeSizesGiveNoCells) {
    HeightMap map;
    updateMap({"2", "1"}, map);
    // A negative size is no failure here, unlike in updateMap. Without columns there is nothing to
    // count, so no caption is sent either.
    EXPECT_EQ(dump(map, "-1", "1").captions.size(), 0u);
    EXPECT_EQ(dump(map, "-1", "1").text, "");
    const Dump noRows = dump(map, "2", "-3");
    EXPECT_EQ(noRows.text, "");
    // The captions follow the columns, so they arrive in both phases even though no column has a
    // cell to write.
    EXPECT_EQ(noRows.captions, (std::vector<std::string>{"2", "2"}));
}

TEST(DumpLayout, StopsBeforeWritingOnBadTextsOrWithoutGrid) {
    struct Row {
        const char* name;
        bool grid;
        const char* x;
        const char* y;
        Failure::Kind kind;
        const char* message;
    };
    // The first row has two bad texts and must report x. The last has good texts, so the missing
    // grid is the only cause of its failure.
    const Row rows[] = {
        {"x not a number", true, "abc", "zz", Failure::Kind::Conversion,
         "\"Field X Size\": \"abc\" is not a number."},
        {"y empty", true, "2", "", Failure::Kind::Conversion,
         "\"Field Y Size\": \"\" is not a number."},
        {"x beyond 32 bits", true, "3e9", "1", Failure::Kind::Overflow,
         "\"Field X Size\": \"3e9\" does not fit in a 32-bit integer (-2147483648 to "
         "2147483647)."},
        {"no grid", false, "500", "500", Failure::Kind::Index,
         "There is no height map yet: press \"Update Map\" first."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HeightMap map;
        if (row.grid) updateMap({"2", "1"}, map);
        std::vector<std::string> captions;
        EXPECT_FAILURE_MSG(
            pointDump(map, {row.x, row.y},
                      [&](std::int64_t c) { captions.push_back(std::to_string(c)); }),
            row.kind, row.message);
        // The checks must all come before measuring starts, which is when the first caption would
        // arrive.
        EXPECT_TRUE(captions.empty());
    }
}

TEST(DumpLayout, OutputStaysWithinItsTextWhenTheGridChangedBetweenThePhases) {
    HeightMap map;
    updateMap({"30", "30"}, map);
    // Measures the text while every height is 0 and takes one digit.
    const DumpLayout table(map, {"30", "30"});
    // Each of the 31 × 31 cells now needs two characters more than was measured, 1922 in all.
    for (const std::int32_t x : IndexRange(30))
        for (std::uint8_t& h : map.column(x)) h = 255;  // every height now three digits
    // The written text must follow the heights as they are at writing time, and its length must
    // not depend on what was measured before.
    EXPECT_EQ(writeDump(table).view(), slowDump(map, 30, 30));
}

}  // namespace
}  // namespace quillow
