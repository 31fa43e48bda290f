// SPDX-License-Identifier: MIT
// Where objects may grow: the placement options that keep a candidate off the ground or
// draw it again (core/placement.h gives the order of the draws), gathered for one run.
#pragma once

#include "core/clearings.h"
#include "core/clumpnoise.h"
#include "core/densitymask.h"
#include "core/groundslope.h"
#include "core/placement.h"

#include <cstdint>
#include <optional>

namespace quillow {

// The ground a run's candidates lie on: the rectangle from (x0, y0) to (x1, y1), over which a
// field stretches the density map; a map reads it a pixel per cell instead.
struct GrowthGround {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    bool cells = false;  // a map: the mask's pixel (X, Y) is cell (X, Y)'s
    double margin = 0;   // how far a written position may lie from its drawn one
};

class GrowthFilter {
  public:
    // With clumps, draws the groves' seed from `random` (one next32 value).
    GrowthFilter(const PlacementOptions& options, const GrowthGround& ground, RandomSource& random);
    // With clumps, the groves seeded by `grovesSeed`: no draw from the run's source.
    GrowthFilter(const PlacementOptions& options, const GrowthGround& ground,
                 std::uint32_t grovesSeed);

    // Whether a candidate at (x, y), in cell (X, Y) on a map, stays: clear of the clearings,
    // on a slope in the range (`gradient` is asked only with a slope range) and, with a
    // density, kept by one draw from `random`.
    template <class Gradient>
    bool keeps(double x, double y, std::int32_t X, std::int32_t Y, Gradient&& gradient,
               RandomSource& random) {
        ++mCandidates;
        if (!standsWell(x, y, gradient)) return false;
        if (drawsChance() && !(random.nextRandom() < chanceAt(x, y, X, Y))) return false;
        ++mKept;
        return true;
    }
    // The part of keeps that needs no draw: clear of the clearings, on a slope in the range.
    // Safe from any thread.
    template <class Gradient>
    bool standsWell(double x, double y, Gradient&& gradient) const {
        return isClearAt(x, y) && (!mSlope || risesWithin(gradient()));
    }
    // The parts of standsWell: clear of the clearings; on a slope in the range.
    bool isClearAt(double x, double y) const { return mClearings.isClear(x, y); }
    bool limitsSlope() const { return mSlope.has_value(); }
    bool risesWithin(const GroundGradient& g) const {
        // Compared as the squared rise against the squared tangents of the range's ends.
        return risesWithin(g.x * g.x + g.y * g.y);
    }
    bool risesWithin(double rise) const { return rise >= mLowRise && rise <= mHighRise; }
    // Whether no squared rise from `lowest` to `highest` lies in the range.
    bool risesOutside(double lowest, double highest) const {
        return lowest > mHighRise || highest < mLowRise;
    }
    // Whether keeps draws a value against the chance: with a density map or clumps.
    bool drawsChance() const { return mDensity || mClumps; }
    // The chance that a candidate there is kept, from 0 to 1.
    double chanceAt(double x, double y, std::int32_t X, std::int32_t Y) const;
    // Asks for what chanceAt will read of cell (X, Y) on a map, ahead of the look.
    void prefetchCell(std::int32_t X, std::int32_t Y) const {
        if (mDensity && mGround.cells && X >= 0 && Y >= 0 && X < mDensity->width() &&
            Y < mDensity->height())
            __builtin_prefetch(mDensity->pixel(X, Y));
    }

    // The candidates looked at and the ones kept so far.
    std::int64_t candidates() const { return mCandidates; }
    std::int64_t kept() const { return mKept; }

  private:
    GrowthGround mGround;
    Clearings mClearings;
    std::optional<SlopeRange> mSlope;
    double mLowRise = 0;   // tan²(low)
    double mHighRise = 0;  // tan²(high), infinite at 90
    const DensityMask* mDensity = nullptr;
    std::optional<ClumpNoise> mClumps;
    std::int64_t mCandidates = 0;
    std::int64_t mKept = 0;
};

// ConversionError naming the density map when its size is not the map's: a pixel per cell,
// (maxX + 1) × (maxY + 1).
void checkDensityForCells(const PlacementOptions& options, std::int64_t columns, std::int64_t rows);

// The flat ground's failure, before any draw, when the slope range leaves out slope 0.
void checkSlopeOnFlatGround(const PlacementOptions& options);

}  // namespace quillow
