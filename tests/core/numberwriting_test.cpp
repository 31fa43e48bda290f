// SPDX-License-Identifier: MIT
// The edges of the fast number writer: the decades it covers, the decade changes inside it,
// ties on the exact binary value and the layouts of its digits. Expected texts are the
// exact binary values rounded half to even by hand.
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace quillow {
namespace {

template <class T>
struct WriteCase {
    const char* name;
    T value;
    const char* text;
};

// Writes into a guarded buffer: nothing may land past kMaxNumberLength.
template <class T>
std::string writeGuarded(T value) {
    char buffer[kMaxNumberLength + 64];
    std::memset(buffer, '#', sizeof buffer);
    const char* end = writeNumber(buffer, value);
    for (std::size_t i = kMaxNumberLength; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '#') << "written past the limit at " << i;
    return std::string(static_cast<const char*>(buffer), end);
}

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
    for (const auto& c : kDoubleCases) EXPECT_EQ(writeGuarded(c.value), c.text) << c.name;
}

TEST(NumberWriting, SingleEdgesOfTheFastPath) {
    for (const auto& c : kFloatCases) EXPECT_EQ(writeGuarded(c.value), c.text) << c.name;
}

TEST(NumberWriting, EveryDecadeBoundaryKeepsItsDigitCount) {
    // Around each power of ten the decade changes: the double at or just above it has one
    // digit and the one below rounds up to it, on both the fast and the general path.
    for (int j = -30; j <= 30; ++j) {
        std::string power = j >= 0 ? "1" : "0.";
        power.append(static_cast<std::size_t>(j >= 0 ? j : -j - 1), '0');
        if (j < 0) power += '1';
        const double value = std::stod("1e" + std::to_string(j));
        EXPECT_EQ(writeGuarded(value), power) << j;
        EXPECT_EQ(writeGuarded(std::nextafter(value, 0.0)), power) << j;
        EXPECT_EQ(writeGuarded(-value), std::string("-").append(power)) << j;
    }
}

TEST(NumberWriting, ExtremesStayWithinTheLimit) {
    writeGuarded(std::numeric_limits<double>::max());
    writeGuarded(-std::numeric_limits<double>::denorm_min());
    writeGuarded(-std::numeric_limits<float>::denorm_min());
    writeGuarded(std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace quillow
