// SPDX-License-Identifier: MIT
#pragma once

// A species table: several kinds of object in one run, each with its own share, size and
// rules. The table is a JSON file a person edits by hand (comments allowed):
//
//   {
//     "version": 1,
//     "species": [
//       // firs hold the high slopes
//       {"name": "fir", "weight": 2, "scale": [0.5, 2], "altitude": [120, 255],
//        "slope": [0, 35], "radius": 4},
//       {"name": "bush", "weight": 3, "density": "bush.png", "clumps": {"size": 40}}
//     ]
//   }
//
// "scale" is Tree Low Size and Tree High Size: scales from 0.5 to 2.5. "altitude" is the
// ground's height: a map cell's (0 to 255), a surface's altitude, 0 on a flat field. "density" is a
// mask image, or "painted" for the map's own layer. Every rule of a row is off unless given.
// Reading refuses unknown keys and bad values, naming the row, the key and the value.

#include "core/densitymask.h"
#include "core/placement.h"
#include "core/randomsource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

struct DegreeRange {
    double low = 0;
    double high = 90;
    friend bool operator==(const DegreeRange&, const DegreeRange&) = default;
};

struct ClumpRule {
    double size = 0;
    double contrast = 1;
    friend bool operator==(const ClumpRule&, const ClumpRule&) = default;
};

struct Species {
    std::string name;
    double weight = 1;
    double lowSize = 0.5;  // as "Tree Low Size" reads
    double highSize = 2;   // as "Tree High Size" reads: added at most to the low size
    std::optional<AltitudeBand> altitude;
    std::optional<DegreeRange> slope;
    double radius = 0;                   // 0: no room of its own
    std::optional<std::string> density;  // an image's path, or kPaintedDensity
    std::optional<ClumpRule> clumps;
    // The density image once loaded (the table's reader only names it); not compared.
    std::shared_ptr<const DensityMask> densityMask;

    friend bool operator==(const Species& a, const Species& b) {
        auto bandEq = [](const std::optional<AltitudeBand>& x,
                         const std::optional<AltitudeBand>& y) {
            return x.has_value() == y.has_value() &&
                   (!x || (x->low == y->low && x->high == y->high));
        };
        return a.name == b.name && a.weight == b.weight && a.lowSize == b.lowSize &&
               a.highSize == b.highSize && bandEq(a.altitude, b.altitude) && a.slope == b.slope &&
               a.radius == b.radius && a.density == b.density && a.clumps == b.clumps;
    }
};

inline constexpr std::string_view kPaintedDensity = "painted";
inline constexpr std::int64_t kSpeciesTableVersion = 1;
// A map run keeps a record's species in a byte, beside the mark of the literal name.
inline constexpr std::size_t kMaxSpecies = 255;

struct SpeciesTable {
    std::vector<Species> rows;
    friend bool operator==(const SpeciesTable&, const SpeciesTable&) = default;
};

// The table in `text`; a ConversionError naming `source`, the row, the key and the value
// when anything in it cannot be used, so that nothing runs on half a table.
SpeciesTable readSpeciesTable(std::string_view text, std::string_view source);
// The table as a file readSpeciesTable reads back to the same table.
std::string writeSpeciesTable(const SpeciesTable& table);
// A starting table: one row per name, weight 1, the windows' start sizes.
SpeciesTable speciesTableFor(std::span<const std::string> names);

// The run's options as `species` grows under them: its own slope range, density and clumps
// in place of the run's; the run's clearings, paths, rotation and the rest for every species.
PlacementOptions optionsFor(const Species& species, const PlacementOptions& run);

// `Only 812 of 1001 objects find room on a 500 × 500 field.` and its question, for a run
// whose species' rooms left too little ground.
std::string speciesShortfall(std::int64_t placed, std::int64_t wanted, std::string_view ground);
std::string speciesQuestion(std::int64_t placed, std::int64_t wanted, std::string_view ground);

// Picks a row by weight: shares are exactly weight / total in expectation. One row takes no
// draw, so a one-row table draws as a one-name run does.
class SpeciesPicker {
  public:
    explicit SpeciesPicker(const SpeciesTable& table);
    std::size_t pick(RandomSource& random) const;
    std::size_t pickFrom(double uniform) const;

  private:
    std::vector<double> mCumulative;  // upper bounds of each row's share of [0, 1)
};

}  // namespace quillow
