// SPDX-License-Identifier: MIT
#include "core/storedsettings.h"

#include "core/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

namespace quillow {
namespace {

// Longer than Linux's PATH_MAX: no file can be opened by it.
constexpr std::size_t kLongestPath = 4096;

// The empty test must come before front(), which is undefined on an empty view.
bool usablePath(std::string_view path) {
    if (path.empty() || path.front() != '/' || path.size() > kLongestPath) return false;
    const bool control = std::any_of(path.begin(), path.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20.
        // Without the cast, a path with an accented letter would be dropped as holding a control
        // character.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    return !control && isValidUtf8(path);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::vector<std::string> readRecentFiles(const std::vector<std::string>& stored, std::size_t most) {
    std::vector<std::string> kept;
    // The views point into the strings of `stored`, which stay put during the loop. Views into
    // `kept` could dangle, as its strings move when it grows.
    std::unordered_set<std::string_view> seen;
    for (const std::string& path : stored) {
        // Tested before an entry is looked at, so a `most` of 0 gives an empty list. Dropped
        // entries do not count towards it.
        if (kept.size() == most) break;
        if (!usablePath(path) || !seen.insert(path).second) continue;
        kept.push_back(path);
    }
    return kept;
}

std::optional<double> storedNumberInRange(std::optional<std::string_view> text, double high) {
    if (!text) return std::nullopt;
    std::string_view t = *text;
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    // from_chars takes a minus but no plus, so one plus is removed here: "+5" reads as 5, while
    // "++5" still fails.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The number must reach the end of the text: "12abc" stops after 12 and is refused. One too
    // large for a double, such as "1e999", comes back as an error.
    if (t.empty() || error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    if (!(value >= 0 && value <= high)) return std::nullopt;  // NaN too
    return value;
}

bool storedFlag(std::optional<std::string_view> text) {
    if (!text || text->empty()) return false;
    std::string lower(*text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        // Folds ASCII letters only, whatever the locale, so that "FALSE" and "False" both match
        // below.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower != "0" && lower != "false";
}

StoredPlacement readStoredPlacement(
    const std::function<std::optional<std::string>(std::string_view key)>& value) {
    const auto number = [&](std::string_view key, double high) {
        const std::optional<std::string> text = value(key);
        return storedNumberInRange(text ? std::optional<std::string_view>(*text) : std::nullopt,
                                   high);
    };
    StoredPlacement s;
    s.rotation = number("rotation", 360).value_or(0);
    s.tilt = number("tilt", 90).value_or(0);
    s.spacing = number("spacing", 1e12).value_or(0);
    s.seed = value("seed").value_or(std::string());
    const std::optional<std::string> bandOn = value("bandOn");
    s.bandOn = storedFlag(bandOn ? std::optional<std::string_view>(*bandOn) : std::nullopt);
    // The range is checked before the cast, so the value fits an int. The cast drops the fraction:
    // "12.9" gives 12.
    s.bandLow = static_cast<int>(number("bandLow", 255).value_or(0));
    // A stored high that does not read is 0, as the band's dialog would show it.
    s.bandHigh = value("bandHigh") ? static_cast<int>(number("bandHigh", 255).value_or(0)) : 255;
    // Runs once both heights are final: a low of 20 with an unreadable high, read as 0, switches
    // the band off. Equal heights leave it on.
    if (s.bandLow > s.bandHigh) s.bandOn = false;
    const std::optional<std::string> slopeOn = value("slopeOn");
    s.slopeOn = storedFlag(slopeOn ? std::optional<std::string_view>(*slopeOn) : std::nullopt);
    s.slopeLow = number("slopeLow", 90).value_or(0);
    // Presence is asked for separately because the two failures differ: an absent key gives 90, a
    // stored "95" is out of range and gives 0. alignMax and clumpContrast follow the same pattern.
    s.slopeHigh = value("slopeHigh") ? number("slopeHigh", 90).value_or(0) : 90;
    if (s.slopeLow > s.slopeHigh) s.slopeOn = false;
    s.align = number("align", 1).value_or(0);
    s.alignMax = value("alignMax") ? number("alignMax", 90).value_or(0) : 90;
    s.clumpSize = number("clumpSize", 1e12).value_or(0);
    s.clumpContrast = value("clumpContrast") ? number("clumpContrast", 1).value_or(0) : 1;
    s.densityPath = value("densityPath").value_or(std::string());
    return s;
}

}  // namespace quillow
