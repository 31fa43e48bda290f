// SPDX-License-Identifier: MIT
#include "core/numbers.h"

#include "core/failure.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace quillow {
namespace {

// Covers the whole path of a number through text: reading it, rounding it to integers or decimal
// digits, and writing it back in positional form. Tables drive the parameterized tests, and each
// table sits next to the test that consumes it. Writing is checked in three ways: against fixed
// texts, against the standard library's correctly rounded digits through reference, and by reading
// a written text and writing it again. Random inputs come from generators with fixed seeds.
struct ParseCase {
    const char* name;
    const char* text;
    double parsed;  // parseNumber
    bool numeric;   // isNumeric / toDouble succeeds
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

// Both readers must give the same value when the whole text is a number. Otherwise parseNumber
// keeps the numeric prefix, 1 for "1e" and 0 for "abc", and only the strict conversion throws.
TEST_P(ParseTable, ParseNumberAndStrictConversionAgree) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(parseNumber(c.text), c.parsed);
    EXPECT_EQ(isNumeric(c.text), c.numeric);
    if (c.numeric)
        EXPECT_EQ(toDouble(c.text), c.parsed);
    else
        EXPECT_THROW(toDouble(c.text), ConversionError);
}

// The entries mark the borders of the accepted syntax. A point may lead or trail and blanks may
// surround the number, but text behind it, a bare sign, hexadecimal, "inf", "nan" and digits
// outside ASCII are not numeric. Underflow is: 1e-400 reads as 0 without an error.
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
        // Test names in GoogleTest may hold only letters, digits and underscores, so "leading
        // point" is registered as leading_point.
        std::string name = info.param.name;
        // The cast to unsigned char matters because isalnum is undefined for negative char values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Parse, NulInsideTextIsNotANumber) {
    // Two adjacent literals keep the 1 out of the octal escape, and the length 3 carries the text
    // past its NUL. A reader that treats the NUL as the end would wrongly find a complete "5".
    const std::string text(
        "5\0"
        "1",
        3);
    EXPECT_EQ(parseNumber(text), 5);
    EXPECT_FALSE(isNumeric(text));
}

TEST(Parse, BeyondDoubleRangeIsOverflowEverywhere) {
    // Even parseNumber, which otherwise falls back to a prefix, throws here. isNumeric reports
    // false instead of letting the exception out.
    for (const char* text : {"1e400", "-1e400", "1e99999999999999999999"}) {
        EXPECT_THROW(parseNumber(text), OverflowError) << text;
        EXPECT_THROW(toDouble(text), OverflowError) << text;
        EXPECT_FALSE(isNumeric(text)) << text;
    }
    // The same million digits give opposite results by position: an overflow before the point, and
    // after "0." a value that rounds to exactly 1.0.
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
    // The value of an overflowing case is not looked at, so its 0 in the table carries no meaning.
    if (c.overflows) {
        EXPECT_THROW(parseNumber(c.text), OverflowError);
        EXPECT_THROW(toDouble(c.text), OverflowError);
        EXPECT_FALSE(isNumeric(c.text));
    } else {
        EXPECT_EQ(parseNumber(c.text), c.value);
        EXPECT_EQ(toDouble(c.text), c.value);
    }
}

// The exponents lie around 19 and 20 digits, where a 64-bit counter would run over. The last entry
// has a long exponent of mostly zeros whose value is 1, so 5 becomes 50 and not an overflow.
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
    try {
        toDouble("abc");
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "\"abc\" is not a number.");
    }
    try {
        toInt32("3000000000");
        FAIL();
    } catch (const OverflowError& e) {
        EXPECT_STREQ(
            e.what(),
            "\"3000000000\" does not fit in a 32-bit integer (-2147483648 to 2147483647).");
    }
}

