// SPDX-License-Identifier: MIT
// "Generate Code!" on a small painted grid with arbitrary settings texts, names and
// multiplier answers: a run gives exactly the records its count asks for, each in the exact
// frame, landing in a cell of the grid with that cell's height times the multiplier, or it
// fails with a Failure that names the field, leaving the grid as it was.
#include "heightmap/mapgenerator.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/fuzzdialogs.h"
#include "fuzz/fuzzscript.h"
#include "heightmap/heightmap.h"
#include "heightmap/mapinputs.h"
#include "tests/support/fakes.h"
#include "tests/support/recordreader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillow {
namespace {

using fuzz::check;
using fuzz::valueOr;

constexpr std::int32_t kLargestIndex = 40;
constexpr double kMostRecords = 500;
constexpr std::size_t kMostLines = 64;
constexpr int kMostRuns = 4;

// The script names the window's boxes as the user finds them; each fills one input.
struct TextField {
    std::string_view box;
    std::string MapInputs::*text;
};
constexpr TextField kTextFields[] = {{"txtMax", &MapInputs::objectCount},
                                     {"Text3", &MapInputs::lowSize},
                                     {"Text4", &MapInputs::highSize},
                                     {"Text5", &MapInputs::fieldX},
                                     {"Text6", &MapInputs::fieldY}};
struct CheckField {
    std::string_view box;
    bool MapInputs::*state;
};
constexpr CheckField kCheckFields[] = {{"Check1", &MapInputs::multipleObjects},
                                       {"Check2", &MapInputs::castShadows},
                                       {"Check3", &MapInputs::receiveShadows}};

struct Session {
    MapInputs inputs;
    fuzz::FuzzDialogs dialogs;
    HeightMap map;
    ObjectNameList names;
    std::uint64_t clock = 0;
    RandomSource random{[this] { return clock; }};

    // Every cell, or the one column that shared columns keep.
    std::vector<std::uint8_t> cells() const {
        std::vector<std::uint8_t> all;
        if (!map.hasGrid()) return all;
        for (const std::int32_t x : map.sharesColumns() ? IndexRange(0) : map.columns()) {
            const auto column = map.column(x);
            all.insert(all.end(), column.begin(), column.end());
        }
        return all;
    }
    std::string describe() const {
        std::string text;
        for (const TextField& field : kTextFields)
            text += std::string(field.box) + "=" + quoteForMessage(inputs.*field.text) + " ";
        return text;
    }
};

template <class Read>
std::optional<Failure::Kind> failureOf(Read read) {
    try {
        read();
    } catch (const Failure& e) {
        return e.kind();
    }
    return std::nullopt;
}

// What a run may end in, worked out from the texts alone, step by step in the order the run
// meets them: failures that may come from the draws, and the first that must come.
struct Expectation {
    bool mustFail = false;
    std::set<Failure::Kind> allowed;
    std::string named;  // what the message names, when the failure is the certain one
    std::int64_t records = 0;

