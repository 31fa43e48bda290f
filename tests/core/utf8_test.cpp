// SPDX-License-Identifier: MIT
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quillow {
namespace {

// Runs isValidUtf8 over a table of byte strings, one test for each row, and compares its answer
// with the one the row expects.
struct Utf8Row {
    const char* name;
    std::string text;
    bool valid;
};

class Utf8 : public ::testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8, TellsWellFormedText) { EXPECT_EQ(isValidUtf8(GetParam().text), GetParam().valid); }

// The NUL row gives its length, or the string would end at the NUL. Overlong rows spell "/" in
// more bytes than it needs. ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be
// U+110000, one past the last code point. CutShort is the ThreeBytes row without its last byte.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8,
                         ::testing::Values(Utf8Row{"Empty", "", true},
                                           Utf8Row{"Ascii", "eobject", true},
                                           Utf8Row{"TwoBytes", "\xC3\xA9", true},
                                           Utf8Row{"ThreeBytes", "\xE2\x82\xAC", true},
                                           Utf8Row{"FourBytes", "\xF0\x9F\x8C\xB2", true},
                                           Utf8Row{"Nul", std::string("a\0b", 3), true},
                                           Utf8Row{"LoneContinuation", "\x80", false},
                                           Utf8Row{"ByteOrderMarkReversed", "\xFF\xFE", false},
                                           Utf8Row{"Overlong", "\xC0\xAF", false},
                                           Utf8Row{"OverlongThree", "\xE0\x80\xAF", false},
                                           Utf8Row{"Utf16Half", "\xED\xA0\x80", false},
                                           Utf8Row{"PastTheLastCode", "\xF4\x90\x80\x80", false},
                                           Utf8Row{"CutShort", "\xE2\x82", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillow
