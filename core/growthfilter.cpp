// SPDX-License-Identifier: MIT
#include "core/growthfilter.h"

#include "core/failure.h"
#include "core/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quillow {
namespace {

// Each element point becomes a clearing of radius `clearElements`, appended to a copy of the drawn
// ones, so both go through the same test. A radius of 0 adds none.
std::vector<Clearing> clearingsOf(const PlacementOptions& o) {
    std::vector<Clearing> all = o.clearings;
    if (o.clearElements > 0)
        for (const GroundPoint& p : o.elements) all.push_back({p.x, p.y, o.clearElements});
    return all;
}

}  // namespace

// The seed is drawn only with clumps, so a run without them leaves the sequence of `random` as it
// was.
GrowthFilter::GrowthFilter(const PlacementOptions& o, const GrowthGround& ground,
                           RandomSource& random)
    : GrowthFilter(o, ground, o.clumps() ? random.next32() : 0) {}

// The density mask is kept as a plain pointer, so its owner must outlive the filter.
GrowthFilter::GrowthFilter(const PlacementOptions& o, const GrowthGround& ground,
                           std::uint32_t grovesSeed)
    : mGround(ground),
      mClearings(clearingsOf(o), o.paths, o.pathWidth, ground.margin),
      mSlope(o.slope),
      mDensity(o.density.get()) {
    if (o.clumps()) mClumps.emplace(grovesSeed, o.clumpSize, o.clumpContrast);
    if (mSlope) {
        const auto rise = [](double degrees) {
            // In doubles the tangent of 90 degrees comes out large but finite; infinity leaves the
            // range without an upper limit.
            if (degrees >= 90) return std::numeric_limits<double>::infinity();
            const double t = std::tan(degrees * std::numbers::pi / 180);
            return t * t;
        };
        // Squaring would turn a negative end into a positive bound: -45 would give 1 and shut out
        // flat ground.
        mLowRise = mSlope->low <= 0 ? 0 : rise(mSlope->low);
        mHighRise = rise(mSlope->high);
    }
}

// The factors multiply: a density of 0.5 and a clump chance of 0.4 give 0.2.
double GrowthFilter::chanceAt(double x, double y, std::int32_t X, std::int32_t Y) const {
    double chance = 1;
    if (mDensity) {
        if (mGround.cells) {
            // A cell outside the mask gets chance 0, with no pixel read.
            chance = X >= 0 && Y >= 0 && X < mDensity->width() && Y < mDensity->height()
                         ? mDensity->chanceAt(X, Y)
                         : 0;
        } else {
            // The position as a fraction of the rectangle: x = 15 between 10 and 30 gives 0.25.
            const double u = (x - mGround.x0) / (mGround.x1 - mGround.x0);
            const double v = (y - mGround.y0) / (mGround.y1 - mGround.y0);
            chance = mDensity->chanceOver(u, v);
        }
    }
    if (mClumps) chance *= mClumps->chanceAt(x, y);
    return chance;
}

// Checked up front because `chanceAt` reports no mismatch: a smaller mask would leave the cells
// beyond it bare.
void checkDensityForCells(const PlacementOptions& o, std::int64_t columns, std::int64_t rows) {
    if (!o.density || (o.density->width() == columns && o.density->height() == rows)) return;
    throw ConversionError("\"" + std::string(placementlabel::kDensity) + "\": the image has " +
                          describeSize(o.density->width(), o.density->height()) +
                          " pixels; it must have " + describeSize(columns, rows) +
                          ", one pixel per cell of the height map.");
}

void checkSlopeOnFlatGround(const PlacementOptions& o) {
    // 0 to 30 degrees passes, 5 to 30 throws.
    if (!o.slope || o.slope->low <= 0) return;
    throw ConversionError("\"" + std::string(placementlabel::kSlope) + "\": " +
                          formatNumber(o.slope->low) + "\u00B0 to " + formatNumber(o.slope->high) +
                          "\u00B0 leaves out the flat ground here (slope 0), so no object could "
                          "stand on it.");
}

}  // namespace quillow
