// SPDX-License-Identifier: MIT
#include "core/storedsettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quillow {
namespace {

using Paths = std::vector<std::string>;

// The two good paths come first, then /f0 to /f5 fill the list up to 8. Dropped on the way are the
// relative path, the empty one, the repeat, those with a line break or a NUL, the malformed UTF-8
// and the one of 4097 bytes.
TEST(RecentFiles, AreCutToTheMostAndCleanedInTheirOrder) {
    Paths stored{"/home/me/a.an8",   "relative.an8",  "",          "/home/me/a.an8",
                 "/line\nbreak.an8", "/nul\x00x.an8", "/\xFF.an8", "/b.an8"};
    // The literal in the list above ends at its NUL when made into a string, so the entry is set
    // again with its length: 4 characters, the NUL and 5 more.
    stored[5] = std::string("/nul\0x.an8", 10);
    stored.push_back("/" + std::string(4096, 'x'));
    for (int k = 0; k < 20000; ++k) stored.push_back("/f" + std::to_string(k));
    const Paths kept = readRecentFiles(stored, 8);
    EXPECT_EQ(kept, (Paths{"/home/me/a.an8", "/b.an8", "/f0", "/f1", "/f2", "/f3", "/f4", "/f5"}));
    // Reading a cleaned list again must change nothing.
    EXPECT_EQ(readRecentFiles(kept, 8), kept);
    EXPECT_EQ(readRecentFiles({"/\xC3\xA9t\xC3\xA9.an8"}, 8), Paths{"/\xC3\xA9t\xC3\xA9.an8"});
}

// An absent text and an empty one are separate rows; both give no value.
struct NumberRow {
    const char* name;
    std::optional<std::string> text;
    std::optional<double> value;
};

class StoredNumber : public ::testing::TestWithParam<NumberRow> {};

TEST_P(StoredNumber, ReadsOnlyWhatIsInRange) {
    const NumberRow& row = GetParam();
    // The view points into the row's own string, which outlives the call. Both ends of the range
    // count: 360 is read, 360.5 and -1 are not.
    EXPECT_EQ(storedNumberInRange(
                  row.text ? std::optional<std::string_view>(*row.text) : std::nullopt, 360),
              row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StoredNumber,
    ::testing::Values(
        NumberRow{"Absent", std::nullopt, std::nullopt}, NumberRow{"Whole", "360", 360},
        NumberRow{"Fraction", "0.5", 0.5}, NumberRow{"BlanksAround", " 12 ", 12},
        NumberRow{"Plus", "+3", 3}, NumberRow{"Exponent", "1e2", 100},
        NumberRow{"Empty", "", std::nullopt}, NumberRow{"Above", "360.5", std::nullopt},
        NumberRow{"Negative", "-1", std::nullopt}, NumberRow{"NotANumber", "nan", std::nullopt},
        NumberRow{"Infinite", "inf", std::nullopt}, NumberRow{"Overflow", "1e999", std::nullopt},
        NumberRow{"CommaDecimal", "0,5", std::nullopt}, NumberRow{"Trailing", "5x", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredPlacement, EveryValueIsInTheDialogsRangeOrOff) {
    // The transparent std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> stored{
        {"rotation", "400"}, {"tilt", "45"},     {"spacing", "nan"},  {"seed", "42"},
        {"bandOn", "true"},  {"bandLow", "200"}, {"bandHigh", "12.9"}};
    // Holds the map by reference, so the changes made to it further down are seen by the next
    // read.
    const auto value = [&](std::string_view key) -> std::optional<std::string> {
        const auto found = stored.find(key);
        if (found == stored.end()) return std::nullopt;
        return found->second;
    };
    StoredPlacement p = readStoredPlacement(value);
    // 400 is out of range and "nan" is no number, so both fall back to 0, while 12.9 loses its
    // fraction.
    EXPECT_EQ(p.rotation, 0);
    EXPECT_EQ(p.tilt, 45);
    EXPECT_EQ(p.spacing, 0);
    EXPECT_EQ(p.seed, "42");
    EXPECT_EQ(p.bandLow, 200);
    EXPECT_EQ(p.bandHigh, 12);
    EXPECT_FALSE(p.bandOn);  // the wrong way round
    // With 3 below 12 the band is the right way round, so in the loop below only the text of
    // bandOn can turn it off.
    stored["bandLow"] = "3";
    EXPECT_TRUE(readStoredPlacement(value).bandOn);
    for (const char* no : {"false", "FALSE", "0", ""}) {
        stored["bandOn"] = no;
        EXPECT_FALSE(readStoredPlacement(value).bandOn) << no;
    }
    // With nothing stored the high end is 255 and the band is off.
    stored.clear();
    p = readStoredPlacement(value);
    EXPECT_EQ(p.bandHigh, 255);
    EXPECT_FALSE(p.bandOn);
}

}  // namespace
}  // namespace quillow
