// SPDX-License-Identifier: MIT
#include "core/numbers.h"

#include "core/failure.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace quillow {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The longest number at the start of `text`, as the grammar of the header says.
struct Scan {
    bool found = false;
    bool negative = false;
    std::size_t numberBegin = 0;  // first digit or point, sign and blanks excluded
    std::size_t numberEnd = 0;    // one past the mantissa and any complete exponent
    long long magnitude = 0;      // decimal exponent of the leading non-zero digit, saturated
    bool allZero = true;
};

Scan scanNumber(std::string_view t) {
    Scan s;
    std::size_t i = 0;
    while (i < t.size() && isBlank(t[i])) ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        s.negative = t[i] == '-';
        ++i;
        while (i < t.size() && isBlank(t[i])) ++i;
    }
    s.numberBegin = i;
    constexpr long long kSaturate = 1LL << 60;
    long long intDigits = 0;  // significant digits before the point
    long long leadingFractionZeros = 0;
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) {
        if (t[i] != '0' || !s.allZero) {
            s.allZero = false;
            if (intDigits < kSaturate) ++intDigits;
        }
        ++i;
        ++digits;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            if (s.allZero) {
                if (t[i] == '0') {
                    if (leadingFractionZeros < kSaturate) ++leadingFractionZeros;
                } else {
                    s.allZero = false;
                }
            }
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return s;
    s.found = true;
    s.numberEnd = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) {
            expNegative = t[j] == '-';
            ++j;
        }
        if (j < t.size() && isDigit(t[j])) {
            long long exponent = 0;
            while (j < t.size() && isDigit(t[j])) {
                // Saturate before multiplying: a 19-digit exponent would overflow, and the
                // wrapped sign read 1e9999999999999999999 as 0.
                exponent = exponent < kSaturate / 10 ? exponent * 10 + (t[j] - '0') : kSaturate;
                ++j;
            }
            s.numberEnd = j;
            s.magnitude = expNegative ? -exponent : exponent;
        }
    }
    s.magnitude += intDigits > 0 ? intDigits - 1 : -leadingFractionZeros - 1;
    return s;
}

[[noreturn]] void throwNotANumber(std::string_view text) {
    throw ConversionError(quoteForMessage(text) + " is not a number.");
}

[[noreturn]] void throwTooLarge(std::string_view text) {
    throw OverflowError(quoteForMessage(text) + " is too large a number.");
}

double valueOf(std::string_view text, const Scan& s) {
    if (s.allZero) return s.negative ? -0.0 : 0.0;
    const char* first = text.data() + s.numberBegin;
    const char* last = text.data() + s.numberEnd;
    double value = 0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        if (s.magnitude > 0) throwTooLarge(text);
        value = 0;  // below the smallest double: it reads as zero
    } else if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
        throwNotANumber(text);
    }
    return s.negative ? -value : value;
}

std::optional<Scan> scanWhole(std::string_view text) {
    Scan s = scanNumber(text);
    if (!s.found) return std::nullopt;
    std::size_t i = s.numberEnd;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i != text.size()) return std::nullopt;
    return s;
}

// `showValue` gives the value's text for the message; it runs only on a failure, since
// rounding sits in loops over every cell of a height map.
template <class Int, class ShowValue>
Int roundInto(double value, const char* typeName, ShowValue showValue) {
    const double rounded = std::nearbyint(value);  // the default mode rounds half to even
    if (!(rounded >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<Int>::max()))) {
        throw OverflowError(std::string(showValue()) + " does not fit in " + typeName + " (" +
                            std::to_string(std::numeric_limits<Int>::min()) + " to " +
                            std::to_string(std::numeric_limits<Int>::max()) + ").");
    }
    return static_cast<Int>(rounded);
}

constexpr const char* kInt16Name = "a 16-bit integer";
constexpr const char* kInt32Name = "a 32-bit integer";
constexpr const char* kByteName = "a byte";

}  // namespace

double parseNumber(std::string_view text) {
    const Scan s = scanNumber(text);
    if (!s.found) return 0;
    return valueOf(text, s);
}

bool isNumeric(std::string_view text) {
    const auto s = scanWhole(text);
    if (!s) return false;
    try {
        valueOf(text, *s);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

double toDouble(std::string_view text) {
    const auto s = scanWhole(text);
    if (!s) throwNotANumber(text);
    return valueOf(text, *s);
}

std::int32_t toInt32(std::string_view text) {
    return roundInto<std::int32_t>(toDouble(text), kInt32Name,
                                   [&] { return quoteForMessage(text); });
}

std::uint8_t toByte(std::string_view text) {
    return roundInto<std::uint8_t>(toDouble(text), kByteName,
                                   [&] { return quoteForMessage(text); });
}

std::int16_t roundToInt16(double value) {
    return roundInto<std::int16_t>(value, kInt16Name, [&] { return describeNumber(value); });
}

std::int32_t roundToInt32(double value) {
    return roundInto<std::int32_t>(value, kInt32Name, [&] { return describeNumber(value); });
}

std::uint8_t roundToByte(double value) {
    return roundInto<std::uint8_t>(value, kByteName, [&] { return describeNumber(value); });
}

double roundDigits(double value, int decimals) {
    if (!std::isfinite(value))
        throw OverflowError(describeNumber(value) + " is too large a number.");
    if (decimals < 0 || decimals > 22) return value;
    // Every power up to 10^22 is exact as a double; a table of them spares converting a
    // 128-bit integer on every call.
    static constexpr auto kScales = [] {
        std::array<double, 23> p{};
        p[0] = 1;
        for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
        return p;
    }();
    const double scale = kScales[static_cast<std::size_t>(decimals)];
    const double scaled = value * scale;
    if (!std::isfinite(scaled)) return value;
    if (std::fabs(scaled) >= 0x1p52) return value;  // no digits beyond `decimals` to drop
    // scaled + error is the exact product; decide the rounding on it.
    const double error = std::fma(value, scale, -scaled);
    const double floor = std::floor(scaled);
    const double above = (scaled - floor - 0.5) + error;
    double rounded = floor;
    if (above > 0 || (above == 0 && std::fmod(floor, 2.0) != 0)) rounded = floor + 1;
    return rounded / scale;
}

}  // namespace quillow
