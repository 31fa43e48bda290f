// SPDX-License-Identifier: MIT
#include "field/speciesfield.h"

#include "core/failure.h"
#include "core/growthfilter.h"
#include "core/radiusgrid.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillow {

bool speciesKeepRoom(const SpeciesTable& table, const PlacementOptions& options) {
    if (options.spaces()) return true;
    return std::any_of(table.rows.begin(), table.rows.end(),
                       [](const Species& s) { return s.radius > 0; });
}

PlacedFieldRecords drawSpeciesFieldRecords(const FieldSettings& s, std::int64_t count,
                                           const SpeciesTable& table, RandomSource& random,
                                           const PlacementOptions& options) {
    PlacedFieldRecords placed;
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(count, 0));
    placed.records.reserve(wanted);
    if (options.orients()) placed.orientations.reserve(wanted);

    // Written with 15 significant digits, a position moves by up to half a unit in its last
    // digit; kept apart by that much more, the written positions keep their room.
    const double margin = 4 * std::max(std::fabs(s.fieldX), std::fabs(s.fieldY)) * 1e-15;
    std::vector<double> rooms;
    std::vector<FieldSettings> sizes;
    double largest = 0;
    for (const Species& species : table.rows) {
        const double room = std::max(species.radius, options.spacing);
        rooms.push_back(room > 0 ? room + margin : 0);
        largest = std::max(largest, rooms.back());
        FieldSettings own = s;
        own.lowSize = species.lowSize;
        own.highSize = species.highSize;
        sizes.push_back(own);
    }
    std::optional<RadiusGrid> grid;
    if (largest > 0)
        grid.emplace(-s.fieldX / 2, -s.fieldY / 2, s.fieldX / 2, s.fieldY / 2, largest, wanted);

    // Each species grows under its own rules; a filter with groves draws their seed, in the
    // table's order, before the first record.
    const bool onSurface = s.useZPlane && s.altitudeCreation && s.surface != AltitudeSurface::None;
    std::vector<std::optional<GrowthFilter>> growth(table.rows.size());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const PlacementOptions own = optionsFor(table.rows[i], options);
        inField(table.rows[i].name, [&] { checkPlacement(own); });
        if (!onSurface) inField(table.rows[i].name, [&] { checkSlopeOnFlatGround(own); });
        if (own.filters())
            growth[i].emplace(own,
                              GrowthGround{-s.fieldX / 2, -s.fieldY / 2, s.fieldX / 2, s.fieldY / 2,
                                           false, margin},
                              random);
    }
    const auto gradientAt = [&](double px, double py) {
        return onSurface ? surfaceGradient(s.surface, px, py, s.divisor, s.zSize)
                         : GroundGradient{};
    };
    if (options.aligns()) placed.grounds.reserve(wanted);
    const SpeciesPicker picker(table);
    const auto groundIn = [&](const AltitudeBand& band, double x, double y) {
        const double ground =
            altitudeFor(s.useZPlane, s.altitudeCreation, s.surface, x, y, s.divisor, s.zSize, 0)
                .value_or(0);
        return ground >= band.low && ground <= band.high;
    };
    for (std::int64_t k = 0; k < count; ++k) {
        const std::size_t i = picker.pick(random);
        const Species& species = table.rows[i];
        FieldRecord r;
        r.name = species.name;
        bool fits = false;
        for (int tries = 0; tries < kSpacingTries && !fits; ++tries) {
            r.x = static_cast<double>(random.nextRandom()) * s.fieldX - s.fieldX / 2;
            r.y = static_cast<double>(random.nextRandom()) * s.fieldY - s.fieldY / 2;
            fits =
                (!species.altitude || groundIn(*species.altitude, r.x, r.y)) &&
                (!growth[i] || growth[i]->keeps(
                                   r.x, r.y, 0, 0, [&] { return gradientAt(r.x, r.y); }, random)) &&
                (!grid || grid->isClear(r.x, r.y, rooms[i]));
            ++placed.candidates;
        }
        if (!fits) break;  // the field holds no more of this species
        if (grid) grid->add(r.x, r.y, rooms[i]);
        drawFieldRecordAfterPosition(r, sizes[i], k, random);
        placed.records.push_back(r);
        if (options.orients()) placed.orientations.push_back(drawOrientationDraws(options, random));
        if (options.aligns()) placed.grounds.push_back(gradientAt(r.x, r.y));
    }
    return placed;
}

}  // namespace quillow
