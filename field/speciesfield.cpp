// SPDX-License-Identifier: MIT
#include "field/speciesfield.h"

#include "core/failure.h"
#include "core/growthfilter.h"
#include "core/parallel/team.h"
#include "core/prefault.h"
#include "core/radiusgrid.h"
#include "core/tilephases.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillow {
namespace {

// The tile size follows from these two: with 1000 cells across, (1000 + 63) / 64 gives tiles of 16
// cells and so 63 of them; with 100 across the same sum gives 2, which is also the least allowed.
constexpr std::int64_t kMostTilesAcross = 64;
constexpr std::int64_t kLeastTileCells = 2;
constexpr std::size_t kRecordsPerThread = 4096;
// The work is cut by this count and not by the number of threads. Each part moves its own copy of
// the stream to where its first record's values begin, so how the work is cut does not show in the
// records.
constexpr std::size_t kParts = 64;

// What a species run needs of a row: its room, the ground it takes and its growth rules
// (clearings, density, groves; the slope is checked as the ground).
struct PhasedRow {
    // 0 means the species keeps no room itself. An empty optional below means that check is
    // skipped.
    double room = 0;
    std::optional<AltitudeBand> band;
    std::optional<SlopeRange> slope;
    std::optional<GrowthFilter> growth;
};

// A species run on the cores (speciesfield.h gives its draws): every record first finds, from
// its own values, a candidate on its species' ground; with rooms, the records are then placed
// tile by tile in four phases of the room grid, and those left over after the tiles in their
// order.
PlacedFieldRecords drawSpeciesOnCores(const FieldSettings& s, std::int64_t count,
                                      const SpeciesTable& table, RandomSource& random,
                                      const PlacementOptions& options,
                                      const std::vector<PhasedRow>& rows,
                                      const std::vector<FieldSettings>& sizes, double largest) {
    PlacedFieldRecords placed;
    const auto n = static_cast<std::size_t>(count);
    const bool picks = table.rows.size() > 1;
    // The 4 are x, y, the random altitude and the scale. Every record owns this many values
    // whether it uses them or not, so record k's begin at k * perRecord and can be reached without
    // drawing those before it.
    const std::uint64_t perRecord = (picks ? 1 : 0) + 4 + orientationValues(options);
    // Two values for each candidate after the first, which comes from the record's own values.
    constexpr std::uint64_t kRetryValues = 2 * (kSpacingTries - 1);
    const std::uint64_t first = picks ? 1 : 0;  // x's place among a record's values
    // Stays empty when no species has a room; the code below then takes the branch that needs no
    // tiles.
    std::optional<RadiusGrid> grid;
    std::int64_t tileCells = 0;
    if (largest > 0) {
        grid.emplace(-s.fieldX / 2, -s.fieldY / 2, s.fieldX / 2, s.fieldY / 2, largest, n);
        const std::int64_t across = std::max(grid->columns(), grid->rows());
        tileCells = std::max(kLeastTileCells, (across + kMostTilesAcross - 1) / kMostTilesAcross);
        grid->divideIntoTiles(tileCells);
    }
    const auto tiles =
        grid ? static_cast<std::size_t>(grid->tileColumns() * grid->tileRows()) : std::size_t{1};
    const unsigned threads = threadsFor(n, kRecordsPerThread);
    // The threads work from copies of this stream. The caller's source is moved on once, by a
    // fixed amount, after the placing.
    const Pcg32 start = random.stream();
    const std::uint64_t base = start.state();
    const SpeciesPicker picker(table);
    const bool onSurface = s.useZPlane && s.altitudeCreation && s.surface != AltitudeSurface::None;
    const auto gradientAt = [&](double x, double y) {
        return onSurface ? surfaceGradient(s.surface, x, y, s.divisor, s.zSize) : GroundGradient{};
    };
    // Whether a candidate lies on its species' ground and grows there, a keep chance drawn
    // from `own` where the rules draw one.
    const auto onGround = [&](const PhasedRow& row, double x, double y, Pcg32& own) {
        // Both range tests are written as a negated "inside", so a height or slope that is not a
        // number is refused rather than let through.
        if (row.band) {
            const double ground =
                altitudeFor(s.useZPlane, s.altitudeCreation, s.surface, x, y, s.divisor, s.zSize, 0)
                    .value_or(0);
            if (!(ground >= row.band->low && ground <= row.band->high)) return false;
        }
        if (row.slope) {
            const double slope = slopeDegrees(gradientAt(x, y));
            if (!(slope >= row.slope->low && slope <= row.slope->high)) return false;
        }
        if (row.growth) {
            if (!row.growth->standsWell(x, y, [&] { return gradientAt(x, y); })) return false;
            // The chance comes last, so a value is taken from `own` only for a candidate that
            // passed all the other checks. The number of values taken therefore varies, which is
            // why `own` has to be a stream apart from the counted ones.
            if (row.growth->drawsChance() && !(own.nextRandom() < row.growth->chanceAt(x, y, 0, 0)))
                return false;
        }
        return true;
    };
    // Needs the grid, so it is called only in the branch with rooms. The ground is asked first: a
    // candidate that then finds no room has already used up its keep chance.
    const auto fits = [&](const PhasedRow& row, double x, double y, Pcg32& own) {
        return onGround(row, x, y, own) && grid->isClear(x, y, row.room);
    };
    // Maps a drawn value onto a field centred on 0: with fieldX 100, a value of 0.25 gives 25 - 50
    // = -25.
    const auto x = [&](float r) { return static_cast<double>(r) * s.fieldX - s.fieldX / 2; };
    const auto y = [&](float r) { return static_cast<double>(r) * s.fieldY - s.fieldY / 2; };

    // What the first pass leaves for the later ones. The position is replaced when a record is
    // placed elsewhere; the species stays as picked.
    struct Drawn {
        double x;
        double y;
        std::uint32_t species;
        std::uint32_t tile;
        std::uint16_t tries;  // the candidates drawn to find its ground
        bool found;
    };
    std::vector<Drawn> drawn(n);
    const std::size_t parts = std::min(kParts, n);
    runParts(threads, parts, [&](std::size_t part) {
        Pcg32 stream = start;
        const std::size_t begin = partBegin(n, parts, part);
        // With 5 values a record, a part that begins at record 200 skips 1000 values.
        stream.advance(begin * perRecord);
        for (std::size_t k = begin; k < partBegin(n, parts, part + 1); ++k) {
            Drawn& d = drawn[k];
            d.species =
                static_cast<std::uint32_t>(picks ? picker.pickFrom(stream.nextRandom()) : 0);
            d.x = x(stream.nextRandom());
            d.y = y(stream.nextRandom());
            // Steps over the altitude, scale and orientation values, which the last pass reads
            // once it is known which records are kept. With a pick and 5 values a record, 5 - 1 -
            // 2 = 2 are skipped.
            stream.advance(perRecord - first - 2);
            const PhasedRow& row = rows[d.species];
            // Redraws come from a stream numbered by the record, so a record that needs many does
            // not shift the values of the next.
            Pcg32 own = ownStream(base, k);
            // Starts at 1 for the candidate already drawn. If the second one is accepted, the
            // loop's last increment leaves 2, the number drawn; if none is, it ends at
            // kSpacingTries.
            int tries = 1;
            d.found = onGround(row, d.x, d.y, own);
            for (; tries < kSpacingTries && !d.found; ++tries) {
                d.x = x(own.nextRandom());
                d.y = y(own.nextRandom());
                d.found = onGround(row, d.x, d.y, own);
            }
            d.tries = static_cast<std::uint16_t>(tries);
            d.tile = grid ? static_cast<std::uint32_t>(grid->tileOf(d.x, d.y)) : 0;
        }
    });

    // Bytes rather than vector<bool>: threads set flags of neighbouring records at the same time,
    // and packed bits would share memory between them.
    std::vector<std::uint8_t> leftOver(n, 0);
    if (!grid) {
        // Without rooms the first record whose ground holds no candidate ends the placing.
        for (std::size_t k = 0; k < n; ++k) {
            // The record that ends the placing still counts its candidates; those after it do not.
            placed.candidates += drawn[k].tries;
            if (drawn[k].found) continue;
            std::fill(leftOver.begin() + static_cast<std::ptrdiff_t>(k), leftOver.end(), 1);
            break;
        }
        // Moves by the whole run's values even when the placing ended early, so what is drawn next
        // does not depend on how many records were kept.
        random.advance(n * perRecord);
    } else {
        // Each tile's records in their order; one that found no ground is left over.
        std::vector<std::size_t> tileStart(tiles + 1, 0);
        for (std::size_t k = 0; k < n; ++k) {
            placed.candidates += drawn[k].tries;
            if (drawn[k].found)
                ++tileStart[drawn[k].tile + 1];
            else
                leftOver[k] = 1;
        }
        for (std::size_t t = 0; t < tiles; ++t) tileStart[t + 1] += tileStart[t];
        std::vector<std::uint32_t> order(tileStart[tiles]);
        {
            std::vector<std::size_t> next(tileStart.begin(), tileStart.end() - 1);
            // Going through k upwards keeps each tile's records in run order.
            for (std::size_t k = 0; k < n; ++k)
                if (drawn[k].found) order[next[drawn[k].tile]++] = static_cast<std::uint32_t>(k);
        }

        // One counter a tile, so that threads do not write to a shared total; they are added up
        // after the phases.
        std::vector<std::int64_t> tileCandidates(tiles, 0);
        const double side = grid->cellWidth() * static_cast<double>(tileCells);
        // The absolute size keeps the end to the right of left() when the field size is negative.
        const double xEnd = grid->left() + std::fabs(s.fieldX);
        const double yEnd = grid->bottom() + std::fabs(s.fieldY);
        // Places one tile's records one after another. It writes only its own records' entries and
        // its own counter, and draws from its own stretch of values, so its draws do not depend on
        // when other tiles run.
        const auto placeTile = [&](std::size_t t) {
            const auto tc = static_cast<std::int64_t>(t) % grid->tileColumns();
            const auto tr = static_cast<std::int64_t>(t) / grid->tileColumns();
            const double x0 = grid->left() + static_cast<double>(tc) * side;
            const double y0 = grid->bottom() + static_cast<double>(tr) * side;
            // The last tile ends at the field's edge: a field 100 wide with tiles of 30 has its
            // fourth tile from 90 to 100.
            const double xTo = tc + 1 == grid->tileColumns() ? xEnd : std::min(x0 + side, xEnd);
            const double yTo = tr + 1 == grid->tileRows() ? yEnd : std::min(y0 + side, yEnd);
            // Rounding could put the tile's start just past the field's end; the width is then 0,
            // not negative.
            const double width = std::max(0.0, xTo - x0);
            const double height = std::max(0.0, yTo - y0);
            Pcg32 retries = start;
            // Each record placed in an earlier tile has kRetryValues set aside, and a tile draws
            // at most that many for each of its own, so the stretches of two tiles cannot overlap.
            retries.advance(n * perRecord + tileStart[t] * kRetryValues);
            std::vector<std::uint8_t> full(rows.size(), 0);
            std::int64_t candidates = 0;
            for (std::size_t i = tileStart[t]; i < tileStart[t + 1]; ++i) {
                const std::size_t k = order[i];
                Drawn& d = drawn[k];
                const PhasedRow& row = rows[d.species];
                // After one record of a species has used up its tries here, later ones of that
                // species go straight to the left-over pass, which saves a full round of tries for
                // each.
                if (full[d.species]) {
                    leftOver[k] = 1;
                    continue;
                }
                // Its first candidate stands on its ground already.
                bool clear = grid->isClear(d.x, d.y, row.room);
                // Numbered from n on, apart from the streams 0 to n - 1 of the first pass.
                Pcg32 own = ownStream(base, n + k);
                for (int tries = 1; tries < kSpacingTries && !clear; ++tries) {
                    const double px = x0 + static_cast<double>(retries.nextRandom()) * width;
                    const double py = y0 + static_cast<double>(retries.nextRandom()) * height;
                    // Counted before the tile test, so a candidate refused there still uses up a
                    // try and appears in the total.
                    ++candidates;
                    // Rounded onto the next tile's edge: that tile may be another thread's.
                    if (grid->tileOf(px, py) != t) continue;
                    if (fits(row, px, py, own)) {
                        d.x = px;
                        d.y = py;
                        clear = true;
                    }
                }
                if (!clear) {
                    full[d.species] = 1;
                    leftOver[k] = 1;
                    continue;
                }
                // Added at once, so the tile's next record is checked against it.
                grid->add(d.x, d.y, row.room);
            }
            tileCandidates[t] = candidates;
        };
        placeInTilePhases(grid->tileRows(), grid->tileColumns(), tileStart, threads, placeTile);
        for (const std::int64_t c : tileCandidates) placed.candidates += c;

        // The records left over, in their order, anywhere on the field, each from its own
        // values; the first that finds no room ends the placing. The ground does not change
        // as records are placed: each one's first candidate on its species' ground is found
        // beforehand, on the cores.
        const std::uint64_t tailValues = n * (perRecord + kRetryValues);
        std::vector<std::uint32_t> late;
        for (std::size_t k = 0; k < n; ++k)
            if (leftOver[k]) late.push_back(static_cast<std::uint32_t>(k));
        struct OnGround {
            bool found;
            int tries;  // the candidates drawn up to it
            double x;
            double y;
            Pcg32 own;  // its keep chances from there on
        };
        // `start` only fills the stream's place until the record's part sets its own.
        std::vector<OnGround> firstOnGround(late.size(), OnGround{false, 0, 0, 0, start});
        const std::size_t lateParts = std::min(kParts, std::max<std::size_t>(late.size(), 1));
        runParts(threadsFor(late.size(), kRecordsPerThread), late.empty() ? 0 : lateParts,
                 [&](std::size_t part) {
                     for (std::size_t i = partBegin(late.size(), lateParts, part);
                          i < partBegin(late.size(), lateParts, part + 1); ++i) {
                         Pcg32 stream = start;
                         // The stretch is chosen by the record's number, not by its place in
                         // `late`, so it stays the same whichever other records are left over.
                         stream.advance(tailValues + late[i] * 2 * std::uint64_t{kSpacingTries});
                         const PhasedRow& row = rows[drawn[late[i]].species];
                         OnGround& g = firstOnGround[i];
                         // These are the values for a record that finds no ground: all its
                         // candidates count as drawn.
                         g = {false, kSpacingTries, 0, 0, ownStream(base, 2 * n + late[i])};
                         for (int tries = 0; tries < kSpacingTries; ++tries) {
                             const double px = x(stream.nextRandom());
                             const double py = y(stream.nextRandom());
                             if (onGround(row, px, py, g.own)) {
                                 g.found = true;
                                 g.tries = tries + 1;
                                 g.x = px;
                                 g.y = py;
                                 break;
                             }
                         }
                     }
                 });
        // On one thread, because whether a record finds room depends on those added just before
        // it.
        for (std::size_t i = 0; i < late.size(); ++i) {
            const std::size_t k = late[i];
            Drawn& d = drawn[k];
            const PhasedRow& row = rows[d.species];
            OnGround& g = firstOnGround[i];
            placed.candidates += g.tries;
            bool clear = false;
            if (g.found) {
                d.x = g.x;
                d.y = g.y;
                clear = grid->isClear(d.x, d.y, row.room);
                Pcg32 stream = start;
                if (!clear)
                    stream.advance(tailValues + k * 2 * std::uint64_t{kSpacingTries} +
                                   2 * static_cast<std::uint64_t>(g.tries));
                for (int tries = g.tries; tries < kSpacingTries && !clear; ++tries) {
                    d.x = x(stream.nextRandom());
                    d.y = y(stream.nextRandom());
                    ++placed.candidates;
                    clear = fits(row, d.x, d.y, g.own);
                }
            }
            // This record and the later left-over ones keep their flag and are dropped. Records
            // already placed in tiles stay, even those with higher numbers, so the kept numbers
            // can have gaps.
            if (!clear) break;
            grid->add(d.x, d.y, row.room);
            leftOver[k] = 0;
        }
        // The full allowance of all three stretches, however few of the values were used.
        random.advance(n * (perRecord + kRetryValues + 2 * kSpacingTries));
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        if (!leftOver[k]) kept.push_back(static_cast<std::uint32_t>(k));

    const std::size_t m = kept.size();
    // Sized before the threads start, so each part writes to elements of its own and nothing is
    // moved.
    placed.records.resize(m);
    if (options.orients()) placed.orientations.resize(m);
    if (options.aligns()) placed.grounds.resize(m);
    const std::size_t writeParts = std::min(kParts, std::max<std::size_t>(m, 1));
    runParts(threadsFor(m, kRecordsPerThread), m == 0 ? 0 : writeParts, [&](std::size_t part) {
        RandomSource source = random;
        Pcg32 stream = start;
        // Values of the run already passed by `stream`, counted from `start`.
        std::uint64_t at = 0;
        for (std::size_t i = partBegin(m, writeParts, part); i < partBegin(m, writeParts, part + 1);
             ++i) {
            const std::size_t k = kept[i];
            const Drawn& d = drawn[k];
            FieldRecord& r = placed.records[i];
            r.name = table.rows[d.species].name;
            r.x = d.x;
            r.y = d.y;
            const std::uint64_t after = k * perRecord + first + 2;
            // Skips from the end of the last kept record to just after this one's x and y. With 5
            // values a record and a pick, going from record 3 to 7 means from 20 to 7 * 5 + 3 =
            // 38, so 18.
            stream.advance(after - at);
            source.continueFrom(stream);
            drawFieldRecordAfterPosition(r, sizes[d.species], static_cast<std::int64_t>(i), source);
            if (options.orients()) placed.orientations[i] = drawOrientationDraws(options, source);
            stream = source.stream();
            // Holds only if the altitude, scale and orientation draws take exactly the values
            // perRecord counts for them. A draw added there must be added to perRecord too, or the
            // later records of the part read shifted values.
            at = k * perRecord + perRecord;
            if (options.aligns()) placed.grounds[i] = gradientAt(r.x, r.y);
        }
    });
    return placed;
}

}  // namespace

// Must agree with the room worked out in drawSpeciesFieldRecords: the larger of radius and spacing
// is above 0 when either is.
bool speciesKeepRoom(const SpeciesTable& table, const PlacementOptions& options) {
    if (options.spaces()) return true;
    return std::any_of(table.rows.begin(), table.rows.end(),
                       [](const Species& s) { return s.radius > 0; });
}

// Turns the table into one PhasedRow and one set of sizes for each species, both indexed like
// table.rows, and then runs the placing. Every row is checked before anything is drawn, and also
// when count is 0 or less.
PlacedFieldRecords drawSpeciesFieldRecords(const FieldSettings& s, std::int64_t count,
                                           const SpeciesTable& table, RandomSource& random,
                                           const PlacementOptions& options) {
    // Written with 15 significant digits, a position moves by up to half a unit in its last
    // digit; kept apart by that much more, the written positions keep their room.
    const double margin = 4 * std::max(std::fabs(s.fieldX), std::fabs(s.fieldY)) * 1e-15;
    const bool onSurface = s.useZPlane && s.altitudeCreation && s.surface != AltitudeSurface::None;
    const std::uint64_t base = random.stream().state();
    std::vector<PhasedRow> rows(table.rows.size());
    std::vector<FieldSettings> sizes;
    double largest = 0;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const Species& species = table.rows[i];
        PlacementOptions own = optionsFor(species, options);
        inField(species.name, [&] { checkPlacement(own); });
        if (!onSurface) inField(species.name, [&] { checkSlopeOnFlatGround(own); });
        PhasedRow& row = rows[i];
        const double room = std::max(species.radius, options.spacing);
        // Without a room the margin is left out: a tiny room of margin alone would call for a
        // grid.
        row.room = room > 0 ? room + margin : 0;
        // The grid is built from this largest room; 0 for all rows means no grid.
        largest = std::max(largest, row.room);
        row.band = species.altitude;
        row.slope = own.slope;
        // The slope is checked as the ground; the rest grows under the species' own rules,
        // its groves seeded from a stream of their own.
        own.slope.reset();
        if (own.filters())
            row.growth.emplace(own,
                               GrowthGround{-s.fieldX / 2, -s.fieldY / 2, s.fieldX / 2,
                                            s.fieldY / 2, false, margin},
                               ownStream(base, kGrovesRecord - i).next32());
        // Only the size limits differ from the run's settings, so altitude and scale are drawn by
        // the same code for every species.
        FieldSettings sized = s;
        sized.lowSize = species.lowSize;
        sized.highSize = species.highSize;
        sizes.push_back(sized);
    }
    // Returns with no records and the caller's source not moved on. The placing relies on having
    // at least one record.
    if (count <= 0) return {};
    return drawSpeciesOnCores(s, count, table, random, options, rows, sizes, largest);
}

}  // namespace quillow