TEST(Parse, IgnoresTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // setlocale may reuse the storage behind its result, so the name is kept as a copy.
    const std::string saved = old ? old : "C";
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            // The loop stops at the first locale that is installed. Only the German and French
            // ones write a decimal comma; C.UTF-8 is a fallback that proves nothing about commas.
            switched = std::string(name) != "C.UTF-8";
            break;
        }
    EXPECT_EQ(toDouble("2.5"), 2.5);
    // In a comma locale the C library's own conversions would take "1,5" as 1.5; here reading must
    // stop at the comma.
    EXPECT_EQ(parseNumber("1,5"), 1);
    EXPECT_FALSE(isNumeric("1,5"));
    EXPECT_EQ(formatNumber(2.5), "2.5");
    // Restoring must come before GTEST_SKIP, which leaves the function, or later tests in this
    // process would run under the changed locale.
    std::setlocale(LC_ALL, saved.c_str());
    if (!switched) GTEST_SKIP() << "no comma-decimal locale installed";
}

struct RoundCase {
    const char* name;
    double value;
    long long expected;
};

class RoundTable : public ::testing::TestWithParam<RoundCase> {};

// Ties go to the even neighbour: 0.5 to 0, 1.5 and 2.5 both to 2, 3.5 to 4. The same value has to
// come out for each integer width that can hold it.
TEST_P(RoundTable, HalfToEven) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(roundToInt16(c.value), c.expected);
    EXPECT_EQ(roundToInt32(c.value), c.expected);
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
    // The range applies to the rounded result, not to the input. So 255.4 fits a byte as 255,
    // while 255.5 is a tie that goes to 256 and overflows; likewise -0.6 becomes -1 and is
    // refused.
    EXPECT_EQ(roundToInt16(32767.4), 32767);
    EXPECT_EQ(roundToInt16(-32768.5), -32768);
    EXPECT_THROW(roundToInt16(32767.5), OverflowError);
    EXPECT_THROW(roundToInt16(-32768.6), OverflowError);
    EXPECT_THROW(roundToInt32(2147483647.5), OverflowError);
    EXPECT_EQ(roundToByte(255.4), 255);
    EXPECT_THROW(roundToByte(255.5), OverflowError);
    EXPECT_THROW(roundToByte(-0.6), OverflowError);
    EXPECT_THROW(roundToInt32(std::nan("")), OverflowError);
    // Text conversions round in the same way: "2.5" is a tie and gives 2.
    EXPECT_EQ(toByte("2.5"), 2);
    EXPECT_THROW(toByte("256"), OverflowError);
    EXPECT_EQ(toInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_THROW(toInt32("2147483648"), OverflowError);
}

TEST(Round, DigitsDecideOnTheExactValue) {
    // The digits after the thirteenth decimal are 568, so the value rounds up to end in 5.
    EXPECT_EQ(formatNumber(roundDigits(1.2345678901234568, 13)), "1.2345678901235");
    EXPECT_EQ(roundDigits(2.5, 0), 2);
    EXPECT_EQ(roundDigits(0.125, 2), 0.12);  // 0.125 is exact: a tie, to even
    // 0.375 is exact in binary and thus a true tie: 0.37 ends in an odd digit, so 0.38 is chosen,
    // and the negative value mirrors it.
    EXPECT_EQ(roundDigits(0.375, 2), 0.38);
    EXPECT_EQ(roundDigits(1.005, 2), 1.0);  // 1.005 lies below the tie in binary
    EXPECT_EQ(roundDigits(-0.375, 2), -0.38);
}

struct FormatCase {
    const char* name;
    double value;
    const char* text;
};

class FormatDoubleTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDoubleTable, Writes) { EXPECT_EQ(formatNumber(GetParam().value), GetParam().text); }

