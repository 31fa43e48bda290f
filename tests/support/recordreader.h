// SPDX-License-Identifier: MIT
// A reader of the generators' records for the tests and the fuzzers, independent of the
// writer: the exact frame
//   ` objectelement { "eobjectN" "name"    loc { ( x alt y ) }  scale {  s } flags } `
// (a flat record has `x 0  y`), with every number in plain decimal and a backslash before
// each " or \ of the name. No test framework here, so that the fuzzers use it too.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::testing {

// -?(0|[1-9][0-9]*)(\.[0-9]*[1-9])? and never "-0": no exponent, no padding.
inline bool isPlainDecimal(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const std::size_t intBegin = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    const std::size_t intDigits = i - intBegin;
    if (intDigits == 0 || (intDigits > 1 && t[intBegin] == '0')) return false;
    if (i < t.size()) {
        if (t[i] != '.') return false;
        ++i;
        const std::size_t fracBegin = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i != t.size() || i == fracBegin || t[i - 1] == '0') return false;
    }
    return t != "-0";
}

inline double valueOf(std::string_view number) {
    double value = 0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

// One record as it was written; the texts point into the scene text.
struct ParsedRecord {
    std::int64_t number = 0;
    std::string_view name;
    std::string_view x;
    std::optional<std::string_view> altitude;  // none: flat
    std::string_view y;
    std::string_view scale;
    bool castShadow = false;
    bool receiveShadows = false;
    std::size_t end = 0;  // offset just past the record
};

class RecordReader {
  public:
    RecordReader(std::string_view text, std::size_t at) : mText(text), mAt(at) {}

    bool literal(std::string_view expected) {
        if (mText.substr(mAt, expected.size()) != expected) return false;
        mAt += expected.size();
        return true;
    }
    bool peek(std::string_view expected) const {
        return mText.substr(mAt, expected.size()) == expected;
    }
    std::optional<std::string_view> number() {
        const std::size_t begin = mAt;
        while (mAt < mText.size() &&
               (mText[mAt] == '-' || mText[mAt] == '.' || (mText[mAt] >= '0' && mText[mAt] <= '9')))
            ++mAt;
        const std::string_view token = mText.substr(begin, mAt - begin);
        if (!isPlainDecimal(token)) return std::nullopt;
        return token;
    }
    // Up to the next double quote that no backslash escapes, which is not taken.
    std::string_view untilQuote() {
        const std::size_t begin = mAt;
        while (mAt < mText.size() && mText[mAt] != '"') mAt += mText[mAt] == '\\' ? 2 : 1;
        mAt = std::min(mAt, mText.size());
        return mText.substr(begin, mAt - begin);
    }
    std::size_t at() const { return mAt; }

  private:
    std::string_view mText;
    std::size_t mAt;
};

// The record from `name`'s closing quote on.
inline bool readBody(RecordReader& in, ParsedRecord& r) {
    if (!in.literal("\"    loc { ( ")) return false;
    const auto x = in.number();
    if (!x || !in.literal(" ")) return false;
    r.x = *x;
    const auto second = in.number();
    if (!second) return false;
    if (*second == "0" && in.literal("  ")) {
        r.altitude.reset();
    } else {
        if (!in.literal(" ")) return false;
        r.altitude = *second;
    }
    const auto y = in.number();
    if (!y || !in.literal(" ) }  scale {  ")) return false;
    r.y = *y;
    const auto scale = in.number();
    if (!scale || !in.literal(" } ")) return false;
    r.scale = *scale;
    r.castShadow = in.literal("castshadow { }");
    r.receiveShadows = in.literal("receiveshadows { }");
    if (!in.literal(" } ")) return false;
    r.end = in.at();
    return true;
}

// The well-formed record that begins at `at` and whose name is one of `names`, numbered
// `number`; none when there is no such record. The names are given, so that a name may hold
// what the frame does.
inline std::optional<ParsedRecord> readRecord(std::string_view text, std::size_t at,
                                              std::int64_t number,
                                              std::span<const std::string_view> names) {
    RecordReader head(text, at);
    if (!head.literal(" objectelement { \"eobject" + std::to_string(number) + "\" \""))
        return std::nullopt;
    for (const std::string_view name : names) {
        RecordReader in = head;
        // The name stands as typed, but for " and \, which the format reads escaped.
        std::string written;
        for (const char c : name) {
            if (c == '"' || c == '\\') written += '\\';
            written += c;
        }
        if (!in.literal(written)) continue;
        ParsedRecord r;
        r.number = number;
        r.name = name;
        if (readBody(in, r)) return r;
    }
    return std::nullopt;
}

// The well-formed record of any number and any name that begins at `at`; none when there is
// none. Its name is as written, escapes included (see unescapedName).
inline std::optional<ParsedRecord> readRecord(std::string_view text, std::size_t at) {
    RecordReader head(text, at);
    if (!head.literal(" objectelement { \"eobject")) return std::nullopt;
    const char* first = text.data() + head.at();
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), number);
    if (error != std::errc() || *first == '-') return std::nullopt;
    RecordReader in(text, head.at() + static_cast<std::size_t>(end - first));
    if (!in.literal("\" \"")) return std::nullopt;
    ParsedRecord r;
    r.number = number;
    r.name = in.untilQuote();
    if (!readBody(in, r)) return std::nullopt;
    return r;
}

// A name as written with its escapes undone.
inline std::string unescapedName(std::string_view written) {
    std::string name;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\\' && i + 1 < written.size()) ++i;
        name += written[i];
    }
    return name;
}

// The records a scene text begins with, one after the other, and where they end: the whole
// text when it is nothing but records.
struct SceneRead {
    std::vector<ParsedRecord> records;
    std::size_t end = 0;
};

inline SceneRead readScene(std::string_view text) {
    SceneRead read;
    while (const auto record = readRecord(text, read.end)) {
        read.records.push_back(*record);
        read.end = record->end;
    }
    return read;
}

}  // namespace quillow::testing
