// SPDX-License-Identifier: MIT
// Number writing: its formats, and the edges of the fast writer: the decades it covers, the decade
// changes inside it, ties on the exact binary value and the layouts of its digits. Expected texts
// are the exact binary values rounded half to even by hand.
#include "core/numbers.h"

#include "core/failure.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace quillow {
namespace {

// Drives the number writer at its edges for doubles and singles, then compares formatNumber with
// an independent reference over random values. The edge tables go through writeGuarded, which
// calls writeNumber on a buffer with a marked tail and returns the text, so those cases check the
// digits and the length limit at once. Later tests work on the strings of formatNumber and on
// reading them back. Doubles carry 15 significant digits and singles 7.
template <class T>
struct WriteCase {
    const char* name;
    T value;
    const char* text;
};

// Writes into a guarded buffer: nothing may land past kMaxNumberLength.
template <class T>
std::string writeGuarded(T value) {
    // The 64 characters behind the limit are the guard zone, so an overrun of up to that length
    // lands in memory that can be inspected.
    char buffer[kMaxNumberLength + 64];
    // '#' never occurs in a written number, so any other character in the guard zone shows an
    // overrun.
    std::memset(buffer, '#', sizeof buffer);
    const char* end = writeNumber(buffer, value);
    // EXPECT is needed here: a fatal ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    for (std::size_t i = kMaxNumberLength; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '#') << "written past the limit at " << i;
    // The text is taken from the returned end, so no terminating NUL is relied on. The cast gives
    // both iterators the same type, which the range constructor requires.
    return std::string(static_cast<const char*>(buffer), end);
}

// The ties have an exact binary value halfway between two 15-digit numbers. 12345678901234.25 goes
// to .2 and 12345678901234.75 to .8, the even digit each time, while the next double above the
// first, near .252, must go to .3. Where rounding carries through all the nines, as in
// 99.99999999999999, the text gains an integer digit and loses its fraction.
constexpr WriteCase<double> kDoubleCases[] = {
    {"below 10^15, the last fast decade", 999999999999999.0, "999999999999999"},
    {"rounds up to 10^15", 999999999999999.9, "1000000000000000"},
    {"10^15 on the general path", 1000000000000000.0, "1000000000000000"},
    {"fraction at 15 integer digits rounds away", 123456789012345.6, "123456789012346"},
    {"smallest fast decade", 1.23456789012345e-13, "0.000000000000123456789012345"},
    {"below the fast decades", 1.23456789012345e-14, "0.0000000000000123456789012345"},
    {"the double below 0.1", 0.09999999999999999, "0.1"},
    {"the double below 100", 99.99999999999999, "100"},
    {"first double of a decade", 1e-05, "0.00001"},
    {"last double below a decade", 9.999999999999999e-06, "0.00001"},
    {"tie rounds down to even", 12345678901234.25, "12345678901234.2"},
    {"tie rounds up to even", 12345678901234.75, "12345678901234.8"},
    {"tie below one down to even", 2.384185791015625e-07, "0.000000238418579101562"},
    {"tie below one up to even", 7.152557373046875e-07, "0.000000715255737304688"},
    {"just above a tie", 12345678901234.252, "12345678901234.3"},
    {"integer ending in zeros", 1234500000.0, "1234500000"},
    {"fifteen integer digits", 100000000000000.0, "100000000000000"},
    {"fraction after seven digits", 1234567.125, "1234567.125"},
    {"fraction after twelve digits", 123456789012.345, "123456789012.345"},
    {"negative fraction", -0.000123456789012345, "-0.000123456789012345"},
    {"field coordinate", -123.456789012345, "-123.456789012345"},
    {"scale", 1.5, "1.5"},
};

// With 7 digits, 16777216 keeps 1677721, rounds up on the 6 and is padded with a zero to 16777220.
// 0.00048828125 is exactly 2^-11, and its digits 4882812|5 are a tie that stays at the even 2.
constexpr WriteCase<float> kFloatCases[] = {
    {"below 10^7, the last fast decade", 9999999.0f, "9999999"},
    {"10^7 on the general path", 10000000.0f, "10000000"},
    {"2^24 rounds", 16777216.0f, "16777220"},
    {"smallest fast decade", 1.234566963261198e-21f, "0.000000000000000000001234567"},
    {"below the fast decades", 1.234566938017649e-22f, "0.0000000000000000000001234567"},
    {"tie down to even", 0.00048828125f, "0.0004882812"},
    {"tie up to even", 0.000732421875f, "0.0007324219"},
    {"field coordinate", 123.456787109375f, "123.4568"},
    {"negative field coordinate", -123.456787109375f, "-123.4568"},
    {"integer", 250.0f, "250"},
    {"seven integer digits", 1234567.0f, "1234567"},
    {"fraction after six digits", 123456.7f, "123456.7"},
};

TEST(NumberWriting, DoubleEdgesOfTheFastPath) {
    // The label is printed only on failure, so it may hold blanks and signs that a generated test
    // name could not.
    for (const auto& c : kDoubleCases) EXPECT_EQ(writeGuarded(c.value), c.text) << c.name;
}

TEST(NumberWriting, SingleEdgesOfTheFastPath) {
    for (const auto& c : kFloatCases) EXPECT_EQ(writeGuarded(c.value), c.text) << c.name;
}

TEST(NumberWriting, EveryDecadeBoundaryKeepsItsDigitCount) {
    // Around each power of ten the decade changes: the double at or just above it has one
    // digit and the one below rounds up to it, on both the fast and the general path.
    for (int j = -30; j <= 30; ++j) {
        // Builds the expected text by hand: j = 2 gives "1" and two zeros, "100"; j = -3 gives
        // "0.", two zeros and a final 1, "0.001".
        std::string power = j >= 0 ? "1" : "0.";
        power.append(static_cast<std::size_t>(j >= 0 ? j : -j - 1), '0');
        if (j < 0) power += '1';
        // Reading the power from text gives the double nearest to it, whereas repeated
        // multiplication could drift by a step.
        const double value = std::stod("1e" + std::to_string(j));
        EXPECT_EQ(writeGuarded(value), power) << j;
        // One step towards zero changes the value by at most about 2.2 parts in 10^16, less than
        // half a unit in the 15th digit, so the nines must carry into the same power of ten.
        EXPECT_EQ(writeGuarded(std::nextafter(value, 0.0)), power) << j;
        EXPECT_EQ(writeGuarded(-value), std::string("-").append(power)) << j;
    }
}

// The results are dropped on purpose; only the guard zone is checked. The negative smallest
// subnormal double gives the longest text here: sign, "0.", 323 zeros and 15 digits make 341
// characters.
TEST(NumberWriting, ExtremesStayWithinTheLimit) {
    writeGuarded(std::numeric_limits<double>::max());
    writeGuarded(-std::numeric_limits<double>::denorm_min());
    writeGuarded(-std::numeric_limits<float>::denorm_min());
    writeGuarded(std::numeric_limits<float>::max());
}

struct FormatCase {
    const char* name;
    double value;
    const char* text;
};

class FormatDoubleTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDoubleTable, Writes) { EXPECT_EQ(formatNumber(GetParam().value), GetParam().text); }