// Doubles are written with at most 15 significant digits and without trailing zeros. 0.1 + 0.2 is
// 0.30000000000000004 as a double, and 15 digits reduce it to "0.3". Negative zero loses its sign,
// and 1.5e16 is spelled out instead of using an exponent.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatDoubleTable,
    ::testing::Values(FormatCase{"half", 0.5, "0.5"}, FormatCase{"sum", 0.1 + 0.2, "0.3"},
                      FormatCase{"zero", 0.0, "0"}, FormatCase{"minus_zero", -0.0, "0"},
                      FormatCase{"integer", 250.0, "250"}, FormatCase{"negative", -40.75, "-40.75"},
                      FormatCase{"fifteen_digits", 1.0 / 3.0, "0.333333333333333"},
                      FormatCase{"rounds_up_a_decade", 9.9999999999999999, "10"},
                      FormatCase{"large", 1.5e16, "15000000000000000"},
                      FormatCase{"small", 2.5e-7, "0.00000025"},
                      FormatCase{"two_thirds", -2.0 / 3.0, "-0.666666666666667"},
                      FormatCase{"pit_corner", 625.0, "625"}),
    [](const auto& info) { return std::string(info.param.name); });

// Singles get 7 significant digits, so the overload matters: 0.1f widened to a double and written
// with 15 digits would read 0.100000001490116.
TEST(Format, SingleIntegerAndByte) {
    EXPECT_EQ(formatNumber(123.456789f), "123.4568");
    EXPECT_EQ(formatNumber(499.99999f), "500");
    EXPECT_EQ(formatNumber(0.1f), "0.1");
    EXPECT_EQ(formatNumber(std::int16_t{-600}), "-600");
    EXPECT_EQ(formatNumber(std::int16_t{1}), "1");
    EXPECT_EQ(formatNumber(std::uint8_t{255}), "255");
}

// The largest double has 309 integer digits, 15 written and 294 zeros. The smallest subnormal,
// about 4.94e-324, needs 323 zeros behind the point before its first digit.
TEST(Format, ExtremesArePositional) {
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::max()),
              "179769313486231" + std::string(294, '0'));
    EXPECT_EQ(formatNumber(-std::numeric_limits<double>::denorm_min()),
              "-0." + std::string(323, '0') + "494065645841247");
}

struct LargestCase {
    const char* name;
    double value;
    const char* digits;  // followed by 294 zeros
};

class LargestDoubleTable : public ::testing::TestWithParam<LargestCase> {};

// Rounded to 15 digits, the largest doubles would exceed the largest double and could not be
// read back; they are written as the largest 15-digit number that reads back.
TEST_P(LargestDoubleTable, IsWrittenSoThatItReadsBack) {
    const LargestCase& c = GetParam();
    const std::string text = formatNumber(c.value);
    EXPECT_EQ(text, c.digits + std::string(294, '0'));
    ASSERT_TRUE(isNumeric(text));
    EXPECT_EQ(formatNumber(toDouble(text)), text);
}

constexpr double kMax = std::numeric_limits<double>::max();

// Fifteen digits of the largest double, 1.7976931348623157e308, would round to
// 1.79769313486232e308, which is out of range, so the last digit stays 1. Three steps below it the
// value still lies above the halfway point 1.797693134862315e308 and needs the same treatment.
// Four steps below it falls under that point and rounds down in the ordinary way.
INSTANTIATE_TEST_SUITE_P(
    Values, LargestDoubleTable,
    ::testing::Values(
        LargestCase{"largest", kMax, "179769313486231"},
        LargestCase{"minus_largest", -kMax, "-179769313486231"},
        LargestCase{"three_below_largest", 0x1.ffffffffffffcp+1023, "179769313486231"},
        LargestCase{"four_below_largest_rounds_down", 0x1.ffffffffffffbp+1023, "179769313486231"},
        LargestCase{"largest_writable", 1.79769313486231e308, "179769313486231"},
        LargestCase{"just_below_it", 1.7976931348623e308, "179769313486230"}),
    [](const auto& info) { return std::string(info.param.name); });

