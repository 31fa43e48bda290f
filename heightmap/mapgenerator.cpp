// SPDX-License-Identifier: MIT
#include "heightmap/mapgenerator.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/objectelement.h"
#include "heightmap/memory.h"
#include "heightmap/messages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace quillow {
namespace {

// The shortest record there can be: empty name, one-digit numbers, no shadow flags.
constexpr double kShortestRecord = 69;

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

std::string decimal(std::int64_t value) {
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

// A control's number, read afresh for every record; a text the same as the last one read
// keeps its value instead of being parsed again.
struct MapGenerator::Setting {
    Setting(std::string_view controlName, std::string_view labelText,
            double (*parser)(std::string_view))
        : control(controlName), label(labelText), parse(parser) {}

    std::string_view control;
    std::string_view label;
    double (*parse)(std::string_view);
    std::string text;
    double value = 0;
    bool known = false;
    bool landingChecked = false;  // for drawIndex, once per text

    double read(const Controls& controls) {
        std::string now = controls.text(control);
        if (!known || now != text) {
            known = false;
            landingChecked = false;
            value = inField(label, [&] { return parse(now); });
            text = std::move(now);
            known = true;
        }
        return value;
    }
};

std::int16_t MapGenerator::drawIndex(Setting& setting, std::int32_t last, bool alongX) {
    const double size = setting.read(mControls);
    const std::string_view label = setting.label;
    const std::string& text = setting.text;
    if (!mMap.hasGrid()) throw IndexError(noGridMessage());
    // The index grows with the draw and passes every whole number from -1 up, so a cell of
    // the grid can be drawn exactly when the largest draw reaches index 0.
    constexpr double kLargestDraw = 1.0 - 0x1p-24;
    if (!(std::nearbyint(size * kLargestDraw - 1) >= 0)) {
        throw IndexError(fieldWithText(label, text) + " leaves no " + (alongX ? "column" : "row") +
                         " of the height map (0 to " + std::to_string(last) +
                         ") for an object to land in.");
    }
    if (!setting.landingChecked) {
        if (endingDraws(size, last) < kLeastEndingDraws) {
            throw IndexError(fieldWithText(label, text) + " lets an object land in a " +
                             (alongX ? "column" : "row") + " of the height map (0 to " +
                             std::to_string(last) + ") for fewer than 1 in " +
                             std::to_string((std::int64_t{1} << 24) / kLeastEndingDraws) +
                             " random draws.");
        }
        setting.landingChecked = true;
    }
    for (;;) {
        const double r = mRandom.nextRandom();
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

MapRun MapGenerator::run(const CaptionProgress& progress) {
    const std::string answer = mDialogs.promptText(kMultiplierPrompt);
    const std::int16_t m = inField(maplabel::kMultiplier, [&] {
        const double value = parseNumber(answer);
        if (!(std::nearbyint(value) >= std::numeric_limits<std::int16_t>::min() &&
              std::nearbyint(value) <= std::numeric_limits<std::int16_t>::max())) {
            throw OverflowError(quoteForMessage(answer) +
                                " does not fit in a 16-bit integer (-32768 to 32767).");
        }
        return roundToInt16(value);
    });
    // Asked once: the text's size is checked against it after every record.
    const double limit = static_cast<double>(memoryLimit());

    Setting countSetting{mapcontrol::kObjectCount, maplabel::kObjectCount, parseNumber};
    Setting fieldX{mapcontrol::kFieldX, maplabel::kFieldX, toDouble};
    Setting fieldY{mapcontrol::kFieldY, maplabel::kFieldY, toDouble};
    Setting highSize{mapcontrol::kHighSize, maplabel::kHighSize, parseNumber};
    Setting lowSize{mapcontrol::kLowSize, maplabel::kLowSize, parseNumber};
    MapRun result;
    std::string& text = result.text;
    std::int64_t n = 0;
    try {
        for (;;) {
            const double count = countSetting.read(mControls);
            if (static_cast<double>(n) >= count) break;
            if (n == 0) {
                requireMemory(std::ceil(count) * kShortestRecord,
                              fieldWithText(maplabel::kObjectCount, countSetting.text) +
                                  " asks for " + describeNumber(std::ceil(count)) +
                                  " records, which");
            }

            const std::int16_t X = drawIndex(fieldX, mMap.maxX(), true);
            const std::int16_t Y = drawIndex(fieldY, mMap.maxY(), false);
            const std::string_view name =
                recordName(mControls.isChecked(mapcontrol::kMultipleObjects), mNames, mRandom);
            const auto x = static_cast<float>(X + static_cast<double>(mRandom.nextRandom()));
            const std::uint8_t height = mMap.heightAt(X, Y);
            const std::int32_t product = std::int32_t{height} * m;
            if (product < std::numeric_limits<std::int16_t>::min() ||
                product > std::numeric_limits<std::int16_t>::max()) {
                throw OverflowError("Cell (" + std::to_string(X) + ", " + std::to_string(Y) +
                                    ") has the height " + std::to_string(height) + ", and " +
                                    std::to_string(height) + " times the \"" +
                                    std::string(maplabel::kMultiplier) + "\" " + std::to_string(m) +
                                    " is " + std::to_string(product) +
                                    ", which does not fit in a 16-bit integer (-32768 to 32767).");
            }
            const auto altitude = static_cast<std::int16_t>(product);
            const auto y = static_cast<float>(Y + static_cast<double>(mRandom.nextRandom()));
            const double r = mRandom.nextRandom();
            const double high = highSize.read(mControls);
            const double low = lowSize.read(mControls);
            const double scale =
                inField(maplabel::kHighSize, [&] { return roundDigits(r * high + low, 13); });

            char xText[kMaxNumberLength];
            char altitudeText[kMaxNumberLength];
            char yText[kMaxNumberLength];
            char scaleText[kMaxNumberLength];
            ObjectElement element;
            element.elementNumber = n;
            element.objectName = name;
            element.xText = {xText, writeNumber(xText, x)};
            element.altitudeText =
                std::string_view{altitudeText, writeNumber(altitudeText, altitude)};
            element.yText = {yText, writeNumber(yText, y)};
            element.scaleText = {scaleText, writeNumber(scaleText, scale)};
            element.castShadow = mControls.isChecked(mapcontrol::kCastShadows);
            element.receiveShadows = mControls.isChecked(mapcontrol::kReceiveShadows);
            appendObjectElement(text, element);
            result.recordEnds.push_back(text.size());
            if (n == 0) {
                // The first record tells how long the others will be, give or take.
                const double hint = std::ceil(count) * (static_cast<double>(text.size()) + 8);
                if (hint < limit / 2) {
                    text.reserve(static_cast<std::size_t>(hint));
                    result.recordEnds.reserve(static_cast<std::size_t>(std::ceil(count)));
                }
            }
            if (static_cast<double>(text.size()) > limit / 2)
                requireMemory(static_cast<double>(text.size()) * 2, "The scene text of this run");

            if (n % 100 == 0 && progress) progress(decimal(n));
            ++n;
        }
    } catch (const std::bad_alloc&) {
        throw TooLargeError("The scene text outgrew the memory available after " + decimal(n) +
                            " records.");
    } catch (const std::length_error&) {
        throw TooLargeError("The scene text outgrew the memory available after " + decimal(n) +
                            " records.");
    }
    return result;
}

}  // namespace quillow
