// SPDX-License-Identifier: MIT
#include "core/numbers.h"

#include "core/failure.h"
#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace quillow {
namespace {

struct ParseCase {
    const char* name;
    const char* text;
    double parsed;  // parseNumber
    bool numeric;   // isNumeric / toDouble succeeds
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ParseNumberAndStrictConversionAgree) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(parseNumber(c.text), c.parsed);
    EXPECT_EQ(isNumeric(c.text), c.numeric);
    if (c.numeric)
        EXPECT_EQ(toDouble(c.text), c.parsed);
    else
        EXPECT_THROW(toDouble(c.text), ConversionError);
}

// Blanks are accepted around the number and even between sign and digits, so "  - 2.5  " is -2.5,
// but a line break is not. "0x1F" and "1,5" stop at the x and the comma, giving 0 and 1. A value
// too small for a double, such as 1e-400, still counts as a number and reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTable,
    ::testing::Values(
        ParseCase{"plain", "5", 5, true}, ParseCase{"fraction", "0.5", 0.5, true},
        ParseCase{"leading point", ".5", 0.5, true}, ParseCase{"trailing point", "5.", 5, true},
        ParseCase{"signs and blanks", "  - 2.5  ", -2.5, true}, ParseCase{"plus", "+3", 3, true},
        ParseCase{"exponent", "1e3", 1000, true},
        ParseCase{"negative exponent", "2.5E-2", 0.025, true}, ParseCase{"tab", "\t7", 7, true},
        ParseCase{"empty", "", 0, false}, ParseCase{"blank", " ", 0, false},
        ParseCase{"letters", "abc", 0, false}, ParseCase{"trailing text", "5abc", 5, false},
        ParseCase{"incomplete exponent", "1e", 1, false}, ParseCase{"hex", "0x1F", 0, false},
        ParseCase{"thousands", "1,5", 1, false}, ParseCase{"inf", "inf", 0, false},
        ParseCase{"nan", "nan", 0, false},
        ParseCase{"full-width digits", "\xEF\xBC\x91\xEF\xBC\x92", 0, false},
        ParseCase{"underflow", "1e-400", 0, true}, ParseCase{"sign alone", "-", 0, false},
        ParseCase{"line break", "5\n", 5, false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in generated names, and they
        // must be unique within the suite, so "full-width digits" becomes full_width_digits.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Parse, NulInsideTextIsNotANumber) {
    // The literal is split so that the 1 is not taken into the octal escape, which would make
    // "\01" a single character. The explicit length 3 keeps the text from ending at the NUL.
    const std::string text(
        "5\0"
        "1",
        3);
    EXPECT_EQ(parseNumber(text), 5);
    EXPECT_FALSE(isNumeric(text));
}

TEST(Parse, BeyondDoubleRangeIsOverflowEverywhere) {
    // The last text has an exponent of 20 digits, more than a 64-bit integer can hold. Overflow is
    // the one case in which parseNumber throws instead of returning a prefix.
    for (const char* text : {"1e400", "-1e400", "1e99999999999999999999"}) {
        EXPECT_THROW(parseNumber(text), OverflowError) << text;
        EXPECT_THROW(toDouble(text), OverflowError) << text;
        EXPECT_FALSE(isNumeric(text)) << text;
    }
    // A million nines overflow as an integer, but behind "0." they lie so close to 1 that the
    // nearest double is 1.0. The length of a text alone must therefore not decide its outcome.
    const std::string huge(1'000'000, '9');
    EXPECT_THROW(parseNumber(huge), OverflowError);
    EXPECT_EQ(parseNumber("0." + huge), 1.0);
}

struct ExponentCase {
    const char* name;
    const char* text;
    bool overflows;
    double value;  // when it does not
};

class LongExponentTable : public ::testing::TestWithParam<ExponentCase> {};

// Exponents of 19 digits and more are beyond any counter; their sign alone decides.
TEST_P(LongExponentTable, SignDecidesBetweenOverflowAndZero) {
    const ExponentCase& c = GetParam();
    if (c.overflows) {
        EXPECT_THROW(parseNumber(c.text), OverflowError);
        EXPECT_THROW(toDouble(c.text), OverflowError);
        EXPECT_FALSE(isNumeric(c.text));
    } else {
        EXPECT_EQ(parseNumber(c.text), c.value);
        EXPECT_EQ(toDouble(c.text), c.value);
    }
}

// Leading zeros do not count as exponent digits: 5e+00...01 is 5 times ten, 50. The mantissa
// cannot rescue a huge exponent either, so 0.0000000001 with 19 nines behind the e still
// overflows.
INSTANTIATE_TEST_SUITE_P(
    Texts, LongExponentTable,
    ::testing::Values(ExponentCase{"nineteen_digits", "1e9999999999999999999", true, 0},
                      ExponentCase{"twenty_digits", "1e10000000000000000000", true, 0},
                      ExponentCase{"negative_number", "-1e9999999999999999999", true, 0},
                      ExponentCase{"small_mantissa", "0.0000000001e9999999999999999999", true, 0},
                      ExponentCase{"negative_exponent", "1e-9999999999999999999", false, 0},
                      ExponentCase{"many_digits_negative_exponent",
                                   "123456789e-10000000000000000000", false, 0},
                      ExponentCase{"leading_zeros", "5e+0000000000000000000000001", false, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Parse, MessagesQuoteTheText) {
    EXPECT_THROW_MSG(toDouble("abc"), ConversionError, "\"abc\" is not a number.");
    // The message gives the range of the target type as well as the text: 3000000000 is a valid
    // double but lies above 2147483647.
    EXPECT_THROW_MSG(
        toInt32("3000000000"), OverflowError,
        "\"3000000000\" does not fit in a 32-bit integer (-2147483648 to 2147483647).");
}

TEST(Parse, IgnoresTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            // C.UTF-8 writes decimals with a point, so ending up there does not count as a switch
            // to a comma locale.
            switched = std::string(name) != "C.UTF-8";
            break;
        }
    EXPECT_EQ(toDouble("2.5"), 2.5);
    // A reader that followed a comma locale would return 1.5 here.
    EXPECT_EQ(parseNumber("1,5"), 1);
    EXPECT_FALSE(isNumeric("1,5"));
    EXPECT_EQ(formatNumber(2.5), "2.5");
    // The locale belongs to the whole process, so it is restored before the skip, which returns
    // from the test. The checks above run in either case; the skip only reports that they proved
    // little.
    std::setlocale(LC_ALL, saved.c_str());
    if (!switched) GTEST_SKIP() << "no comma-decimal locale installed";
}

struct RoundCase {
    const char* name;
    double value;
    long long expected;
};

class RoundTable : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTable, HalfToEven) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(roundToInt16(c.value), c.expected);
    EXPECT_EQ(roundToInt32(c.value), c.expected);
    // Bytes have no negative values. The case -0.5 still takes part, because its expected result
    // is 0.
    if (c.expected >= 0) {
        EXPECT_EQ(roundToByte(c.value), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, RoundTable,
                         ::testing::Values(RoundCase{"half_down_to_0", 0.5, 0},
                                           RoundCase{"one_and_half_up", 1.5, 2},
                                           RoundCase{"two_and_half_down", 2.5, 2},
                                           RoundCase{"three_and_half_up", 3.5, 4},
                                           RoundCase{"minus_half", -0.5, 0},
                                           RoundCase{"minus_one_and_half", -1.5, -2},
                                           RoundCase{"below_half", 2.4999, 2}));

TEST(Round, RangesAreChecked) {
    // Rounding comes before the range check. 32767.4 becomes 32767 and fits, and -32768.5 is a tie
    // that goes to the even -32768. By contrast, 32767.5 goes to 32768 and -32768.6 to -32769,
    // both out of range.
    EXPECT_EQ(roundToInt16(32767.4), 32767);
    EXPECT_EQ(roundToInt16(-32768.5), -32768);
    EXPECT_THROW(roundToInt16(32767.5), OverflowError);
    EXPECT_THROW(roundToInt16(-32768.6), OverflowError);
    EXPECT_THROW(roundToInt32(2147483647.5), OverflowError);
    EXPECT_EQ(roundToByte(255.4), 255);
    EXPECT_THROW(roundToByte(255.5), OverflowError);
    EXPECT_THROW(roundToByte(-0.6), OverflowError);
    // NaN compares false with every bound, so a range check must be written to reject it
    // explicitly or by negation.
    EXPECT_THROW(roundToInt32(std::nan("")), OverflowError);
    EXPECT_EQ(toByte("2.5"), 2);
    EXPECT_THROW(toByte("256"), OverflowError);
    EXPECT_EQ(toInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(toInt32("2147483648"), OverflowError);
}

TEST(Round, DigitsDecideOnTheExactValue) {
    // Thirteen decimals cut 1.2345678901234568 before 568, which is above half, so the last kept
    // digit rises from 4 to 5.
    EXPECT_EQ(formatNumber(roundDigits(1.2345678901234568, 13)), "1.2345678901235");
    EXPECT_EQ(roundDigits(2.5, 0), 2);
    EXPECT_EQ(roundDigits(0.125, 2), 0.12);  // 0.125 is exact: a tie, to even
    EXPECT_EQ(roundDigits(0.375, 2), 0.38);
    EXPECT_EQ(roundDigits(1.005, 2), 1.0);  // 1.005 lies below the tie in binary
    EXPECT_EQ(roundDigits(-0.375, 2), -0.38);
}

}  // namespace
}  // namespace quillow
