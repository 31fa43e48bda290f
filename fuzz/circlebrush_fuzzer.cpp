// SPDX-License-Identifier: MIT
// The map window's brush on a small grid: arbitrary "Update Map" sizes, brush and peaks texts
// and press positions (NaN, infinities and huge values included). Every press either changes
// exactly the cells that the stamp rule names, all inside the grid and the disc's square, or
// changes nothing; "Update Map" either gives a fresh grid of the typed size or leaves the old
// one; peaksFactor stays within 1..255; nothing but a Failure escapes.
#include "heightmap/circlebrush.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "fuzz/allocationwatch.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/fuzzscript.h"
#include "heightmap/heightmap.h"
#include "heightmap/mapinputs.h"
#include "heightmap/picture.h"
#include "tests/support/fakes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quillow {
namespace {

using fuzz::check;
using fuzz::valueOr;

constexpr std::int32_t kLargestIndex = 40;
constexpr std::size_t kMostSteps = 64;
// A press on a grid of at most 41 × 41 cells (or as many columns sharing one) has no use for a
// block larger than this.
constexpr std::size_t kPressBlockLimit = 64 * 1024;

struct Grid {
    bool present = false;
    bool shared = false;  // every column is the one column kept
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
    std::vector<std::uint8_t> cells;  // column by column

