// SPDX-License-Identifier: MIT
#include "heightmap/circlebrush.h"

#include "core/failure.h"
#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace quillow {
namespace {

// The single-precision value of a finite double, infinite beyond the float range.
float toSingle(double value) {
    constexpr double kBeyond = 0x1p128;
    if (value >= kBeyond) return std::numeric_limits<float>::infinity();
    if (value <= -kBeyond) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// parseNumber, with a value too large for a double read as "no number here".
std::optional<double> parseQuietly(std::string_view text) {
    try {
        return parseNumber(text);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

std::int32_t difference(std::int32_t a, std::int32_t b) {
    const std::int64_t d = static_cast<std::int64_t>(a) - b;
    if (d < std::numeric_limits<std::int32_t>::min() ||
        d > std::numeric_limits<std::int32_t>::max())
        throw OverflowError("The distance of cells " + std::to_string(a) + " and " +
                            std::to_string(b) + " does not fit in a 32-bit integer.");
    return static_cast<std::int32_t>(d);
}

std::int32_t roundedDistance(double dx, double dy) {
    return roundToInt32(std::sqrt(dx * dx + dy * dy));
}

// The height a cell of height `old` takes under a stamp `h` no higher: the mean, rounded
// half to even. Worked out once for every pair, as a press may meet a million such cells.
class Means {
  public:
    Means() {
        for (int old = 0; old < 256; ++old)
            for (int h = 0; h <= old; ++h)
                mMean[static_cast<std::size_t>(old)][static_cast<std::size_t>(h)] =
                    roundToByte(old - (old - h) / 2.0);
    }
    std::uint8_t operator()(std::uint8_t old, std::uint8_t h) const { return mMean[old][h]; }

  private:
    std::array<std::array<std::uint8_t, 256>, 256> mMean{};
};

}  // namespace

std::int32_t distance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return roundedDistance(difference(x1, x2), difference(y1, y2));
}

std::optional<BrushDisc> brushDisc(const BrushInputs& brush, float x, float y) {
    const std::string& altitudeText = brush.altitude;
    const std::string& radiusText = brush.radius;
    const auto altitude = parseQuietly(altitudeText);
    const bool altitudeFits = altitude && *altitude <= 255;
    const bool radiusNumeric = isNumeric(radiusText);
    const bool altitudeNumeric = isNumeric(altitudeText);
    if (!altitudeFits || !radiusNumeric || !altitudeNumeric) return std::nullopt;
    // Below -0.5 the altitude has neither a grey nor a byte height.
    if (*altitude < -0.5) return std::nullopt;

    BrushDisc disc;
    disc.centreX = x;
    disc.centreY = y;
    disc.radius = toSingle(parseNumber(radiusText));
    disc.grey = static_cast<std::uint8_t>(roundToInt16(*altitude));
    return disc;
}

void UpCircle(float Xp, float Yp, const BrushInputs& brush, PictureSize picture,
              std::uint8_t peaksFactor, HeightMap& map) {
    const std::int32_t cx = roundToInt32(Xp) / kTwipsPerCell;
    const std::int32_t cy = roundToInt32(Yp) / kTwipsPerCell;
    const std::int32_t r =
        inField(BrushInputs::kRadiusLabel, [&] { return toInt32(brush.radius); }) / kTwipsPerCell;
    // d < r never holds for r <= 0.
    if (r <= 0) return;
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    if (peaksFactor == 0) throw DivisionByZeroError("The peaks factor is 0.");

    // Only the part of the square inside the grid and the picture's painted extent.
    const auto clip = [](std::int64_t low, std::int64_t high, std::int64_t last) {
        return std::pair{std::max<std::int64_t>(low, 0), std::min(high, last)};
    };
    const auto [x0, x1] = clip(std::int64_t{cx} - r, std::int64_t{cx} + r,
                               std::min<std::int64_t>(lastCellWithin(picture.width), map.maxX()));
    const auto [y0, y1] = clip(std::int64_t{cy} - r, std::int64_t{cy} + r,
                               std::min<std::int64_t>(lastCellWithin(picture.height), map.maxY()));
    if (x0 > x1 || y0 > y1) return;

    const double alt =
        inField(BrushInputs::kAltitudeLabel, [&] { return toDouble(brush.altitude); });
    // The stamp is highest at the centre; one that cannot be a byte fails before any cell
    // changes, so a press never leaves the grid half-stamped.
    inField(BrushInputs::kAltitudeLabel, [&] { return roundToByte(alt); });
    const double p = peaksFactor;
    const double rr = static_cast<double>(r) * r;
    // The stamp depends on d alone; each distinct d is worked out once. Only the distances
    // of the visited part occur: a press far beside the grid with a huge radius meets a few
    // large ones, and a table from 0 would take memory in proportion to the radius.
    const std::int64_t farX = std::max(cx - x0, x1 - cx);
    const std::int64_t farY = std::max(cy - y0, y1 - cy);
    const std::int64_t nearX = std::max<std::int64_t>({x0 - cx, cx - x1, 0});
    const std::int64_t nearY = std::max<std::int64_t>({y0 - cy, cy - y1, 0});
    const std::int32_t farthest =
        distance(static_cast<std::int32_t>(farX), static_cast<std::int32_t>(farY), 0, 0);
    const std::int32_t nearest =
        distance(static_cast<std::int32_t>(nearX), static_cast<std::int32_t>(nearY), 0, 0);
    if (nearest >= r) return;
    std::vector<std::int16_t> stampAt(static_cast<std::size_t>(std::min(r, farthest + 1) - nearest),
                                      -1);
    const auto stamp = [&](std::int32_t d) {
        std::int16_t& h = stampAt[static_cast<std::size_t>(d - nearest)];
        if (h < 0) {
            const double rim = r - d / p;
            h = roundToByte(alt * (rim * rim / rr));
        }
        return static_cast<std::uint8_t>(h);
    };

    // A fine map takes the same stamp and the same mean at its own precision.
    const bool fine = map.isFine();
    std::vector<std::int32_t> stampLevelAt(fine ? stampAt.size() : 0, -1);
    const auto stampLevel = [&](std::int32_t d) {
        std::int32_t& h = stampLevelAt[static_cast<std::size_t>(d - nearest)];
        if (h < 0) {
            const double rim = r - d / p;
            const double level = std::nearbyint(alt * kLevelsPerUnit * (rim * rim / rr));
            h = static_cast<std::int32_t>(std::clamp(level, 0.0, double{kTopLevel}));
        }
        return static_cast<std::uint32_t>(h);
    };
    const auto meanLevel = [](std::uint32_t old, std::uint32_t h) {
        const std::uint32_t sum = old + h;
        const std::uint32_t half = sum / 2;
        return static_cast<std::uint16_t>(sum % 2 == 0 || half % 2 == 0 ? half : half + 1);
    };

    static const Means means;
    for (std::int64_t x = x0; x <= x1; ++x) {
        const auto dx = static_cast<std::int32_t>(x - cx);
        // The distance grows with |y - cy|: find the last offset still inside the circle.
        std::int32_t low = 0;
        std::int32_t high = r;
        if (distance(dx, 0, 0, 0) >= r) continue;
        while (low < high) {
            const std::int32_t mid = low + (high - low + 1) / 2;
            if (distance(dx, mid, 0, 0) < r)
                low = mid;
            else
                high = mid - 1;
        }
        const std::int64_t from = std::max<std::int64_t>(y0, std::int64_t{cy} - low);
        const std::int64_t to = std::min<std::int64_t>(y1, std::int64_t{cy} + low);
        std::uint8_t* heights = map.column(static_cast<std::int32_t>(x)).data();
        if (fine) {
            std::uint16_t* levels = map.levels(static_cast<std::int32_t>(x)).data();
            for (std::int64_t y = from; y <= to; ++y) {
                const std::int32_t d = roundedDistance(dx, static_cast<double>(y - cy));
                const std::uint32_t h = stampLevel(d);
                const std::uint32_t old = levels[y];
                levels[y] = old < h ? static_cast<std::uint16_t>(h) : meanLevel(old, h);
                heights[y] = byteOfLevel(levels[y]);
            }
            continue;
        }
        // Every offset here is at most r, so the differences fit.
        for (std::int64_t y = from; y <= to; ++y) {
            const std::int32_t d = roundedDistance(dx, static_cast<double>(y - cy));
            const std::uint8_t h = stamp(d);
            const std::uint8_t old = heights[y];
            heights[y] = old < h ? h : means(old, h);
        }
    }
}

std::optional<BrushDisc> pressPicture(const BrushInputs& brush, float x, float y,
                                      PictureSize picture, std::uint8_t peaksFactor, HeightMap& map,
                                      const std::function<void(const BrushDisc&)>& drawDisc) {
    const auto disc = brushDisc(brush, x, y);
    if (!disc) return std::nullopt;
    if (drawDisc) drawDisc(*disc);
    UpCircle(x, y, brush, picture, peaksFactor, map);
    return disc;
}

std::uint8_t peaksFactorFor(std::string_view text, std::uint8_t current) {
    if (!isNumeric(text) || toDouble(text) == 0) return current;
    const std::uint8_t factor = inField(kPeaksLabel, [&] { return toByte(text); });
    // A value of at most one half would make the profile divide by 0.
    return factor == 0 ? current : factor;
}

}  // namespace quillow
