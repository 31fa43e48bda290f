// SPDX-License-Identifier: MIT
// The window fuzzers read their input as a script of lines, one action or setting a line,
// its fields split by tabs: `txtRad<TAB>150`, `press<TAB>105<TAB>nan`. Within a field \t, \n,
// \r, \0, \\ and \xHH stand for the bytes, so a text may hold any byte. Seeds stay readable
// and typical settings are easy to write down; the fuzzer mutates them into anything.
#pragma once

#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::fuzz {

struct ScriptLine {
    std::string command;
    std::vector<std::string> fields;

    // The field at `index`, empty when the line has fewer.
    const std::string& field(std::size_t index) const {
        static const std::string kNone;
        return index < fields.size() ? fields[index] : kNone;
    }
};

inline std::string unescape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char c = raw[++i];
        switch (c) {
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case '0':
                out += '\0';
                break;
            case 'x': {
                unsigned value = 0;
                const char* begin = raw.data() + i + 1;
                const char* end = raw.data() + std::min(raw.size(), i + 3);
                const auto [ptr, ec] = std::from_chars(begin, end, value, 16);
                if (ec == std::errc() && ptr == end) {
                    out += static_cast<char>(value);
                    i += 2;
                } else {
                    out += "\\x";
                }
                break;
            }
            default:
                out += c;
                break;
        }
    }
    return out;
}

inline std::vector<ScriptLine> readScript(const std::uint8_t* data, std::size_t size,
                                          std::size_t mostLines) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptLine> lines;
    std::size_t begin = 0;
    while (begin < text.size() && lines.size() < mostLines) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        ScriptLine parsed;
        std::size_t from = 0;
        for (bool first = true;; first = false) {
            const std::size_t tab = line.find('\t', from);
            const std::string_view raw = line.substr(from, tab - from);
            if (first)
                parsed.command = std::string(raw);
            else
                parsed.fields.push_back(unescape(raw));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

// A float as C reads it ("1e3", "nan", "-inf", "0x1p-149"): infinite beyond the floats, 0
// for a field that is no number.
inline float readFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// A whole number in [low, high] as written; outside it, or no number, gives `fallback`.
inline std::int64_t readWhole(const std::string& text, std::int64_t low, std::int64_t high,
                              std::int64_t fallback) {
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || value < low || value > high) return fallback;
    return value;
}

}  // namespace quillow::fuzz
