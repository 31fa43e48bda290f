// SPDX-License-Identifier: MIT
#include "core/failure.h"

#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <string>

namespace quillow {
namespace {

// Checks how failure messages are put together. quoteForMessage runs through a table of texts,
// with control characters, cuts and multi-byte letters among them, and inField must put the
// field's name before a failure's message without changing the exception's type.
struct QuoteCase {
    const char* name;
    std::string text;
    std::size_t shown;
    std::string expected;
};

class QuoteTable : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTable, Quotes) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(quoteForMessage(c.text, c.shown), c.expected);
}

// The control character text is given with its length, 7, because a plain literal would end at its
// zero byte. A cut text gets an ellipsis and its full length; one exactly as long as the limit
// stays whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuoteTable,
    ::testing::Values(QuoteCase{"plain", "abc", 40, "\"abc\""}, QuoteCase{"empty", "", 40, "\"\""},
                      QuoteCase{"control_characters_made_visible", std::string("a\nb\r\t\0\x7f", 7),
                                40, "\"a\\nb\\r\\t\\x00\\x7F\""},
                      QuoteCase{"long_text_cut_with_its_length", std::string(50, '7'), 4,
                                "\"7777\xE2\x80\xA6\" (50 characters)"},
                      // Four two-byte letters: cut between letters, counted as letters.
                      QuoteCase{"utf8_counted_as_characters", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", 2,
                                "\"\xC3\xA4\xC3\xB6\xE2\x80\xA6\" (4 characters)"},
                      QuoteCase{"exactly_as_long_as_shown", "abcd", 4, "\"abcd\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InField, PrefixesTheFieldAndKeepsTheKind) {
    // The function passed in throws, so no value comes back, and a handler for OverflowError still
    // catches it.
    EXPECT_THROW_MSG(inField("Radius", []() -> int { throw OverflowError("1e400 is too large."); }),
                     OverflowError, "\"Radius\": 1e400 is too large.");
}

}  // namespace
}  // namespace quillow
