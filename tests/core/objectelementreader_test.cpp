// SPDX-License-Identifier: MIT
// The tests' and fuzzers' reader of records (support/recordreader.h) reads back what the
// writer writes and refuses what the writer must never write.
#include "support/recordreader.h"

#include "core/objectelement.h"

#include <gtest/gtest.h>

#include <string>

namespace quillow::testing {
namespace {

// Runs readScene over text from appendObjectElement, then over a record damaged in one place at a
// time. The reader returns the parsed records with their numbers still as text, and the offset at
// which it stopped. An end equal to the text's size therefore means that all of it was read as
// records.
TEST(SceneReader, ReadsBackWhatTheWriterWrites) {
    std::string text;
    appendObjectElement(text, FieldElementValues{0, "oak", -1.5, std::nullopt, 2.25, 0.5, false,
                                                 false, std::nullopt});
    appendObjectElement(text,
                        FieldElementValues{1, "pine", 3, 12, -4, 1, true, true, std::nullopt});
    const SceneRead read = readScene(text);
    EXPECT_EQ(read.end, text.size());
    ASSERT_EQ(read.records.size(), 2u);
    const ParsedRecord& flat = read.records[0];
    EXPECT_EQ(flat.name, "oak");
    EXPECT_EQ(flat.x, "-1.5");
    EXPECT_EQ(flat.altitude, std::nullopt);
    EXPECT_EQ(flat.y, "2.25");
    EXPECT_EQ(flat.scale, "0.5");
    EXPECT_FALSE(flat.castShadow || flat.receiveShadows);
    const ParsedRecord& raised = read.records[1];
    EXPECT_EQ(raised.number, 1);
    EXPECT_EQ(raised.altitude, "12");
    EXPECT_TRUE(raised.castShadow && raised.receiveShadows);
    EXPECT_EQ(raised.end, text.size());
}

TEST(SceneReader, StopsAtWhatTheWriterNeverWrites) {
    const std::string good =
        R"( objectelement { "eobject0" "a"    loc { ( 1 2 3 ) }  scale {  1 }  } )";
    const struct {
        const char* from;
        const char* to;
    } faults[] = {
        {"( 1 2", "( -0 2"},    {"( 1 2", "( 1e3 2"}, {"( 1 2", "( 01 2"},
        {"( 1 2", "( 1.50 2"},  {"( 1 2", "(1 2"},    {"eobject0", "eobject-1"},
        {"{  1 }", "{  inf }"}, {"  } ", " } "},
    };
    // The undamaged record has to be read whole first; otherwise the rows below could pass for a
    // reason other than their fault.
    ASSERT_EQ(readScene(good).end, good.size());
    for (const auto& fault : faults) {
        std::string text = good;
        // Only the first match is replaced, so each row makes one fault. For "  } " that match is
        // the record's closing brace, which loses one of its two leading spaces.
        text.replace(text.find(fault.from), std::string(fault.from).size(), fault.to);
        // The text holds a single record, so refusing it leaves the end at 0.
        EXPECT_EQ(readScene(text).end, 0u) << text;
    }
}

}  // namespace
}  // namespace quillow::testing
