// SPDX-License-Identifier: MIT
#include "heightmap/mapgenerator.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/objectelement.h"
#include "core/parallelwriter.h"
#include "core/prefault.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

namespace quillow {
namespace {

static_assert(ObjectNameList::kCapacity < MapDraw::kLiteralName);

// A size whose draws end the drawing (in the grid, or beyond 16 bits) less often than this,
// of the 2^24 draws there are, would keep a record drawing for a very long time.
constexpr std::int64_t kLeastEndingDraws = 256;

// How many of the 2^24 draws r end the drawing of an index for a size whose largest draw
// reaches index 0: those giving an index from 0 to `last`, and those beyond 16 bits, which
// fail. The index grows with r.
std::int64_t endingDraws(double size, std::int32_t last) {
    constexpr std::int64_t kDraws = std::int64_t{1} << 24;
    constexpr double kHighest = std::numeric_limits<std::int16_t>::max();
    const double lastInGrid = std::min<double>(last, kHighest);
    // The first draw whose index exceeds `bound`.
    const auto firstAbove = [&](double bound) {
        std::int64_t low = 0;
        std::int64_t high = kDraws;
        while (low < high) {
            const std::int64_t mid = low + (high - low) / 2;
            if (std::nearbyint(size * (static_cast<double>(mid) * 0x1p-24) - 1) > bound)
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    };
    const std::int64_t missing = firstAbove(kHighest) - firstAbove(lastInGrid);
    return kDraws - firstAbove(-1) - missing;
}

// A text's number, parsed the first time a record needs it.
struct Setting {
    Setting(std::string_view labelText, std::string_view typed, double (*parser)(std::string_view))
        : label(labelText), text(typed), parse(parser) {}

    std::string_view label;
    std::string_view text;
    double (*parse)(std::string_view);
    double value = 0;
    bool known = false;
    bool leavesACell = false;  // checked once, as the value cannot change

    double read() {
        if (!known) {
            value = inField(label, [&] { return parse(text); });
            known = true;
        }
        return value;
    }
};

// Whether the height of every cell times `m` fits in 16 bits: then no record can fail on its
// altitude, and the altitudes may be looked up while the text is written, on its threads,
// instead of one random read of the grid after another while drawing.
bool everyAltitudeFits(const HeightMap& map, std::int16_t m) {
    constexpr std::int32_t kHighest = std::numeric_limits<std::uint8_t>::max();
    constexpr std::int32_t kLimit = std::numeric_limits<std::int16_t>::max();
    if (kHighest * std::abs(std::int32_t{m}) <= kLimit) return true;
    std::uint8_t highest = 0;
    for (std::int32_t x = 0; x <= map.maxX(); ++x) {
        const auto column = map.column(x);
        highest = std::max(highest, *std::max_element(column.begin(), column.end()));
    }
    const std::int32_t product = std::int32_t{highest} * m;
    return product >= std::numeric_limits<std::int16_t>::min() && product <= kLimit;
}

std::int16_t drawIndex(Setting& setting, const HeightMap& map, RandomSource& random,
                       std::int32_t last, bool alongX) {
    const double size = setting.read();
    const std::string_view label = setting.label;
    const std::string_view text = setting.text;
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    // The index grows with the draw and passes every whole number from -1 up, so a cell of
    // the grid can be drawn exactly when the largest draw reaches index 0.
    constexpr double kLargestDraw = 1.0 - 0x1p-24;
    if (!setting.leavesACell && !(std::nearbyint(size * kLargestDraw - 1) >= 0)) {
        throw IndexError(fieldWithText(label, text) + " leaves no " + (alongX ? "column" : "row") +
                         " of the height map (0 to " + std::to_string(last) +
                         ") for an object to land in.");
    }
    if (!setting.leavesACell) {
        if (endingDraws(size, last) < kLeastEndingDraws) {
            throw IndexError(fieldWithText(label, text) + " lets an object land in a " +
                             (alongX ? "column" : "row") + " of the height map (0 to " +
                             std::to_string(last) + ") for fewer than 1 in " +
                             std::to_string((std::int64_t{1} << 24) / kLeastEndingDraws) +
                             " random draws.");
        }
        setting.leavesACell = true;
    }
    for (;;) {
        const double r = random.nextRandom();
        const double drawn = std::nearbyint(size * r - 1);
        if (!(drawn >= std::numeric_limits<std::int16_t>::min() &&
              drawn <= std::numeric_limits<std::int16_t>::max())) {
            // The product alone would not tell the user which text to change.
            throw OverflowError(fieldWithText(label, text) + " gives the cell index " +
                                describeNumber(drawn) +
                                ", which does not fit in a 16-bit integer (-32768 to 32767).");
        }
        const auto index = static_cast<std::int16_t>(drawn);
        if (index >= 0 && index <= last) return index;
    }
}

[[noreturn]] void throwOutgrown(std::int64_t records) {
    throw TooLargeError("The scene text outgrew the memory available after " +
                        std::to_string(records) + " records.");
}

}  // namespace

std::int16_t askMultiplier(Dialogs& dialogs) {
    const std::string answer = dialogs.promptText(kMultiplierPrompt);
    return inField(kMultiplierLabel, [&] {
        const double value = parseNumber(answer);
        if (!(std::nearbyint(value) >= std::numeric_limits<std::int16_t>::min() &&
              std::nearbyint(value) <= std::numeric_limits<std::int16_t>::max())) {
            throw OverflowError(quoteForMessage(answer) +
                                " does not fit in a 16-bit integer (-32768 to 32767).");
        }
        return roundToInt16(value);
    });
}

MapDraws drawMapRecords(const MapInputs& inputs, const HeightMap& map, std::int16_t m,
                        const ObjectNameList& names, RandomSource& random,
                        const Progress& progress) {
    Setting countSetting{MapInputs::kObjectCountLabel, inputs.objectCount, parseNumber};
    Setting fieldX{MapInputs::kFieldXLabel, inputs.fieldX, toDouble};
    Setting fieldY{MapInputs::kFieldYLabel, inputs.fieldY, toDouble};
    Setting highSize{MapInputs::kHighSizeLabel, inputs.highSize, parseNumber};
    Setting lowSize{MapInputs::kLowSizeLabel, inputs.lowSize, parseNumber};

    MapDraws result;
    std::vector<MapDraw>& draws = result.records;
    std::int64_t n = 0;
    try {
        for (;;) {
            const double count = countSetting.read();
            if (static_cast<double>(n) >= count) break;
            if (n == 0) {
                requireMemory(std::ceil(count) * static_cast<double>(shortestRecordLength()),
                              fieldWithText(MapInputs::kObjectCountLabel, countSetting.text) +
                                  " asks for " + describeNumber(std::ceil(count)) +
                                  " records, which");
                const auto records = static_cast<std::size_t>(std::ceil(count));
                draws.reserve(records);
                prefaultPages(draws.data(), records * sizeof(MapDraw));
                result.altitudesLater = map.hasGrid() && everyAltitudeFits(map, m);
            }

            // Filled where it stays, rather than built aside and copied in.
            MapDraw& draw = draws.emplace_back();
            const std::int16_t X = drawIndex(fieldX, map, random, map.maxX(), true);
            const std::int16_t Y = drawIndex(fieldY, map, random, map.maxY(), false);
            if (inputs.multipleObjects)
                draw.name =
                    static_cast<std::uint8_t>(&names.pickName(random) - names.names().data());
            draw.x = static_cast<float>(X + static_cast<double>(random.nextRandom()));
            draw.X = X;
            draw.Y = Y;
            const std::uint8_t height = result.altitudesLater ? 0 : map.heightAt(X, Y);
            const std::int32_t product = std::int32_t{height} * m;
            if (product < std::numeric_limits<std::int16_t>::min() ||
                product > std::numeric_limits<std::int16_t>::max()) {
                throw OverflowError("Cell (" + std::to_string(X) + ", " + std::to_string(Y) +
                                    ") has the height " + std::to_string(height) + ", and " +
                                    std::to_string(height) + " times the \"" +
                                    std::string(kMultiplierLabel) + "\" " + std::to_string(m) +
                                    " is " + std::to_string(product) +
                                    ", which does not fit in a 16-bit integer (-32768 to 32767).");
            }
            draw.altitude = static_cast<std::int16_t>(product);
            draw.y = static_cast<float>(Y + static_cast<double>(random.nextRandom()));
            const double r = random.nextRandom();
            const double high = highSize.read();
            const double low = lowSize.read();
            // Rounding is left to the writing, on its threads; only a sum beyond a double
            // fails, and it fails here, in the order of the records.
            draw.scale = r * high + low;
            if (!std::isfinite(draw.scale))
                inField(MapInputs::kHighSizeLabel, [&] { return roundDigits(draw.scale, 13); });

            if (n % 100 == 0 && progress) progress(n);
            ++n;
        }
    } catch (const std::bad_alloc&) {
        throwOutgrown(n);
    } catch (const std::length_error&) {
        throwOutgrown(n);
    }
    return result;
}

SceneText writeMapText(const MapDraws& draws, const HeightMap& map, std::int16_t m,
                       const ObjectNameList& names, bool castShadows, bool receiveShadows,
                       const MemoryBudget& budget) {
    const std::vector<MapDraw>& records = draws.records;
    if (records.empty()) return {};
    const bool altitudesLater = draws.altitudesLater;
    const std::string_view literalName = "object01";
    const auto append = [&](std::string& text, std::size_t k) {
        const MapDraw& d = records[k];
        const auto altitude =
            altitudesLater ? static_cast<std::int16_t>(map.heightAt(d.X, d.Y) * m) : d.altitude;
        const std::string_view name =
            d.name == MapDraw::kLiteralName ? literalName : std::string_view(names.names()[d.name]);
        appendObjectElement(
            text, MapElementValues{static_cast<std::int64_t>(k), name, d.x, altitude, d.y,
                                   roundDigits(d.scale, 13), castShadows, receiveShadows});
    };
    // The first record tells how long the others will be, give or take; a text beyond half
    // the memory would leave too little for the window to show it.
    std::string first;
    append(first, 0);
    const double expected =
        static_cast<double>(records.size()) * (static_cast<double>(first.size()) + 8);
    if (expected > static_cast<double>(budget.bytes()) / 2)
        requireMemory(expected * 2, "The scene text of this run");

    return writeRecords(records.size(), append, writerThreads(records.size()));
}

SceneText MapGenerator::run(const Progress& progress) {
    const std::int16_t m = askMultiplier(mDialogs);
    // Taken once, before the records: the text's expected size is checked against it.
    const MemoryBudget budget = MemoryBudget::freeNow();
    const MapDraws draws = drawMapRecords(mInputs, mMap, m, mNames, mRandom, progress);
    return writeMapText(draws, mMap, m, mNames, mInputs.castShadows, mInputs.receiveShadows,
                        budget);
}

}  // namespace quillow
