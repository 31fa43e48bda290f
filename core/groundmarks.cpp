// SPDX-License-Identifier: MIT
#include "core/groundmarks.h"

#include "core/failure.h"
#include "core/numbers.h"

#include <charconv>
#include <cmath>

namespace quillow {
namespace {

// The shortest text that reads back as the same double.
void appendExact(std::string& text, double value) {
    // The longest shortest form of a double takes 24 characters, such as -2.2250738585072014e-308,
    // so 32 are enough.
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, error == std::errc() ? end : buffer);
}

// The comma counts as a blank, so "1,2,3" reads like "1 2 3", and '\r' lets lines ending in CR LF
// through. '\n' is absent because the text is already split there.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

// Compares exactly and in order: the same clearings in another order are unequal, and a differing
// path width counts even when there are no paths.
bool GroundMarks::operator==(const GroundMarks& other) const {
    const auto sameClearing = [](const Clearing& a, const Clearing& b) {
        return a.x == b.x && a.y == b.y && a.radius == b.radius;
    };
    const auto samePath = [](const GroundPath& a, const GroundPath& b) {
        if (a.points.size() != b.points.size()) return false;
        for (std::size_t k = 0; k < a.points.size(); ++k)
            if (a.points[k].x != b.points[k].x || a.points[k].y != b.points[k].y) return false;
        return true;
    };
    if (pathWidth != other.pathWidth || clearings.size() != other.clearings.size() ||
        paths.size() != other.paths.size())
        return false;
    for (std::size_t k = 0; k < clearings.size(); ++k)
        if (!sameClearing(clearings[k], other.clearings[k])) return false;
    for (std::size_t k = 0; k < paths.size(); ++k)
        if (!samePath(paths[k], other.paths[k])) return false;
    return true;
}

void GroundMarks::addTo(PlacementOptions& options) const {
    options.clearings.insert(options.clearings.end(), clearings.begin(), clearings.end());
    // Without paths the options keep the width they had; with paths, the width set below applies
    // to the paths already in the options too.
    if (paths.empty()) return;
    options.paths.insert(options.paths.end(), paths.begin(), paths.end());
    options.pathWidth = pathWidth;
}

// Adds the marks to otherwise default options, so that describeLimits words them.
std::string describeGroundMarks(const GroundMarks& marks) {
    if (marks.empty()) return "none";
    PlacementOptions options;
    marks.addTo(options);
    return describeLimits(options);
}

// One clearing a line, as readClearingText takes it: x 1.5, y 2 and radius 0.25 give "1.5 2 0.25".
// Finite values with a radius that is not negative read back exactly.
std::string writeClearingText(const std::vector<Clearing>& clearings) {
    std::string text;
    for (const Clearing& c : clearings) {
        appendExact(text, c.x);
        text += ' ';
        appendExact(text, c.y);
        text += ' ';
        appendExact(text, c.radius);
        text += '\n';
    }
    return text;
}

// One path a line, its points as x y pairs in a row: (0, 1) and (2, 3) give "0 1 2 3". A path
// without points leaves an empty line.
std::string writePathText(const std::vector<GroundPath>& paths) {
    std::string text;
    for (const GroundPath& path : paths) {
        for (std::size_t k = 0; k < path.points.size(); ++k) {
            if (k > 0) text += ' ';
            appendExact(text, path.points[k].x);
            text += ' ';
            appendExact(text, path.points[k].y);
        }
        text += '\n';
    }
    return text;
}

std::vector<Clearing> readClearingText(std::string_view text, std::string_view label) {
    std::vector<Clearing> clearings;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A newline at the very end leaves an empty rest and ends the loop, so it adds no further
        // line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        const auto lineError = [&](const std::string& what) {
            return ConversionError(std::string(label) + " line " + std::to_string(lineNumber) +
                                   ": " + what);
        };
        double numbers[3] = {};
        int count = 0;
        std::size_t at = 0;
        while (at < line.size() && isBlank(line[at])) ++at;
        // Only a '#' that comes first makes a comment; after a number it is read as a word and
        // refused. Skipped lines are still counted, so the line numbers in messages match the
        // text.
        if (at < line.size() && line[at] == '#') continue;
        while (at < line.size()) {
            std::size_t wordEnd = at;
            while (wordEnd < line.size() && !isBlank(line[wordEnd])) ++wordEnd;
            const std::string_view word = line.substr(at, wordEnd - at);
            double value = 0;
            const auto [stop, error] =
                std::from_chars(word.data(), word.data() + word.size(), value);
            // The whole word must be used up, so "2m" is refused although it starts with a number.
            // from_chars also accepts "inf" and "nan", which isfinite turns away.
            if (error != std::errc() || stop != word.data() + word.size() || !std::isfinite(value))
                throw lineError(quoteForMessage(word) + " is not a number.");
            // Checked before storing, since a fourth number would land outside the array.
            if (count == 3) throw lineError("a clearing is three numbers, x y r.");
            numbers[count++] = value;
            at = wordEnd;
            while (at < line.size() && isBlank(line[at])) ++at;
        }
        if (count == 0) continue;
        if (count != 3) throw lineError("a clearing is three numbers, x y r.");
        // A radius of 0 is accepted.
        if (numbers[2] < 0)
            throw lineError("the radius " + describeNumber(numbers[2]) + " is negative.");
        clearings.push_back({numbers[0], numbers[1], numbers[2]});
    }
    return clearings;
}

}  // namespace quillow
