// SPDX-License-Identifier: MIT
#include "core/objectnamelist.h"

#include "core/failure.h"
#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quillow {
namespace {

// Exercises the list of one to eleven object names, the separate check of a name's characters, and
// the choice of a name for a record. The list stores whatever it is given, while checkObjectName
// refuses control characters. A pick reseeds the random source from its clock and then draws. For
// that reason tally uses a clock fixed at 7, which keeps its counts independent of the real time.
std::map<std::string, int> tally(const ObjectNameList& list, int picks) {
    RandomSource random([] { return 7u; });
    std::map<std::string, int> counts;
    for (int i = 0; i < picks; ++i) ++counts[list.pickName(random)];
    return counts;
}

TEST(ObjectNameList, StartsWithObject01) {
    ObjectNameList list;
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.names()[0], "object01");
    EXPECT_FALSE(list.isFull());
}

TEST(ObjectNameList, KeepsNamesExactlyAsTyped) {
    ObjectNameList list;
    for (std::string name : {"", "  tree ", "say \"hi\" {}", "line\nbreak", "Bäume"}) {
        list.addName(name);
        EXPECT_EQ(list.names().back(), name);
    }
    // Five names were added to the object01 that a new list starts with.
    EXPECT_EQ(list.count(), 6);
}

TEST(CheckObjectName, RefusesControlCharactersNamingThem) {
    struct Row {
        std::string name;
        std::string message;
    };
    // The name with a NUL is built with its length of 3, because a string made from the bare
    // literal would end at the NUL.
    for (
        const Row& row :
        {Row{"first\nsecond",
             R"(The name "first\nsecond" holds a line break, which no object's name in a record may hold.)"},
         Row{"a\r\nb",
             R"(The name "a\r\nb" holds a line break, which no object's name in a record may hold.)"},
         Row{"a\tb",
             R"(The name "a\tb" holds a tab, which no object's name in a record may hold.)"},
         Row{std::string("a\0b", 3),
             R"(The name "a\x00b" holds a NUL character, which no object's name in a record may hold.)"},
         Row{"a\x7F",
             R"(The name "a\x7F" holds a control character, which no object's name in a record may hold.)"}}) {
        EXPECT_THROW_MSG(checkObjectName(row.name), ConversionError, row.message);
    }
    // The bytes of the last name lie above 0x7F. Where char is signed they are negative, so a
    // plain comparison with the space character would wrongly refuse them.
    for (std::string name : {"", "  tree ", "say \"hi\" {}", "C:\\x", "B\xC3\xA4ume"})
        EXPECT_NO_THROW(checkObjectName(name)) << name;
}

TEST(ObjectNameList, AssignNamesTakesOneToElevenAndKeepsTheListOtherwise) {
    ObjectNameList list;
    list.addName("fir");
    const std::vector<std::string> three = {"oak", "say \"hi\"", "pine"};
    list.assignNames(three);
    EXPECT_EQ(std::vector<std::string>(list.names().begin(), list.names().end()), three);
    const std::vector<std::string> twelve(12, "x");
    // Both refused calls come before the count is checked, so a list cleared ahead of the size
    // check would show up as a count other than 3.
    EXPECT_THROW(list.assignNames(twelve), ListFullError);
    EXPECT_THROW(list.assignNames({}), IndexError);
    EXPECT_EQ(list.count(), 3);
    list.assignNames(std::vector<std::string>(11, "y"));
    EXPECT_TRUE(list.isFull());
}

TEST(ObjectNameList, HoldsElevenNamesAndRefusesTheTwelfth) {
    ObjectNameList list;
    // Counting starts at 1 because object01 already fills slot 0; the ten names "1n" to "10n"
    // bring the list to eleven.
    for (int i = 1; i < ObjectNameList::kCapacity; ++i) list.addName(std::to_string(i) + "n");
    EXPECT_TRUE(list.isFull());
    EXPECT_EQ(list.count(), 11);
    EXPECT_THROW(list.addName("twelfth"), ListFullError);
    EXPECT_EQ(list.count(), 11);
    EXPECT_EQ(list.names().back(), "10n");
    // The two end names have a chance of 1 in 20 each, about 1000 of these picks, so a missing
    // name means a slot that cannot be reached.
    EXPECT_EQ(tally(list, 20'000).size(), 11u);
}

TEST(ObjectNameList, ReplaceFirstNameKeepsTheCount) {
    ObjectNameList list;
    list.addName("oak");
    list.replaceFirstName("");
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.names()[0], "");
    EXPECT_EQ(list.names()[1], "oak");
}

TEST(PickName, OneNameIsAlwaysSlotZeroAndStillDraws) {
    ObjectNameList list;
    list.replaceFirstName("pine");
    RandomSource picked([] { return 5u; });
    RandomSource untouched([] { return 5u; });
    EXPECT_EQ(list.pickName(picked), "pine");
    // These two calls repeat what a pick does to its source: one reseed and one draw. If a list of
    // one name skipped the draw, the next values would differ.
    untouched.reseedFromClock();
    untouched.nextRandom();
    EXPECT_EQ(picked.nextRandom(), untouched.nextRandom());
}

// Rounding r * b makes both ends half as likely as an inner name.
TEST(PickName, EndsAreHalfAsLikely) {
    ObjectNameList two;
    two.addName("b");
    auto counts = tally(two, 40'000);
    EXPECT_NEAR(counts["object01"] / 40'000.0, 0.5, 0.02);

    // With three names r is multiplied by 2: below 0.25 it rounds to slot 0, up to 0.75 to slot 1,
    // and above that to slot 2. With two names the factor is 1 and the halves are equal.
    ObjectNameList three;
    three.addName("b");
    three.addName("c");
    counts = tally(three, 40'000);
    EXPECT_NEAR(counts["object01"] / 40'000.0, 0.25, 0.02);
    EXPECT_NEAR(counts["b"] / 40'000.0, 0.5, 0.02);
    EXPECT_NEAR(counts["c"] / 40'000.0, 0.25, 0.02);
}

TEST(RecordName, UncheckedUsesTheLiteralNotSlotZero) {
    ObjectNameList list;
    list.replaceFirstName("changed");
    RandomSource random;
    RandomSource reference;
    EXPECT_EQ(recordName(false, list, random), "object01");
    // Both sources start alike, so equal next values show that the unchecked call neither drew nor
    // reseeded.
    EXPECT_EQ(random.nextRandom(), reference.nextRandom()) << "no draw without the box";
    EXPECT_EQ(recordName(true, list, random), "changed");
}

}  // namespace
}  // namespace quillow
