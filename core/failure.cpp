// SPDX-License-Identifier: MIT
#include "core/failure.h"

#include <algorithm>
#include <cstdio>

namespace quillow {

// Throws failures by kind and builds the texts that go into their messages. The switch turns a
// Kind known only at run time back into its own exception type, which rethrowInField relies on so
// that a catch of, say, OverflowError still works after a field's name is added. The remaining
// functions quote and shorten user text and put byte counts into words. A new Kind needs a case
// here, or it arrives as a plain Failure.
void throwFailure(Failure::Kind kind, const std::string& message) {
    using K = Failure::Kind;
    switch (kind) {
        case K::Conversion:
            throw ConversionError(message);
        case K::Overflow:
            throw OverflowError(message);
        case K::DivisionByZero:
            throw DivisionByZeroError(message);
        case K::Index:
            throw IndexError(message);
        case K::TooLarge:
            throw TooLargeError(message);
        case K::ListFull:
            throw ListFullError(message);
        case K::Io:
            throw IoError(message);
    }
    // Reached for a value without a case; the function is declared noreturn and must not fall off
    // its end.
    throw Failure(kind, message);
}

// Nested fields read from the outside in, since each level puts its own prefix before the message
// so far.
void Failure::rethrowInField(std::string_view field) const {
    throwFailure(mKind, fieldPrefix(field) + what());
}

std::string fieldPrefix(std::string_view field) {
    std::string prefix = "\"";
    prefix += field;
    prefix += "\": ";
    return prefix;
}

std::string fieldWithText(std::string_view field, std::string_view text) {
    std::string message = "\"";
    message += field;
    message += "\" ";
    message += quoteForMessage(text);
    return message;
}

// The limit counts UTF-8 characters, not bytes. An escape such as \x1B counts as the one character
// it stands for, so the result can be longer than the limit.
std::string quoteForMessage(std::string_view text, std::size_t shownCharacters) {
    std::string out = "\"";
    std::size_t shown = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool continuation = (c & 0xC0) == 0x80;
        // Stops only where a new character begins, so a multi-byte one is never cut. With a limit
        // of 40, a text of 40 characters is shown whole; one of 41 shows 40 and ends with "(41
        // characters)".
        if (!continuation && shown == shownCharacters) break;
        if (!continuation) ++shown;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    // True only when the loop stopped early, so something was left out.
    if (i < text.size()) {
        // Count characters as the user sees them, not the bytes of their UTF-8.
        const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        out += "\xE2\x80\xA6\" (" + std::to_string(characters) + " characters)";  // …
        return out;
    }
    out += '"';
    return out;
}

std::string describeBytes(double bytes) {
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    // Steps of 1000, not 1024: 1500000000 is divided three times and reads "1.5 GB". The bound of
    // 6 is the last index of `units`, so larger counts stay in EB.
    while (bytes >= 1000.0 && unit < 6) {
        bytes /= 1000.0;
        ++unit;
    }
    char buffer[64];
    if (unit == 0)
        std::snprintf(buffer, sizeof buffer, "%.0f %s", bytes, units[unit]);
    else
        std::snprintf(buffer, sizeof buffer, "%.1f %s", bytes, units[unit]);
    return buffer;
}

}  // namespace quillow
