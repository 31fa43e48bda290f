// SPDX-License-Identifier: MIT
// The number readers on arbitrary bytes agree with each other and fail only as promised;
// every finite double and float is written in plain notation and reads back to itself.
#include "core/numbers.h"

#include "core/failure.h"
#include "fuzz/fuzzcheck.h"
#include "tests/support/recordreader.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quillow {
namespace {

using fuzz::check;
using fuzz::namesText;
using testing::isPlainDecimal;

enum class Kind { Value, Conversion, Overflow };

template <class T>
struct Outcome {
    Kind kind = Kind::Value;
    T value{};
    std::string message;
};

// Runs `read`; a ConversionError or OverflowError is an outcome, anything else escapes and
// crashes the run.
template <class Read>
auto attempt(Read read) -> Outcome<decltype(read())> {
    Outcome<decltype(read())> out;
    try {
        out.value = read();
    } catch (const ConversionError& e) {
        out.kind = Kind::Conversion;
        out.message = e.what();
    } catch (const OverflowError& e) {
        out.kind = Kind::Overflow;
        out.message = e.what();
    }
    return out;
}

bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A strict integer reading agrees with `toDouble` and the rounding half to even.
template <class Int>
void checkInteger(std::string_view text, const Outcome<double>& strict, const Outcome<Int>& got,
                  const char* what) {
    if (strict.kind != Kind::Value) {
        check(got.kind == strict.kind, what, text);
        return;
    }
    const double rounded = std::nearbyint(strict.value);
    const bool fits =
        rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max();
    if (fits) {
        check(got.kind == Kind::Value && static_cast<double>(got.value) == rounded, what, text);
    } else {
        check(got.kind == Kind::Overflow, what, text);
        check(namesText(got.message, text), "an integer overflow names the text", text);
    }
}

void checkReaders(std::string_view text) {
    const auto parsed = attempt([&] { return parseNumber(text); });
    check(parsed.kind != Kind::Conversion, "parseNumber fails only on overflow", text);
    if (parsed.kind == Kind::Value)
        check(std::isfinite(parsed.value), "parseNumber gives a finite value", text);
    else
        check(namesText(parsed.message, text), "parseNumber's overflow names the text", text);

    const auto strict = attempt([&] { return toDouble(text); });
    check(isNumeric(text) == (strict.kind == Kind::Value), "isNumeric iff toDouble succeeds", text);
    if (strict.kind == Kind::Value) {
        check(std::isfinite(strict.value), "toDouble gives a finite value", text);
        check(parsed.kind == Kind::Value && sameDouble(parsed.value, strict.value),
              "a whole number reads the same with parseNumber and toDouble", text);
    } else {
        check(namesText(strict.message, text), "toDouble's failure names the text", text);
        if (strict.kind == Kind::Overflow)
            check(parsed.kind == Kind::Overflow, "an overflow is one for parseNumber too", text);
    }

    checkInteger(text, strict, attempt([&] { return toInt32(text); }), "toInt32 follows toDouble");
    checkInteger(text, strict, attempt([&] { return toByte(text); }), "toByte follows toDouble");
}

// The digits of `text` from its first non-zero digit to its last.
int significantDigits(std::string_view text) {
    const auto first = text.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;
    const auto last = text.find_last_of("123456789");
    const auto span = text.substr(first, last - first + 1);
    return static_cast<int>(span.size() - (span.find('.') != std::string_view::npos));
}

bool isPowerOfTen(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c != '-' && c != '.' && c != '0') digits += c;
    return digits == "1";
}

// The value of `value` rounded to `significant` digits by the standard library; empty when
// that lies beyond the doubles.
template <class T>
std::optional<double> referenceRounding(T value, int significant) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::scientific, significant - 1)
                         .ptr;
    double reference = 0;
    if (std::from_chars(buffer, end, reference).ec != std::errc()) return std::nullopt;
    return reference;
}

template <class T>
void checkWriting(T value, int significant) {
    if (!std::isfinite(value)) {
        const auto written = attempt([&] { return formatNumber(value); });
        check(written.kind == Kind::Overflow, "a value that is not finite is not written",
              describeNumber(value));
        return;
    }
    const std::string text = formatNumber(value);
    check(text.size() <= kMaxNumberLength, "at most kMaxNumberLength characters", text);
    check(isPlainDecimal(text), "plain decimal without exponent or \"-0\"", text);
    check((text[0] == '-') == (value < 0), "a sign only before negatives", text);
    check(significantDigits(text) <= significant, "no more significant digits than allowed", text);

    const auto back = attempt([&] { return toDouble(text); });
    check(back.kind == Kind::Value, "a written number reads back", text);
    // The largest doubles round beyond the doubles; the writer then takes the largest
    // 15-digit number it can read back.
    const double expected =
        referenceRounding(value, significant).value_or(std::copysign(1.79769313486231e308, value));
    check(sameDouble(std::fabs(back.value), std::fabs(expected)),
          "the written digits are the correctly rounded ones", text);
    const std::string again = formatNumber(static_cast<T>(back.value));
    if constexpr (std::is_same_v<T, float>) {
        // Just above 1e28 and 1e-38 a float holds fewer than 7 digits: the float nearest
        // "1e28" lies below it and is written 9.999999e27, and likewise near 1e-38. A run
        // over all floats found these 16 and no others.
        check(again == text || isPowerOfTen(text), "the float read back is written the same",
              text + " / " + again);
        check(formatNumber(back.value) == text, "read back as a double it is written the same",
              text);
    } else {
        check(again == text, "the value read back is written the same", text + " / " + again);
    }
}

// The roundings of a double to integers and to decimals keep their promises.
void checkRounding(double value, int decimals) {
    const double rounded = std::nearbyint(value);
    const auto expectInto = [&](auto got, double low, double high, const char* what) {
        if (rounded >= low && rounded <= high)
            check(got.kind == Kind::Value && static_cast<double>(got.value) == rounded, what,
                  describeNumber(value));
        else
            check(got.kind == Kind::Overflow && !got.message.empty(), what, describeNumber(value));
    };
    expectInto(attempt([&] { return roundToInt16(value); }), -32768, 32767, "roundToInt16");
    expectInto(attempt([&] { return roundToInt32(value); }), -2147483648.0, 2147483647.0,
               "roundToInt32");
    expectInto(attempt([&] { return roundToByte(value); }), 0, 255, "roundToByte");

    const auto once = attempt([&] { return roundDigits(value, decimals); });
    if (!std::isfinite(value)) {
        check(once.kind == Kind::Overflow, "roundDigits refuses what is not finite",
              describeNumber(value));
        return;
    }
    check(once.kind == Kind::Value && std::isfinite(once.value), "roundDigits stays finite",
          describeNumber(value));
    check(sameDouble(roundDigits(once.value, decimals), once.value),
          "roundDigits leaves a rounded value as it is", describeNumber(value));
}

}  // namespace
}  // namespace quillow

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Reading and writing must not follow the locale; fuzz under a comma-decimal one.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkReaders(text);

    if (size >= sizeof(double)) {
        double bits;
        std::memcpy(&bits, data, sizeof bits);
        checkWriting(bits, 15);
        checkRounding(bits, data[size - 1] % 23);
    }
    if (size >= sizeof(float)) {
        float bits;
        std::memcpy(&bits, data, sizeof bits);
        checkWriting(bits, 7);
    }
    if (isNumeric(text)) {
        const double value = toDouble(text);
        checkWriting(value, 15);
        if (std::fabs(value) <= std::numeric_limits<float>::max())
            checkWriting(static_cast<float>(value), 7);
    }
    return 0;
}
