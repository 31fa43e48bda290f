// SPDX-License-Identifier: MIT
#include "species/speciestable.h"

#include "core/failure.h"
#include "core/objectnamelist.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace quillow {
namespace {

using Json = nlohmann::json;

// A table that was read has at most 255 rows, so the total that SpeciesPicker sums stays below
// 2.6e8.
constexpr double kMaxWeight = 1e6;

// A text as the user typed it in quotes; any other value as JSON writes it.
std::string shownValue(const Json& value) {
    if (value.is_string()) return quoteForMessage(value.get_ref<const std::string&>());
    // The replace handler substitutes bytes that are not valid UTF-8. The default handler would
    // throw here, and the message being built would be lost.
    std::string out = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    constexpr std::size_t kShown = 60;
    if (out.size() > kShown) out = out.substr(0, kShown) + "...";
    return out;
}

// Where a bad value stands, for the message: the file, the row and its name, the key.
class Place {
  public:
    explicit Place(std::string_view source) : mSource(source) {}

    // Called twice for a row: first with an empty name, which also drops the name of the row
    // before, then with the row's own name once that has passed its checks.
    void enterRow(std::size_t row, std::string name) {
        mRow = row;
        mName = std::move(name);
    }

    // Builds the message from the parts that are known and throws, so callers need no code after
    // it. Key weight with value -1 in row 2 adds the row number and name, then the quoted key and
    // = -1, then a colon and the reason. An empty key or a null value leaves its part out.
    [[noreturn]] void fail(std::string_view key, const Json* value, std::string_view reason) const {
        std::string message = "The species table " + quoteForMessage(mSource, kShownPathCharacters);
        if (mRow) {
            message += ", row " + std::to_string(*mRow);
            if (!mName.empty()) message += " (" + quoteForMessage(mName) + ")";
        }
        if (!key.empty()) message += ", \"" + std::string(key) + "\"";
        if (value) message += " = " + shownValue(*value);
        message += ": " + std::string(reason) + ".";
        throw ConversionError(message);
    }

