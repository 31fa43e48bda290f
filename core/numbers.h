// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillow {

// Number reading. Independent of the locale: "." is always the decimal point. A number is
// optional blanks, an optional sign, optional blanks, digits with an optional "." (".5" and
// "5." both count), an optional exponent ("1e3", "2.5E-2"), then optional blanks. Blanks are
// spaces and tabs. A value beyond the range of a double is an OverflowError everywhere.

// The number that `text` begins with, 0 when it begins with none. Fails only on overflow.
double parseNumber(std::string_view text);
// Whether `toDouble` would succeed.
bool isNumeric(std::string_view text);
// The whole text must be a number, else ConversionError.
double toDouble(std::string_view text);
// `toDouble`, then rounded half to even into the type; OverflowError outside it.
std::int32_t toInt32(std::string_view text);
std::uint8_t toByte(std::string_view text);

// Half to even; OverflowError when the result lies outside the type (NaN included).
std::int16_t roundToInt16(double value);
std::int32_t roundToInt32(double value);
std::uint8_t roundToByte(double value);
// `value` rounded half to even at `decimals` decimals (0..22); the tie is decided on the
// exact binary value.
double roundDigits(double value, int decimals);

// Number writing: rounded to 15 significant digits for a double and 7 for a single, in
// plain positional notation (never an exponent), no trailing zeros or point, a "0" before
// the point below 1, "-" only before negatives and never "-0". A value that is not finite
// is an OverflowError, so "inf" or "nan" never reach the scene text.
inline constexpr std::size_t kMaxNumberLength = 352;

// Writes at `out` (room for kMaxNumberLength characters) and returns the end. No allocation.
// The whole room may be used as scratch: what lies past the returned end is unspecified.
char* writeNumber(char* out, double value);
char* writeNumber(char* out, float value);
char* writeNumber(char* out, std::int16_t value);
char* writeNumber(char* out, std::uint8_t value);

template <class T>
void appendNumber(std::string& text, T value) {
    char buffer[kMaxNumberLength];
    text.append(buffer, writeNumber(buffer, value));
}

template <class T>
std::string formatNumber(T value) {
    std::string text;
    appendNumber(text, value);
    return text;
}

// A short text of a number for messages: positional when short, else with an exponent.
std::string describeNumber(double value);

}  // namespace quillow