    void may(Failure::Kind kind) {
        if (!mustFail) allowed.insert(kind);
    }
    void must(Failure::Kind kind, std::string what) {
        if (mustFail) return;
        if (allowed.empty()) named = std::move(what);
        allowed.insert(kind);
        mustFail = true;
    }
};

constexpr double kLargestDraw = 1.0 - 0x1p-24;

std::string quotedLabel(std::string_view label) { return "\"" + std::string(label) + "\""; }

// The failures of one axis, before and during its draws.
void expectAxis(const std::string& text, std::string_view label, const Session& s, Expectation& e) {
    if (const auto kind = failureOf([&] { toDouble(text); })) {
        e.must(*kind, quotedLabel(label));
        return;
    }
    if (!s.map.hasGrid()) {
        e.must(Failure::Kind::Index, noGridMessage());
        return;
    }
    const double size = toDouble(text);
    const double highest = std::nearbyint(size * kLargestDraw - 1);
    if (!(highest >= 0)) {
        e.must(Failure::Kind::Index, quotedLabel(label));
        return;
    }
    // Just above one half hardly a draw lands in the grid, which the run may refuse.
    if (size < 0.5001) e.may(Failure::Kind::Index);
    if (highest > 32767) e.may(Failure::Kind::Overflow);
}

Expectation expectRun(const Session& s, double count, std::int16_t multiplier) {
    Expectation e;
    e.records = count > 0 ? static_cast<std::int64_t>(std::ceil(count)) : 0;
    if (e.records == 0) return e;
    expectAxis(s.inputs.fieldX, MapInputs::kFieldXLabel, s, e);
    expectAxis(s.inputs.fieldY, MapInputs::kFieldYLabel, s, e);
    const std::vector<std::uint8_t> cells = s.cells();
    const int highestCell = cells.empty() ? 0 : *std::max_element(cells.begin(), cells.end());
    const int product = highestCell * multiplier;
    if (product < -32768 || product > 32767) e.may(Failure::Kind::Overflow);
    const auto high = valueOr([&] { return parseNumber(s.inputs.highSize); });
    const auto low = valueOr([&] { return parseNumber(s.inputs.lowSize); });
    if (!high)
        e.must(Failure::Kind::Overflow, quotedLabel(MapInputs::kHighSizeLabel));
    else if (!low)
        e.must(Failure::Kind::Overflow, quotedLabel(MapInputs::kLowSizeLabel));
    else if (!(std::fabs(*high) + std::fabs(*low) < 1e307))
        e.may(Failure::Kind::Overflow);
    return e;
}

std::size_t decimalsOf(std::string_view number) {
    const auto point = number.find('.');
    return point == std::string_view::npos ? 0 : number.size() - point - 1;
}

// Every record of a run that succeeded, read back and checked against the grid and texts.
void checkRecords(const Session& s, const SceneText& run, const Expectation& e,
                  std::int16_t multiplier, const std::string& what) {
    check(run.recordEnds.size() == static_cast<std::size_t>(e.records),
          "a run builds the records its count asks for", what);
    if (e.records == 0) {
        check(run.text.empty(), "a run of no records gives the empty text", what);
        return;
    }
    std::vector<std::string_view> names;
    if (s.inputs.multipleObjects)
        for (const std::string& name : s.names.names()) names.push_back(name);
    else
        names.push_back("object01");
    const double high = parseNumber(s.inputs.highSize);
    const double low = parseNumber(s.inputs.lowSize);
    const double least = std::min(low, low + high);
    const double most = std::max(low, low + high);
    const double slack = 1e-12 * std::max(1.0, std::fabs(low) + std::fabs(high));
    std::size_t at = 0;
    for (std::int64_t n = 0; n < e.records; ++n) {
        const std::size_t begin = at;
        const auto record = testing::readRecord(run.text, at, n, names);
        check(record.has_value(), "every record has the exact frame, numbered from 0",
              run.text.substr(at, 200));
        check(run.recordEnds[static_cast<std::size_t>(n)] == record->end,
              "recordEnds marks the end of each record", what);
        at = record->end;
        check(record->altitude.has_value(), "a map record always has an altitude", what);
        check(record->castShadow == s.inputs.castShadows &&
                  record->receiveShadows == s.inputs.receiveShadows,
              "the shadow flags follow Check2 and Check3", what);

        // The cell of x is the whole part, or one less where the fraction rounded up to 1.
        const double x = testing::valueOf(record->x);
        const double y = testing::valueOf(record->y);
        const double altitude = testing::valueOf(*record->altitude);
        bool landed = false;
        // Only the cells around the whole parts can hold it: the grid may have 2^31 columns.
        const auto near = [](double v) { return static_cast<std::int64_t>(std::floor(v)); };
        for (std::int64_t X = near(x) - 1; X <= near(x) + 1; ++X) {
            if (x < X - 1e-4 || x > X + 1 + 1e-4) continue;
            for (std::int64_t Y = near(y) - 1; Y <= near(y) + 1; ++Y) {
                if (y < Y - 1e-4 || y > Y + 1 + 1e-4 || !s.map.contains(X, Y)) continue;
                landed = landed || s.map.heightAt(static_cast<std::int32_t>(X),
                                                  static_cast<std::int32_t>(Y)) *
                                           multiplier ==
                                       altitude;
            }
        }
        check(landed, "a record lies in a cell of the grid, with its height times the multiplier",
              run.text.substr(begin, at - begin));
        const double scale = testing::valueOf(record->scale);
        check(scale >= least - slack && scale <= most + slack && decimalsOf(record->scale) <= 13,
              "the scale lies from low to low + high, at most 13 decimals", record->scale);
    }
    check(at == run.text.size(), "nothing follows the last record", what);
}

void runOnce(Session& s) {
    if (s.dialogs.answers.empty()) return;
    const std::string& countText = s.inputs.objectCount;
    const auto count = valueOr([&] { return parseNumber(countText); });
    // The run stays short: a count above the bound is not typed.
    if (count && *count > kMostRecords) return;
    const std::string answer = s.dialogs.answers.front();
    const auto multiplier = valueOr([&] { return roundToInt16(parseNumber(answer)); });
    Expectation e;
    if (!multiplier)
        e.must(Failure::Kind::Overflow, quotedLabel(kMultiplierLabel));
    else if (!count)
        e.must(Failure::Kind::Overflow, quotedLabel(MapInputs::kObjectCountLabel));
    else
        e = expectRun(s, *count, *multiplier);

    const std::string what = s.describe() + "answer " + quoteForMessage(answer);
    const std::vector<std::uint8_t> before = s.cells();
    const std::size_t promptsBefore = s.dialogs.prompts.size();
    std::vector<std::string> captions;
    std::optional<SceneText> run;
    std::optional<Failure::Kind> failed;
    std::string message;
    try {
        run = MapGenerator(s.inputs, s.dialogs, s.map, s.names, s.random)
                  .run([&](std::int64_t caption) { captions.push_back(std::to_string(caption)); });
    } catch (const Failure& f) {
        failed = f.kind();
        message = f.what();
    }

    check(s.dialogs.prompts.size() == promptsBefore + 1, "a run asks one question", what);
    const auto& prompt = s.dialogs.prompts.back();
    check(prompt.prompt == kMultiplierPrompt && !prompt.title && !prompt.defaultText,
          "the multiplier prompt is exact, without title or default", prompt.prompt);
    check(s.cells() == before, "a run never changes the grid", what);
    check(captions.size() <= 1 && (captions.empty() || std::stoll(captions[0]) % 100 == 0),
          "the caption is set once, to a hundred", what);

    if (failed) {
        check(e.allowed.count(*failed) != 0, "a run fails only as its texts and the grid allow",
              what + ": " + message);
        check(e.named.empty() || message.find(e.named) != std::string::npos,
              "the failure names the field it came from", what + ": " + message);
        return;
    }
    check(!e.mustFail, "a run with a text it cannot read fails", what);
    check(e.records == 0
              ? captions.empty()
              : captions == std::vector<std::string>{std::to_string((e.records - 1) / 100 * 100)},
          "the caption shows the last hundredth record, once", what);
    checkRecords(s, *run, e, *multiplier, what);
}

}  // namespace
}  // namespace quillow

