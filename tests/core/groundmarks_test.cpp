// SPDX-License-Identifier: MIT
// The clearings and paths drawn on the map: kept as text, named in the menu, given to a run.
#include "core/groundmarks.h"

#include "core/failure.h"
#include "support/expectfailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillow {
namespace {

// Sample marks for the tests below. 1.0 / 3 and -2.5e-7 need many digits or an exponent to survive
// as text, and the second path is a lone point, the shortest a path can be.
GroundMarks someMarks() {
    GroundMarks marks;
    marks.clearings = {{100, 100, 20}, {0.1, -2.5e-7, 1.0 / 3}};
    marks.paths = {GroundPath{{{0, 0}, {10.25, 3}, {20, 1e6}}}, GroundPath{{{7, 8}}}};
    marks.pathWidth = 6;
    return marks;
}

TEST(GroundMarks, TheTextsReadBackExactly) {
    const GroundMarks marks = someMarks();
    // The numbers are written with just enough digits to read back to the same double, so 1.0 / 3
    // takes sixteen digits and 1e6 becomes 1e+06.
    EXPECT_EQ(writeClearingText(marks.clearings), "100 100 20\n0.1 -2.5e-07 0.3333333333333333\n");
    EXPECT_EQ(writePathText(marks.paths), "0 0 10.25 3 20 1e+06\n7 8\n");
    GroundMarks back;
    back.clearings = readClearingText(writeClearingText(marks.clearings), "Clearings");
    back.paths = readPathText(writePathText(marks.paths), "Paths");
    // Neither text carries the width, so it is copied by hand; otherwise the comparison of the
    // whole marks would fail on it.
    back.pathWidth = marks.pathWidth;
    EXPECT_EQ(back, marks);
    EXPECT_TRUE(readClearingText("", "Clearings").empty());
    // Notes and blank lines give an empty list without a failure, unlike a path text, which must
    // hold at least one path.
    EXPECT_TRUE(readClearingText("# none\n\n", "Clearings").empty());
}

// The name becomes part of the test's own name, so it must be unique and made of letters, digits
// or underscores.
struct BadClearingRow {
    const char* name;
    const char* text;
    const char* message;
};

class BadClearingText : public ::testing::TestWithParam<BadClearingRow> {};

TEST_P(BadClearingText, NamesTheLine) {
    EXPECT_FAILURE_MSG(readClearingText(GetParam().text, "Clearings"), Failure::Kind::Conversion,
                       GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadClearingText,
    ::testing::Values(
        BadClearingRow{"TwoNumbers", "1 2 3\n4 5\n",
                       "Clearings line 2: a clearing is three numbers, x y r."},
        BadClearingRow{"FourNumbers", "1 2 3 4",
                       "Clearings line 1: a clearing is three numbers, x y r."},
        BadClearingRow{"AWord", "1 two 3", "Clearings line 1: \"two\" is not a number."},
        BadClearingRow{"NotFinite", "1 2 inf", "Clearings line 1: \"inf\" is not a number."},
        BadClearingRow{"NegativeRadius", "\n1 2 -3",
                       "Clearings line 2: the radius -3 is negative."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GroundMarks, TheMenuNamesThemAsTheRunsMessagesDo) {
    EXPECT_EQ(describeGroundMarks({}), "none");
    GroundMarks marks = someMarks();
    EXPECT_EQ(describeGroundMarks(marks), "2 clearings, 2 paths 6 wide");
    marks.paths.clear();
    // One clearing left checks the singular. The width is still 6 here, but with no paths it is
    // not mentioned.
    marks.clearings.resize(1);
    EXPECT_EQ(describeGroundMarks(marks), "1 clearing");
}

TEST(GroundMarks, ARunTakesThemBesideItsOwnAndNoneLeavesTheOptionsOff) {
    PlacementOptions options;
    GroundMarks none;
    none.pathWidth = 4;  // a width alone keeps nothing clear
    none.addTo(options);
    EXPECT_TRUE(options.isOff());
    EXPECT_EQ(options.pathWidth, 0);

    options.clearings = {{1, 2, 3}};
    someMarks().addTo(options);
    // The option's own clearing stays first and the two marks follow it, so index 1 is the mark
    // with radius 20.
    ASSERT_EQ(options.clearings.size(), 3u);
    EXPECT_EQ(options.clearings[0].x, 1);
    EXPECT_EQ(options.clearings[1].radius, 20);
    EXPECT_EQ(options.paths.size(), 2u);
    EXPECT_EQ(options.pathWidth, 6);
    EXPECT_TRUE(options.clears());
}

}  // namespace
}  // namespace quillow