  private:
    std::string mSource;
    std::optional<std::size_t> mRow;
    std::string mName;
};

double numberAt(const Place& place, std::string_view key, const Json& node) {
    if (!node.is_number()) place.fail(key, &node, "must be a number");
    const double value = node.get<double>();
    // Callers test their ranges with < and >, and a NaN would slip through such tests, so only
    // finite values leave here.
    if (!std::isfinite(value)) place.fail(key, &node, "must be a finite number");
    return value;
}

// Two numbers [low, high] with low <= high, each from `least` to `most`.
std::pair<double, double> pairAt(const Place& place, std::string_view key, const Json& node,
                                 double least, double most, std::string_view what) {
    if (!node.is_array() || node.size() != 2)
        place.fail(key, &node, "must be two numbers, [low, high]");
    const double low = numberAt(place, key, node[0]);
    const double high = numberAt(place, key, node[1]);
    // This test holds only the low to `least` and only the high to `most`; the next one completes
    // it. For a slope, [95, 10] passes here and fails there. Equal ends such as [20, 20] are
    // accepted.
    if (low < least || high > most) place.fail(key, &node, what);
    if (low > high) place.fail(key, &node, "must not have its low above its high");
    return {low, high};
}

std::string stringAt(const Place& place, std::string_view key, const Json& node) {
    if (!node.is_string()) place.fail(key, &node, "must be a text in double quotes");
    const auto& text = node.get_ref<const std::string&>();
    if (text.empty()) place.fail(key, &node, "must not be empty");
    return text;
}

ClumpRule clumpsAt(const Place& place, const Json& node) {
    if (!node.is_object())
        place.fail("clumps", &node, "must be an object, {\"size\": S, \"contrast\": C}");
    ClumpRule rule;
    // A row may leave out the contrast, which then stays 1. The size has no usable default, as its
    // 0 would fail the test a written size must pass, so this flag records whether the key was
    // seen.
    bool sized = false;
    for (const auto& [key, value] : node.items()) {
        const std::string name = "clumps." + key;
        if (key == "size") {
            rule.size = numberAt(place, name, value);
            if (rule.size <= 0) place.fail(name, &value, "must be a number above 0");
            sized = true;
        } else if (key == "contrast") {
            rule.contrast = numberAt(place, name, value);
            if (rule.contrast < 0 || rule.contrast > 1)
                place.fail(name, &value, "must be a number from 0 to 1");
        } else {
            place.fail(name, nullptr, "is not a key of clumps (size, contrast)");
        }
    }
    if (!sized) place.fail("clumps", &node, "needs a size");
    return rule;
}

// Reads the name first, so that messages about the other keys can show it, then the rest. `row`
// counts from 1. A key that is absent keeps the default of Species.
Species speciesAt(Place& place, std::size_t row, const Json& node) {
    place.enterRow(row, {});
    if (!node.is_object()) place.fail({}, &node, "must be an object of keys, {...}");
    Species species;
    const auto name = node.find("name");
    if (name == node.end()) place.fail("name", nullptr, "is missing: every row names its object");
    species.name = stringAt(place, "name", *name);
    // A Failure from checkObjectName does not say where in the table the name stands, so it is
    // replaced by a message with the row and key.
    try {
        checkObjectName(species.name);
    } catch (const Failure&) {
        place.fail("name", &*name, "must not hold a control character");
    }
    place.enterRow(row, species.name);
    // The library keeps an object's keys sorted, not in the order of the file. Of two bad values
    // the one whose key comes first in the alphabet is therefore reported: altitude before weight.
    for (const auto& [k, value] : node.items()) {
        if (k == "name") continue;
        if (k == "weight") {
            species.weight = numberAt(place, k, value);
            if (species.weight <= 0 || species.weight > kMaxWeight)
                place.fail(k, &value, "must be a number above 0 and at most 1000000");
        } else if (k == "scale") {
            // Low and the most added to it, as the two size boxes read: no order between them.
            if (!value.is_array() || value.size() != 2)
                place.fail(k, &value, "must be two numbers, [low size, high size]");
            species.lowSize = numberAt(place, k, value[0]);
            species.highSize = numberAt(place, k, value[1]);
        } else if (k == "altitude") {
            // A map's cells hold 0 to 255, but a surface's ground has any height.
            const auto [low, high] = pairAt(place, k, value, -HUGE_VAL, HUGE_VAL, {});
            // With infinite limits the range test in pairAt cannot fail, so its empty reason text
            // is never shown; only the order of low and high is held.
            species.altitude = AltitudeBand{low, high};
        } else if (k == "slope") {
            const auto [low, high] =
                pairAt(place, k, value, 0, 90, "must lie from 0 to 90 degrees");
            species.slope = DegreeRange{low, high};
        } else if (k == "radius") {
            species.radius = numberAt(place, k, value);
            if (species.radius < 0) place.fail(k, &value, "must not be negative");
        } else if (k == "density") {
            species.density = stringAt(place, k, value);
        } else if (k == "clumps") {
            species.clumps = clumpsAt(place, value);
        } else {
            place.fail(k, nullptr,
                       "is not a key of a row (name, weight, scale, altitude, slope, radius, "
                       "density, clumps)");
        }
    }
    return species;
}

// Writes a number so that it reads back as the same double. Whole values below 2^53 in size go
// through an integer, so 40 is written 40; 0.5 takes the other path, where to_chars gives the
// shortest text that restores the value.
std::string numberText(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 0x1p53)
        return std::to_string(static_cast<std::int64_t>(value));
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string quoted(const std::string& text) { return Json(text).dump(); }

// "line 2, column 5" of a byte offset, counted as an editor does.
std::string lineAndColumn(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    const std::size_t line = 1 + std::count(before.begin(), before.end(), '\n');
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column =
        before.size() - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// nlohmann's message after its own "[json.exception...] parse error at ...: " head.
std::string parseReason(const nlohmann::json::parse_error& error) {
    std::string_view what = error.what();
    const auto head = what.find(": ");
    if (head != std::string_view::npos) what.remove_prefix(head + 2);
    std::string reason(what);
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    return reason;
}

}  // namespace

SpeciesTable readSpeciesTable(std::string_view text, std::string_view source) {
    Place place(source);
    Json root;
    try {
        // Comments are allowed: the table is a file people annotate by hand.
        root = Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& error) {
        // nlohmann counts the byte after the fault; the message names the byte itself.
        throw ConversionError("The species table " + quoteForMessage(source, kShownPathCharacters) +
                              " at " + lineAndColumn(text, error.byte == 0 ? 0 : error.byte - 1) +
                              ": " + parseReason(error) + ".");
    } catch (const Json::exception& error) {
        // A number beyond a double, found while parsing: no row to name yet.
        std::string_view what = error.what();
        what.remove_prefix(std::min(what.size(), what.find("] ") + 2));
        throw ConversionError("The species table " + quoteForMessage(source, kShownPathCharacters) +
                              ": " + std::string(what) + ".");
    }
    if (!root.is_object()) place.fail({}, nullptr, "must be one object, {\"version\": 1, ...}");
    // The version is looked up before the other keys are judged, so a table of another version is
    // refused for that and not for a key unknown here.
    const auto version = root.find("version");
    if (version == root.end())
        place.fail("version", nullptr, "is missing: write \"version\": 1 first");
    // The type test comes first because get would throw the library's own error on a text and
    // would cut 1.5 down to 1. A version written 1.0 is refused too.
    if (!version->is_number_integer() || version->get<std::int64_t>() != kSpeciesTableVersion)
        place.fail("version", &*version, "is not a version this Quillow reads (1)");
    SpeciesTable table;
    for (const auto& [key, value] : root.items()) {
        if (key == "version") continue;
        if (key != "species")
            place.fail(key, nullptr, "is not a key of the table (version, species)");
        if (!value.is_array()) place.fail("species", &value, "must be a list of rows, [...]");
        if (value.size() > kMaxSpecies) place.fail("species", nullptr, "has more than 255 rows");
        for (std::size_t i = 0; i < value.size(); ++i)
            table.rows.push_back(speciesAt(place, i + 1, value[i]));
    }
    // Catches both a missing species key and an empty list, since either leaves the rows empty.
    if (table.rows.empty())
        place.fail("species", nullptr, "has no rows: give at least one {\"name\": ...}");
    return table;
}

std::string writeSpeciesTable(const SpeciesTable& table) {
    std::string out =
        "{\n  \"version\": " + std::to_string(kSpeciesTableVersion) + ",\n  \"species\": [";
    // Starts as a plain line break and gains a comma after the first row, so no comma trails the
    // last row, which JSON forbids.
    const char* separator = "\n";
    for (const Species& s : table.rows) {
        out += separator;
        separator = ",\n";
        out += "    {\"name\": " + quoted(s.name);
        out += ", \"weight\": " + numberText(s.weight);
        out += ", \"scale\": [" + numberText(s.lowSize) + ", " + numberText(s.highSize) + "]";
        // Rules that are off are left out, so reading the text gives an empty optional again and
        // not a rule with default values.
        if (s.altitude)
            out += ", \"altitude\": [" + numberText(s.altitude->low) + ", " +
                   numberText(s.altitude->high) + "]";
        if (s.slope)
            out += ", \"slope\": [" + numberText(s.slope->low) + ", " + numberText(s.slope->high) +
                   "]";
        if (s.radius > 0) out += ", \"radius\": " + numberText(s.radius);
        if (s.density) out += ", \"density\": " + quoted(*s.density);
        if (s.clumps)
            out += ", \"clumps\": {\"size\": " + numberText(s.clumps->size) +
                   ", \"contrast\": " + numberText(s.clumps->contrast) + "}";
        out += "}";
    }
    return out + "\n  ]\n}\n";
}

SpeciesTable speciesTableFor(std::span<const std::string> names) {
    SpeciesTable table;
    for (const std::string& name : names) {
        Species row;
        row.name = name;
        table.rows.push_back(std::move(row));
    }
    return table;
}

PlacementOptions optionsFor(const Species& species, const PlacementOptions& run) {
    PlacementOptions own = run;
    if (species.slope) own.slope = SlopeRange{species.slope->low, species.slope->high};
    // Takes the loaded mask, not the name in `density`: the image must be in densityMask before
    // this call, or the run's mask stays.
    if (species.densityMask) own.density = species.densityMask;
    if (species.clumps) {
        own.clumpSize = species.clumps->size;
        own.clumpContrast = species.clumps->contrast;
    }
    return own;
}

std::string speciesShortfall(std::int64_t placed, std::int64_t wanted, std::string_view ground) {
    return "Only " + std::to_string(placed) + " of " + std::to_string(wanted) +
           " objects find room on " + std::string(ground) + ".";
}

std::string speciesQuestion(std::int64_t placed, std::int64_t wanted, std::string_view ground) {
    return speciesShortfall(placed, wanted, ground) + " Keep the " + std::to_string(placed) +
           " that fit? No cancels the run.";
}

// Turns weights into running shares. Weights 2 and 3 total 5 and give the bounds 0.4 and 1.
SpeciesPicker::SpeciesPicker(const SpeciesTable& table) {
    double total = 0;
    for (const Species& s : table.rows) total += s.weight;
    double sum = 0;
    for (const Species& s : table.rows) {
        sum += s.weight;
        mCumulative.push_back(sum / total);
    }
    // The last bound is set to exactly 1 whatever the divisions rounded to, so a value below 1
    // falls under some bound.
    if (!mCumulative.empty()) mCumulative.back() = 1.0;
}

std::size_t SpeciesPicker::pickFrom(double uniform) const {
    // Finds the first bound above the value. With bounds 0.4 and 1, 0.39 gives row 0 and 0.4 gives
    // row 1, so each share holds its lower end and not its upper. A value of 1 finds no bound and
    // is held to the last row.
    const auto at = std::upper_bound(mCumulative.begin(), mCumulative.end(), uniform);
    return std::min<std::size_t>(at - mCumulative.begin(), mCumulative.size() - 1);
}

std::size_t SpeciesPicker::pick(RandomSource& random) const {
    // An empty table answers 0 here as well, so a caller must know that there is a row before
    // using the index.
    if (mCumulative.size() <= 1) return 0;
    return pickFrom(random.nextRandom());
}

}  // namespace quillow