// One line a step:
//   grid <maxX> <maxY>        a fresh grid (at most 40 × 40)
//   wide <maxX> <maxY>        columns up to 2^31 - 1 that share one column of 0..maxY
//   heights <bytes>           the grid's cells column by column, the bytes repeated
//   height <x> <y> <h>
//   txtMax|Text3|Text4|Text5|Text6 <text>
//   check|uncheck Check1|Check2|Check3
//   name <text>, first <text> an added name; the first name replaced
//   answer <text>             the next multiplier answer
//   clock <n>                 what the clock reads at a reseed
//   run                       "Generate Code!"
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    Session s;
    int runs = 0;
    for (const fuzz::ScriptLine& line : fuzz::readScript(data, size, kMostLines)) {
        const std::string& a = line.field(0);
        if (line.command == "grid") {
            s.map.recreate(
                static_cast<std::int32_t>(fuzz::readWhole(a, 0, kLargestIndex, 0)),
                static_cast<std::int32_t>(fuzz::readWhole(line.field(1), 0, kLargestIndex, 0)));
        } else if (line.command == "wide") {
            // Columns up to the largest index, sharing one column of memory.
            s.map = HeightMap::sharingColumns(
                static_cast<std::int32_t>(fuzz::readWhole(a, 0, INT32_MAX, 0)),
                static_cast<std::int32_t>(fuzz::readWhole(line.field(1), 0, kLargestIndex, 0)));
        } else if (line.command == "heights" && s.map.hasGrid() && !a.empty()) {
            std::size_t i = 0;
            for (const std::int32_t x : s.map.sharesColumns() ? IndexRange(0) : s.map.columns())
                for (std::uint8_t& h : s.map.column(x))
                    h = static_cast<std::uint8_t>(a[i++ % a.size()]);
        } else if (line.command == "height") {
            const auto x = fuzz::readWhole(a, 0, INT32_MAX, -1);
            const auto y = fuzz::readWhole(line.field(1), 0, kLargestIndex, -1);
            if (s.map.contains(x, y))
                s.map.setHeight(
                    static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                    static_cast<std::uint8_t>(fuzz::readWhole(line.field(2), 0, 255, 0)));
        } else if (const auto text =
                       std::find_if(std::begin(kTextFields), std::end(kTextFields),
                                    [&](const TextField& f) { return f.box == line.command; });
                   text != std::end(kTextFields)) {
            s.inputs.*text->text = a;
        } else if (line.command == "check" || line.command == "uncheck") {
            for (const CheckField& box : kCheckFields)
                if (box.box == a) s.inputs.*box.state = line.command == "check";
        } else if (line.command == "name") {
            if (!s.names.isFull()) s.names.addName(a);
        } else if (line.command == "first") {
            s.names.replaceFirstName(a);
        } else if (line.command == "answer") {
            s.dialogs.answers.push_back(a);
        } else if (line.command == "clock") {
            s.clock = static_cast<std::uint64_t>(fuzz::readWhole(a, 0, INT64_MAX, 0));
        } else if (line.command == "run" && runs < kMostRuns) {
            ++runs;
            runOnce(s);
        }
    }
    return 0;
}
