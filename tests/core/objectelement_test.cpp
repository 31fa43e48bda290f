// SPDX-License-Identifier: MIT
#include "core/objectelement.h"

#include <gtest/gtest.h>

namespace quillow {
namespace {

// Checks the exact text of scene records as written by buildObjectElement and by the two
// appendObjectElement overloads, for field values and for map values. The builder takes its
// numbers as ready text, so whole records can be compared byte for byte. The overloads take
// numeric values and append to the caller's string. Escaping and the shortest length are tested on
// both overloads, since each has its own path to the same record shape.
TEST(ObjectElement, FlatRecordWithoutFlags) {
    const std::string text =
        buildObjectElement({0, "object01", "12.5", std::nullopt, "-40.75", "1.25", false, false});
    EXPECT_EQ(
        text,
        R"( objectelement { "eobject0" "object01"    loc { ( 12.5 0  -40.75 ) }  scale {  1.25 }  } )");
    EXPECT_EQ(text.size(), 89u);
}

TEST(ObjectElement, RecordWithAltitudeAndBothFlags) {
    const std::string text =
        buildObjectElement({7, "tree", "-3.5", "12", "250", "0.875", true, true});
    EXPECT_EQ(
        text,
        R"( objectelement { "eobject7" "tree"    loc { ( -3.5 12 250 ) }  scale {  0.875 } castshadow { }receiveshadows { } } )");
    EXPECT_EQ(text.size(), 115u);
}

// An absent altitude is written as 0 followed by two spaces, a given "0" with one. The position is
// the same, but the bytes differ, so the two must not be merged.
TEST(ObjectElement, AltitudeZeroDiffersFromFlat) {
    const auto flat = buildObjectElement({1, "a", "1", std::nullopt, "2", "1", false, false});
    const auto zero = buildObjectElement({1, "a", "1", "0", "2", "1", false, false});
    EXPECT_NE(flat.find("( 1 0  2 )"), std::string::npos);
    EXPECT_NE(zero.find("( 1 0 2 )"), std::string::npos);
}

TEST(ObjectElement, NumbersAndNamesAreWrittenUnchanged) {
    const auto text =
        buildObjectElement({1000, "say {x} \xC3\xA9", "1", std::nullopt, "2", "1", false, true});
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // record begins with this text. The literal is split because a raw string would keep \xC3 as
    // four characters.
    EXPECT_EQ(text.rfind(R"( objectelement { "eobject1000" "say {x} )"
                         "\xC3\xA9\"    loc",
                         0),
              0u);
    EXPECT_NE(text.find("} receiveshadows { } } "), std::string::npos);
    EXPECT_NE(buildObjectElement({3, "", "1", std::nullopt, "2", "1", false, false})
                  .find(R"("eobject3" ""    loc)"),
              std::string::npos);
}

// The format's readers take \" and \\ inside a string; a name holding either is escaped
// in every way a record is written.
TEST(ObjectElement, QuotesAndBackslashesInNamesAreEscaped) {
    struct Row {
        std::string name;
        std::string written;
    };
    // Long names, plain or not, are written apart from the rest of the record.
    const std::string longName(300, 'n');
    for (const Row& row : {Row{"say \"x\"", R"(say \"x\")"}, Row{R"(C:\trees\)", R"(C:\\trees\\)"},
                           Row{"\"", R"(\")"}, Row{"\\\"", R"(\\\")"}, Row{longName, longName},
                           Row{longName + "\"", longName + R"(\")"}}) {
        const std::string head = " objectelement { \"eobject2\" \"" + row.written + "\"    loc";
        const std::string built =
            buildObjectElement({2, row.name, "1", std::nullopt, "2", "1", false, false});
        EXPECT_TRUE(built.starts_with(head)) << row.name;
        std::string field;
        appendObjectElement(field, FieldElementValues{2, row.name, 1, std::nullopt, 2, 1, false,
                                                      false, std::nullopt});
        EXPECT_EQ(field, built) << row.name;
        std::string map;
        // A map record carries altitude 0 here where the built one has none, so only the head up
        // to loc is compared.
        appendObjectElement(map, MapElementValues{2, row.name, 1, std::int16_t{0}, 2, 1, false,
                                                  false, std::nullopt});
        EXPECT_TRUE(map.starts_with(head)) << row.name;
    }
}

// Both generators size their memory checks by it: no record of either kind is shorter.
TEST(ObjectElement, ShortestRecordIsTheEmptyNameWithOneDigitNumbers) {
    // The flat record of 89 characters above shows the sum: an empty name saves 8, one-digit
    // numbers save 3, 5 and 3, and a given altitude saves one space, which leaves 69.
    EXPECT_EQ(shortestRecordLength(), 69u);
    std::string field;
    appendObjectElement(
        field, FieldElementValues{0, "", 0.0, std::nullopt, 0.0, 0.0, false, false, std::nullopt});
    std::string map;
    appendObjectElement(
        map, MapElementValues{0, "", 0.0f, std::int16_t{0}, 0.0f, 0.0, false, false, std::nullopt});
    // The field record has no altitude and so gets the extra space of a flat record; it may be
    // longer than the bound but not shorter.
    EXPECT_GE(field.size(), shortestRecordLength());
    EXPECT_EQ(map.size(), shortestRecordLength());
}

}  // namespace
}  // namespace quillow