    static Grid of(const HeightMap& map) {
        Grid grid;
        grid.present = map.hasGrid();
        if (!grid.present) return grid;
        grid.shared = map.sharesColumns();
        grid.maxX = map.maxX();
        grid.maxY = map.maxY();
        for (const std::int32_t x : grid.shared ? IndexRange(0) : map.columns()) {
            const auto column = map.column(x);
            grid.cells.insert(grid.cells.end(), column.begin(), column.end());
        }
        return grid;
    }
    std::uint8_t& at(std::int32_t x, std::int32_t y) {
        const std::size_t column = shared ? 0 : static_cast<std::size_t>(x);
        return cells[column * (static_cast<std::size_t>(maxY) + 1) + static_cast<std::size_t>(y)];
    }
    bool operator==(const Grid&) const = default;
};

struct Window {
    BrushInputs brush;
    HeightMap map;
    PictureSize picture;
    std::uint8_t peaksFactor = kStartPeaksFactor;
};

std::string describePress(const Window& w, float x, float y) {
    return "press (" + describeNumber(x) + ", " + describeNumber(y) + ") alt " +
           quoteForMessage(w.brush.altitude) + " rad " + quoteForMessage(w.brush.radius) +
           " peaks " + std::to_string(w.peaksFactor) + " picture " +
           describeNumber(w.picture.width) + " x " + describeNumber(w.picture.height);
}

// The float a typed radius is drawn with: the nearest one, infinite beyond the floats.
float singleOf(double value) {
    if (std::fabs(value) >= 0x1p128)
        return std::copysign(std::numeric_limits<float>::infinity(), value);
    return static_cast<float>(value);
}

// What a press should do, worked out cell by cell over the whole grid as the stamp rule
// reads: the disc (none when ignored), whether the press fails, and the grid after it.
struct PressOutcome {
    std::optional<BrushDisc> disc;
    std::optional<Failure::Kind> failure;
    Grid after;
};

PressOutcome expectedPress(const Window& w, float Xp, float Yp) {
    PressOutcome out;
    out.after = Grid::of(w.map);
    const std::string& altText = w.brush.altitude;
    const std::string& radText = w.brush.radius;
    const auto shown = valueOr([&] { return parseNumber(altText); });
    // Below -0.5 an altitude has no grey and no byte height: such a press is ignored too.
    if (!shown || *shown > 255 || !isNumeric(radText) || !isNumeric(altText) || *shown < -0.5)
        return out;
    BrushDisc disc;
    disc.centreX = Xp;
    disc.centreY = Yp;
    disc.radius = singleOf(parseNumber(radText));
    disc.grey = static_cast<std::uint8_t>(roundToInt16(*shown));
    out.disc = disc;

    const auto roundedX = valueOr([&] { return roundToInt32(Xp); });
    const auto roundedY = valueOr([&] { return roundToInt32(Yp); });
    const auto radius = valueOr([&] { return toInt32(radText); });
    if (!roundedX || !roundedY || !radius) {
        out.failure = Failure::Kind::Overflow;
        return out;
    }
    const std::int64_t cx = *roundedX / kTwipsPerCell;
    const std::int64_t cy = *roundedY / kTwipsPerCell;
    const std::int32_t r = *radius / kTwipsPerCell;
    if (r <= 0) return out;
    if (!w.map.hasGrid()) {
        out.failure = Failure::Kind::Index;
        return out;
    }
    const double alt = toDouble(altText);
    const double p = w.peaksFactor;
    const double columnsShown = static_cast<double>(w.picture.width) / kTwipsPerCell;
    const double rowsShown = static_cast<double>(w.picture.height) / kTwipsPerCell;
    Grid& grid = out.after;
    // Only the square can change; in the order the brush visits, which shared columns see.
    for (std::int64_t x = std::max<std::int64_t>(cx - r, 0);
         x <= std::min<std::int64_t>(cx + r, grid.maxX); ++x) {
        for (std::int64_t y = std::max<std::int64_t>(cy - r, 0);
             y <= std::min<std::int64_t>(cy + r, grid.maxY); ++y) {
            if (!(x <= columnsShown) || !(y <= rowsShown)) continue;
            const auto dx = static_cast<double>(x - cx);
            const auto dy = static_cast<double>(y - cy);
            const std::int32_t d = roundToInt32(std::sqrt(dx * dx + dy * dy));
            if (!(d < r)) continue;
            const double rim = r - d / p;
            const auto h = valueOr(
                [&] { return roundToByte(alt * (rim * rim / (static_cast<double>(r) * r))); });
            if (!h) {
                out.failure = Failure::Kind::Overflow;
                out.after = Grid::of(w.map);
                return out;
            }
            std::uint8_t& cell =
                grid.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            cell = cell < *h ? *h : roundToByte(cell - (cell - *h) / 2.0);
        }
    }
    return out;
}

bool sameDisc(const BrushDisc& a, const BrushDisc& b) {
    const auto same = [](float u, float v) { return std::memcmp(&u, &v, sizeof u) == 0; };
    return same(a.centreX, b.centreX) && same(a.centreY, b.centreY) && same(a.radius, b.radius) &&
           a.grey == b.grey;
}

void press(Window& w, float x, float y) {
    const std::string what = describePress(w, x, y);
    const PressOutcome expected = expectedPress(w, x, y);
    const Grid before = Grid::of(w.map);
    int draws = 0;
    std::optional<BrushDisc> got;
    std::optional<Failure::Kind> failure;
    std::size_t largestBlock = 0;
    {
        fuzz::AllocationWatch watch;
        try {
            got = pressPicture(w.brush, x, y, w.picture, w.peaksFactor, w.map,
                               [&](const BrushDisc& disc) {
                                   ++draws;
                                   check(sameDisc(disc, *expected.disc),
                                         "the disc drawn is the one the texts give", what);
                                   check(Grid::of(w.map) == before,
                                         "the disc is drawn before any cell changes", what);
                               });
        } catch (const Failure& e) {
            failure = e.kind();
            check(std::strlen(e.what()) > 0, "a failed press says why", what);
        }
        largestBlock = watch.largestBlock();
    }
    check(draws == (expected.disc ? 1 : 0), "a press draws its disc once, an ignored one none",
          what);
    check(failure == expected.failure,
          "a press fails exactly when a text or position cannot be "
          "read, or there is no grid",
          what);
    if (!failure) {
        check(got.has_value() == expected.disc.has_value() &&
                  (!got || sameDisc(*got, *expected.disc)),
              "pressPicture gives the disc it drew", what);
    }
    const Grid after = Grid::of(w.map);
    check(after == expected.after,
          failure ? "a failed press changes no cell"
                  : "a press changes exactly the cells of its stamp, inside grid and square",
          what);
    check(largestBlock <= kPressBlockLimit,
          "a press on a small grid needs no large block of memory",
          std::to_string(largestBlock) + " bytes at " + what);
}

void updateTheMap(Window& w, const std::string& xText, const std::string& yText) {
    const std::string what =
        "Update Map " + quoteForMessage(xText) + " by " + quoteForMessage(yText);
    const auto sizeX = valueOr([&] { return toDouble(xText); });
    const auto sizeY = valueOr([&] { return toDouble(yText); });
    const auto maxX = valueOr([&] { return toInt32(xText); });
    const auto maxY = valueOr([&] { return toInt32(yText); });
    const bool fits = sizeX && sizeY && maxX && maxY && !(*sizeX < 0) && !(*sizeY < 0);
    const Grid before = Grid::of(w.map);
    try {
        const PictureSize picture = updateMap({xText, yText}, w.map);
        check(fits, "Update Map refuses a size that is no number, negative or beyond 32 bits",
              what);
        const Grid grid = Grid::of(w.map);
        check(grid.present && grid.maxX == *maxX && grid.maxY == *maxY,
              "the grid ends at the rounded sizes", what);
        check(grid.cells == std::vector<std::uint8_t>(grid.cells.size(), 0),
              "a fresh grid holds 0 everywhere", what);
        check(picture.width == static_cast<float>(*sizeX * kTwipsPerCell) &&
                  picture.height == static_cast<float>(*sizeY * kTwipsPerCell) &&
                  !std::signbit(picture.width) && !std::signbit(picture.height),
              "the picture is ten twips per unit of size", what);
        w.picture = picture;
    } catch (const Failure& e) {
        check(!fits, "Update Map takes every size that is a number of 0 or more", what);
        check(Grid::of(w.map) == before, "a refused Update Map keeps the old grid", what);
        check(fuzz::namesText(e.what(), xText) || fuzz::namesText(e.what(), yText),
              "a refused size is named in the message", what + ": " + e.what());
    }
}

void changePeaks(Window& w, const std::string& text) {
    const std::uint8_t before = w.peaksFactor;
    std::optional<std::uint8_t> expected = before;
    if (isNumeric(text) && toDouble(text) != 0) {
        const auto factor = valueOr([&] { return toByte(text); });
        expected = !factor ? std::nullopt : *factor == 0 ? before : factor;
    }
    try {
        w.peaksFactor = peaksFactorFor(text, before);
        check(expected.has_value() && w.peaksFactor == *expected,
              "peaksFactor follows a numeric text that rounds into 1..255", text);
    } catch (const OverflowError& e) {
        check(!expected, "only a value beyond a byte is refused", text);
        check(fuzz::namesText(e.what(), text), "a refused peaks text is named", text);
    }
    check(w.peaksFactor >= 1, "peaksFactor stays within 1..255", text);
}

}  // namespace
}  // namespace quillow