// Infinity and NaN have no positional digits, so writing them throws instead of producing a text
// that could not be read back.
TEST(Format, NonFiniteIsOverflow) {
    EXPECT_THROW(formatNumber(std::numeric_limits<double>::infinity()), OverflowError);
    EXPECT_THROW(formatNumber(std::nan("")), OverflowError);
    EXPECT_THROW(formatNumber(std::numeric_limits<float>::infinity()), OverflowError);
}

// The library's correctly rounded scientific form, turned positional by hand.
std::string reference(double value, int significant) {
    // Returning early also drops the sign of negative zero, which to_chars would write as "-0".
    if (value == 0) return "0";
    char buffer[64];
    // Scientific form puts one digit before the point, so the precision is one less than the
    // significant digits. A float passed as value widens to double exactly, and rounding to 7
    // digits still starts from its true value.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific, significant - 1)
                         .ptr;
    std::string text(buffer, end);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const auto e = text.find('e');
    // The part behind the e keeps its sign, as in "+16" or "-07", and stoi accepts both.
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exponent < 0) {
        // The first significant digit stands at decimal place -exponent: 2.5e-7 gives six zeros
        // and then 25, hence 0.00000025.
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // An exponent of 16 means 17 integer digits, so 1.5e16 has "15" padded with 15 zeros. For
        // 40.75 the exponent 1 gives two integer digits, and "4075" is split behind them.
        const auto whole = static_cast<std::size_t>(exponent + 1);
        if (digits.size() <= whole)
            out = digits + std::string(whole - digits.size(), '0');
        else
            out = digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return (negative ? "-" : "") + out;
}

TEST(Format, MatchesCorrectRoundingAcrossMagnitudes) {
    std::mt19937_64 engine(12345);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-320, 307);
    for (int i = 0; i < 200'000; ++i) {
        // Signs alternate. Two of three values keep the remainder modulo 20, exponents from -19 to
        // 19, and every third one spans nearly the whole double range. The remainder keeps the
        // sign of the exponent, so small magnitudes are covered too.
        const double v = (i % 2 ? -1 : 1) * mantissa(engine) *
                         std::pow(10.0, exponent(engine) % (i % 3 ? 20 : 320));
        ASSERT_EQ(formatNumber(v), reference(v, 15)) << std::hexfloat << v;
        const float f = static_cast<float>(v);
        // Magnitudes beyond the float range can turn into infinity, for which formatNumber throws.
        if (std::isfinite(f)) {
            ASSERT_EQ(formatNumber(f), reference(f, 7)) << std::hexfloat << f;
        }
    }
    // Values a run produces: 24-bit fractions of a field.
    for (std::uint32_t m = 0; m < (1u << 24); m += 997) {
        // Scaling by a power of two is exact, so r is a true 24-bit fraction in [0, 1). It is
        // mapped to [-250, 250) and [0.5, 2.5), and the step of 997 samples about 16,800 of the
        // 16.7 million fractions.
        const double r = m * 0x1p-24;
        const double x = r * 500 - 250;
        ASSERT_EQ(formatNumber(x), reference(x, 15)) << x;
        ASSERT_EQ(formatNumber(r * 2 + 0.5), reference(r * 2 + 0.5, 15));
    }
}

TEST(Format, FormattedValueReadsBackToItself) {
    std::mt19937_64 engine(7);
    for (int i = 0; i < 50'000; ++i) {
        double v;
        const std::uint64_t bits = engine();
        // Copying random bits into the double reaches all exponents about equally often,
        // subnormals included. NaN and infinity turn up as well and are skipped.
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        const std::string once = formatNumber(v);
        EXPECT_EQ(once.find('e'), std::string::npos);
        // It is the text that must survive, not the double: 15 digits do not identify every
        // double, but reading them and writing again must give the same digits.
        ASSERT_EQ(formatNumber(toDouble(once)), once);
    }
}

}  // namespace
}  // namespace quillow
