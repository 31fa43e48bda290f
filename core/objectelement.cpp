// SPDX-License-Identifier: MIT
#include "core/objectelement.h"

#include "core/numbers.h"

#include <charconv>
#include <cstring>

namespace quillow {
namespace {

// A record is built from a handful of pieces copied into a buffer and appended at once:
// appending each piece on its own costs more than writing the numbers.
template <std::size_t N>
char* put(char* out, const char (&literal)[N]) {
    std::memcpy(out, literal, N - 1);
    return out + N - 1;
}

char* put(char* out, std::string_view piece) {
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
}

// A name holding a double quote or a backslash is written escaped, as the format reads it;
// any other name as it is.
void appendName(std::string& text, std::string_view name) {
    if (name.find_first_of("\"\\") == std::string_view::npos) {
        text.append(name);
        return;
    }
    for (const char c : name) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
}

constexpr std::size_t kMaxDecimal = 20;  // an int64 with its sign
constexpr std::size_t kHeaderRoom = 32 + kMaxDecimal;
// Everything after the name but the four numbers.
constexpr std::size_t kBodyRoom = 80;
// `  orientation { ( ` and ` ) }` around four numbers and their three spaces.
constexpr std::size_t kOrientationRoom = 32;

// ` objectelement { "eobjectN" "`
char* writeHeadBeforeName(char* out, std::int64_t elementNumber) {
    out = put(out, " objectelement { \"eobject");
    out = std::to_chars(out, out + kMaxDecimal, elementNumber).ptr;
    return put(out, "\" \"");
}

char* writeLocationStart(char* out) { return put(out, "\"    loc { ( "); }

char* writeFlagsAndEnd(char* out, bool castShadow, bool receiveShadows) {
    out = put(out, " } ");
    if (castShadow) out = put(out, "castshadow { }");
    if (receiveShadows) out = put(out, "receiveshadows { }");
    return put(out, " } ");
}

// Whether `name` is written as it is, checked without a call for the usual short names.
bool isPlainName(std::string_view name) {
    for (const char c : name)
        if (c == '"' || c == '\\') return false;
    return true;
}

// Names up to this long go into the record's buffer with the rest, in one append.
constexpr std::size_t kNameRoom = 128;

template <class Position, class Altitude>
void appendValues(std::string& text, const ElementValues<Position, Altitude>& e) {
    char record[kHeaderRoom + kNameRoom + kBodyRoom + kOrientationRoom + 8 * kMaxNumberLength];
    char* out = writeHeadBeforeName(record, e.elementNumber);
    if (e.objectName.size() <= kNameRoom && isPlainName(e.objectName)) {
        out = put(out, e.objectName);
    } else {
        text.append(record, out);
        appendName(text, e.objectName);
        out = record;
    }
    out = writeLocationStart(out);
    out = writeNumber(out, e.x);
    if (e.altitude) {
        *out++ = ' ';
        out = writeNumber(out, *e.altitude);
    } else {
        out = put(out, " 0 ");
    }
    *out++ = ' ';
    out = writeNumber(out, e.y);
    out = put(out, " ) }");
    if (e.orientation) {
        out = put(out, "  orientation { ( ");
        out = writeNumber(out, e.orientation->x);
        *out++ = ' ';
        out = writeNumber(out, e.orientation->y);
        *out++ = ' ';
        out = writeNumber(out, e.orientation->z);
        *out++ = ' ';
        out = writeNumber(out, e.orientation->w);
        out = put(out, " ) }");
    }
    out = put(out, "  scale {  ");
    out = writeNumber(out, e.scale);
    out = writeFlagsAndEnd(out, e.castShadow, e.receiveShadows);
    text.append(record, out);
}

}  // namespace

void appendObjectElement(std::string& text, const ObjectElement& element) {
    char head[kHeaderRoom];
    text.append(head, writeHeadBeforeName(head, element.elementNumber));
    appendName(text, element.objectName);
    text += "\"    loc { (";
    const std::size_t old = text.size();
    text.resize(old + kBodyRoom + element.xText.size() +
                (element.altitudeText ? element.altitudeText->size() : 0) + element.yText.size() +
                element.scaleText.size());
    char* const begin = text.data() + old;
    char* out = begin;
    *out++ = ' ';
    out = put(out, element.xText);
    if (element.altitudeText) {
        *out++ = ' ';
        out = put(out, *element.altitudeText);
    } else {
        out = put(out, " 0 ");
    }
    *out++ = ' ';
    out = put(out, element.yText);
    out = put(out, " ) }  scale {  ");
    out = put(out, element.scaleText);
    out = writeFlagsAndEnd(out, element.castShadow, element.receiveShadows);
    text.resize(old + static_cast<std::size_t>(out - begin));
}

void appendObjectElement(std::string& text, const FieldElementValues& element) {
    appendValues(text, element);
}

void appendObjectElement(std::string& text, const MapElementValues& element) {
    appendValues(text, element);
}

void appendObjectElement(std::string& text, const GroundElementValues& element) {
    appendValues(text, element);
}

std::string buildObjectElement(const ObjectElement& element) {
    std::string text;
    appendObjectElement(text, element);
    return text;
}

std::size_t shortestRecordLength() {
    static const std::size_t length = [] {
        std::string text;
        appendObjectElement(
            text, FieldElementValues{0, "", 0.0, 0.0, 0.0, 0.0, false, false, std::nullopt});
        return text.size();
    }();
    return length;
}

}  // namespace quillow