// One line a step:
//   map <x> <y>       "Update Map" with these texts of Text5 and Text6
//   wide <x> <y>      a grid of columns 0..x (up to 2^31 - 1) sharing one column, 0..y,
//                     and its picture
//   picture <w> <h>   the picture's size in twips as the toolkit may have adjusted it
//   txtAlt <text>, txtRad <text>
//   txtSmallinator <text>   a change of the peaks text
//   press <x> <y>     a press at these twips
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    Window w;
    for (const fuzz::ScriptLine& line : fuzz::readScript(data, size, kMostSteps)) {
        const std::string& a = line.field(0);
        const std::string& b = line.field(1);
        if (line.command == "map") {
            // The grid stays small: a size that rounds above the bound is not typed.
            const auto tooLarge = [](const std::string& text) {
                const auto index = valueOr([&] { return toInt32(text); });
                return index && *index > kLargestIndex;
            };
            if (!tooLarge(a) && !tooLarge(b)) updateTheMap(w, a, b);
        } else if (line.command == "wide") {
            // Columns up to the largest index, sharing one column of memory.
            const auto maxX = static_cast<std::int32_t>(fuzz::readWhole(a, 0, INT32_MAX, 0));
            const auto maxY = static_cast<std::int32_t>(fuzz::readWhole(b, 0, kLargestIndex, 0));
            w.map = HeightMap::sharingColumns(maxX, maxY);
            w.picture = {static_cast<float>(maxX * 10.0), static_cast<float>(maxY * 10.0)};
        } else if (line.command == "picture") {
            w.picture = {fuzz::readFloat(a), fuzz::readFloat(b)};
        } else if (line.command == "txtAlt") {
            w.brush.altitude = a;
        } else if (line.command == "txtRad") {
            w.brush.radius = a;
        } else if (line.command == "txtSmallinator") {
            changePeaks(w, a);
        } else if (line.command == "press") {
            // On shared columns a wide disc would visit millions of them, one after another.
            const auto radius = valueOr([&] { return toInt32(w.brush.radius); });
            if (w.map.sharesColumns() && radius &&
                std::abs(std::int64_t{*radius}) > kLargestIndex * 100)
                continue;
            press(w, fuzz::readFloat(a), fuzz::readFloat(b));
        }
    }
    return 0;
}