// Trailing zeros and a bare point are never part of these texts: 250 stays "250". One third and
// two thirds show the 15th digit being rounded, to 3 and to 7.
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

TEST(Format, SingleIntegerAndByte) {
    // Seven significant digits leave four decimals here, 123.4568. Integers and bytes are written
    // in full.
    EXPECT_EQ(formatNumber(123.456789f), "123.4568");
    EXPECT_EQ(formatNumber(499.99999f), "500");
    EXPECT_EQ(formatNumber(0.1f), "0.1");
    EXPECT_EQ(formatNumber(std::int16_t{-600}), "-600");
    EXPECT_EQ(formatNumber(std::int16_t{1}), "1");
    EXPECT_EQ(formatNumber(std::uint8_t{255}), "255");
}

// No exponent form appears even at the ends of the range; zeros fill the places between the 15
// digits and the decimal point.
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

// The halfway point between the digits ending in 231 and 232 is 1.797693134862315e308. The three
// largest steps lie above it and would round to a number no double can hold, so they are kept at
// 231. From four steps below the maximum plain rounding gives 231 on its own.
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

// Both widths must refuse values that have no decimal digits.
TEST(Format, NonFiniteIsOverflow) {
    EXPECT_THROW(formatNumber(std::numeric_limits<double>::infinity()), OverflowError);
    EXPECT_THROW(formatNumber(std::nan("")), OverflowError);
    EXPECT_THROW(formatNumber(std::numeric_limits<float>::infinity()), OverflowError);
}

// The library's correctly rounded scientific form, turned positional by hand.
std::string reference(double value, int significant) {
    // Also covers -0.0, which compares equal to 0 and is expected without a sign.
    if (value == 0) return "0";
    char buffer[64];
    // One digit stands before the point, so 15 significant digits ask for a precision of 14.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific, significant - 1)
                         .ptr;
    std::string text(buffer, end);
    const bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    const auto e = text.find('e');
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (exponent < 0) {
        // An exponent of -1 puts the first digit directly behind the point; each lower exponent
        // adds one zero.
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent + 1);
        // With too few digits for the integer part, zeros fill it and no point is written;
        // otherwise the point goes behind the first whole digits.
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
        // The remainder keeps the sign of the drawn exponent. Two of three values stay within 19
        // powers of ten, where the edge tables place most of the fast decades, and every third
        // ranges over nearly all magnitudes.
        const double v = (i % 2 ? -1 : 1) * mantissa(engine) *
                         std::pow(10.0, exponent(engine) % (i % 3 ? 20 : 320));
        ASSERT_EQ(formatNumber(v), reference(v, 15)) << std::hexfloat << v;
        const float f = static_cast<float>(v);
        // Infinity is left out because formatNumber throws for it.
        if (std::isfinite(f)) {
            ASSERT_EQ(formatNumber(f), reference(f, 7)) << std::hexfloat << f;
        }
    }
    // Values a run produces: 24-bit fractions of a field.
    for (std::uint32_t m = 0; m < (1u << 24); m += 997) {
        // The product is exact, so x runs over evenly spaced values from -250 to just below 250,
        // many of them with long binary fractions.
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
        // Random bit patterns cover the exponent range evenly, which a uniform distribution over
        // values would not.
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        const std::string once = formatNumber(v);
        EXPECT_EQ(once.find('e'), std::string::npos);
        // Compares texts and not doubles, since 15 digits can merge neighbouring doubles into one
        // text.
        ASSERT_EQ(formatNumber(toDouble(once)), once);
    }
}

}  // namespace
}  // namespace quillow
