// SPDX-License-Identifier: MIT
#include "field/fieldgenerator.h"

#include "core/failure.h"
#include "core/growthfilter.h"
#include "core/numbers.h"
#include "core/objectelement.h"
#include "core/parallelwriter.h"
#include "core/prefault.h"
#include "core/parallel/team.h"
#include "core/spacinggrid.h"
#include "core/tilephases.h"
#include "core/uninitialized.h"
#include "field/fieldstream.h"
#include "field/speciesfield.h"
#include "field/surfacename.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillow {
namespace {

constexpr std::string_view kCountField = FieldInputs::kCountLabel;

// Messages name the fields by the labels the user reads beside them.
double numberIn(std::string_view text, std::string_view label) {
    return inField(label, [&] { return parseNumber(text); });
}

std::string_view surfaceCaption(AltitudeSurface surface) {
    return surface == AltitudeSurface::None ? "Altitudes" : surfaceName(surface).caption;
}

// Room for a number of 15 significant digits with its sign, point and a few zeros after the
// point: enough for the field's usual magnitudes.
constexpr std::size_t kRoomPerNumber = 18;

std::size_t digitsOf(std::size_t k) {
    std::size_t digits = 1;
    while (k >= 10) {
        k /= 10;
        ++digits;
    }
    return digits;
}

// The saved file adds two quotes, CR and LF to every record, in place.
constexpr std::size_t kFileCharactersPerRecord = 4;

// A record's draws after its position: the random altitude and the scale.
// Every record takes these values after its name: x, y, the random altitude, the scale.
constexpr std::uint64_t kValuesPerRecord = 4;

// From the program's source or a stream of it.
template <class Random>
void drawAfterPosition(FieldRecord& r, const FieldSettings& s, std::int64_t k, Random& random) {
    const double randomValue = randomAltitude(random, s.zSize);
    r.altitude = inField(surfaceCaption(s.surface), [&] {
        try {
            return altitudeFor(s.useZPlane, s.altitudeCreation, s.surface, r.x, r.y, s.divisor,
                               s.zSize, randomValue);
        } catch (const DivisionByZeroError&) {
            // "1e-400" and "-0" are 0 too; the user needs to see which answer it was.
            if (s.divisorAnswer.empty()) throw;
            throw DivisionByZeroError("the divisor " + quoteForMessage(s.divisorAnswer) +
                                      " is 0, and the altitude divides by it.");
        }
    });
    const double r4 = random.nextRandom();
    r.scale = r4 * s.highSize + s.lowSize;
    // x and y stay within the field and r * zSize below zSize; only the scale's sum can
    // leave the range of a double.
    if (!std::isfinite(r.scale)) {
        throw OverflowError("\"" + std::string(FieldInputs::kLowSizeLabel) + "\" and " +
                            fieldPrefix(FieldInputs::kHighSizeLabel) + "the scale of eobject" +
                            std::to_string(k) + " is too large a number (from " +
                            describeNumber(s.lowSize) + " and " + describeNumber(s.highSize) +
                            ").");
    }
}

// Spaced runs without name picks or growth rules, on the cores (core/placement.h gives the
// draws): the spacing grid is cut into square tiles, drawn in four phases by the parity of
// their column and row, so that no two tiles drawn at once touch; a tile is drawn on one
// thread, its records in their order. Whatever the threads, the positions are the same.
constexpr std::int64_t kMostTilesAcross = 64;
constexpr std::int64_t kLeastTileCells = 4;
// Records drawn or written by a thread before another one is worth starting.
constexpr std::size_t kRecordsPerThread = 4096;

struct PhasedPoint {
    double x;
    double y;
};
template <class T>
using Scratch = std::vector<T, UninitializedAllocator<T>>;

// Where a phased run placed its records: record k of those that fit is record fits[k] of the
// run (k itself when all fit), at points[where[fits[k]]].
struct PhasedPlacement {
    Pcg32 start{0};  // the run's first draw
    std::uint64_t perRecord = 0;
    Scratch<PhasedPoint> points;
    Scratch<std::uint32_t> where;
    Scratch<std::uint32_t> fits;
    std::size_t kept = 0;
    std::int64_t candidates = 0;

    std::size_t recordOf(std::size_t i) const { return fits.empty() ? i : fits[i]; }
    const PhasedPoint& pointOf(std::size_t i) const { return points[where[recordOf(i)]]; }
};

// Freshly sized without being written, its pages asked for on a few threads at once.
template <class T>
void sizeScratch(Scratch<T>& v, std::size_t n) {
    v.reserve(n);
    adviseLargePages(v.data(), n * sizeof(T));
    prefaultPages(v.data(), n * sizeof(T));
    v.resize(n);
}

bool drawsPhased(const FieldSettings& s, std::int64_t count, const PlacementOptions& options) {
    // A name pick reseeds from the clock: those runs place one record after another.
    return options.spaces() && !s.useMultipleObjects && count > 0;
}

// Runs without spacing whose records are placed one by one, drawn on the cores: each record
// from its own values (core/placement.h).
bool drawsGrownOnCores(const FieldSettings& s, std::int64_t count,
                       const PlacementOptions& options) {
    return !options.spaces() && (options.filters() || options.aligns()) && !s.useMultipleObjects &&
           count > 0;
}

bool standsOnSurface(const FieldSettings& s) {
    return s.useZPlane && s.altitudeCreation && s.surface != AltitudeSurface::None;
}

GroundGradient groundAt(const FieldSettings& s, double x, double y) {
    return standsOnSurface(s) ? surfaceGradient(s.surface, x, y, s.divisor, s.zSize)
                              : GroundGradient{};
}

// The growth rules of a run drawn on the cores: the groves seeded from their own stream.
std::optional<GrowthFilter> growthOnCores(const FieldSettings& s, const PlacementOptions& options,
                                          std::uint64_t base) {
    std::optional<GrowthFilter> growth;
    if (!options.filters()) return growth;
    const double margin = 4 * std::max(std::fabs(s.fieldX), std::fabs(s.fieldY)) * 1e-15;
    growth.emplace(
        options,
        GrowthGround{-s.fieldX / 2, -s.fieldY / 2, s.fieldX / 2, s.fieldY / 2, false, margin},
        ownStream(base, kGrovesRecord).next32());
    return growth;
}

// Whether a candidate at (x, y) stands where the rules let it grow; a keep chance is drawn
// from `own` where it does.
bool grows(const GrowthFilter& growth, const FieldSettings& s, double x, double y, Pcg32& own) {
    if (!growth.standsWell(x, y, [&] { return groundAt(s, x, y); })) return false;
    return !growth.drawsChance() || own.nextRandom() < growth.chanceAt(x, y, 0, 0);
}

PhasedPlacement placePhased(const FieldSettings& s, std::int64_t count,
                            const PlacementOptions& options, RandomSource& random) {
    if (!standsOnSurface(s)) checkSlopeOnFlatGround(options);
    PhasedPlacement placed;
    const auto n = static_cast<std::size_t>(count);
    const std::uint64_t perRecord = kValuesPerRecord + orientationValues(options);
    constexpr std::uint64_t kRetryValues = 2 * (kSpacingTries - 1);
    constexpr std::uint64_t kLeftOverValues = 2 * kSpacingTries;
    const double largest = std::max(std::fabs(s.fieldX), std::fabs(s.fieldY));
    // Written with 15 significant digits, a position moves by up to half a unit in its last
    // digit; kept apart by that much more, the written positions keep the spacing.
    const double spacing = options.spacing + 4 * largest * 1e-15;
    SpacingGrid grid(-s.fieldX / 2, -s.fieldY / 2, s.fieldX / 2, s.fieldY / 2, spacing, n);
    const std::int64_t across = std::max(grid.columns(), grid.rows());
    const std::int64_t tileCells =
        std::max(kLeastTileCells, (across + kMostTilesAcross - 1) / kMostTilesAcross);
    grid.divideIntoTiles(tileCells);
    const std::size_t tiles = static_cast<std::size_t>(grid.tileColumns() * grid.tileRows());
    const unsigned threads = threadsFor(n, kRecordsPerThread);
    const Pcg32 start = random.stream();
    placed.start = start;
    placed.perRecord = perRecord;
    const std::uint64_t base = start.state();
    const std::optional<GrowthFilter> growth = growthOnCores(s, options, base);
    // A candidate grows where the rules let it, its keep chance from `own`.
    const auto growsAt = [&](double px, double py, Pcg32& own) {
        return !growth || grows(*growth, s, px, py, own);
    };
    const auto x = [&](float r) { return static_cast<double>(r) * s.fieldX - s.fieldX / 2; };
    const auto y = [&](float r) { return static_cast<double>(r) * s.fieldY - s.fieldY / 2; };
    const auto tileOf = [&](double px, double py) {
        return grid.tileOfCell(grid.column(px), grid.row(py));
    };
    const auto firstCandidate = [&](Pcg32& stream) {
        const double px = x(stream.nextRandom());
        const double py = y(stream.nextRandom());
        stream.advance(perRecord - 2);
        return std::pair{px, py};
    };

    // Every record's first candidate is the position the run without spacing gives it; its
    // tile is the one that candidate lies in. Sorted by tile, in the records' order within
    // each, so that a tile reads its records one after another.
    constexpr std::size_t kParts = 64;
    const std::size_t parts = std::min(kParts, n);
    Scratch<std::uint32_t> tileOfRecord;
    sizeScratch(tileOfRecord, n);
    std::vector<std::uint32_t> counts(parts * tiles, 0);
    runParts(threads, parts, [&](std::size_t part) {
        const std::size_t begin = partBegin(n, parts, part);
        const std::size_t end = partBegin(n, parts, part + 1);
        Pcg32 stream = start;
        stream.advance(begin * perRecord);
        std::uint32_t* partCounts = counts.data() + part * tiles;
        for (std::size_t k = begin; k < end; ++k) {
            const auto [px, py] = firstCandidate(stream);
            const auto t = static_cast<std::uint32_t>(tileOf(px, py));
            tileOfRecord[k] = t;
            ++partCounts[t];
        }
    });
    std::vector<std::size_t> tileStart(tiles + 1, 0);
    {
        std::size_t at = 0;
        for (std::size_t t = 0; t < tiles; ++t) {
            tileStart[t] = at;
            for (std::size_t part = 0; part < parts; ++part) {
                std::uint32_t& c = counts[part * tiles + t];
                const std::uint32_t inPart = c;
                c = static_cast<std::uint32_t>(at - tileStart[t]);
                at += inPart;
            }
        }
        tileStart[tiles] = at;
    }
    using Point = PhasedPoint;
    Scratch<std::uint32_t> order;
    sizeScratch(order, n);
    Scratch<Point>& points = placed.points;
    sizeScratch(points, n);
    runParts(threads, parts, [&](std::size_t part) {
        const std::size_t begin = partBegin(n, parts, part);
        const std::size_t end = partBegin(n, parts, part + 1);
        Pcg32 stream = start;
        stream.advance(begin * perRecord);
        std::uint32_t* next = counts.data() + part * tiles;
        for (std::size_t k = begin; k < end; ++k) {
            const auto [px, py] = firstCandidate(stream);
            const std::uint32_t t = tileOfRecord[k];
            const std::size_t at = tileStart[t] + next[t]++;
            order[at] = static_cast<std::uint32_t>(k);
            points[at] = {px, py};
        }
    });
    std::vector<std::uint32_t>().swap(counts);

    // A record drawn again stays in its tile; when one finds no room there in kSpacingTries
    // candidates the tile is full, and its records from that one on are left over.
    std::vector<std::uint8_t> leftOver(n, 0);
    std::vector<std::uint8_t> tileFull(tiles, 0);
    const double side = grid.cellWidth() * static_cast<double>(tileCells);
    const double xEnd = grid.left() + std::fabs(s.fieldX);
    const double yEnd = grid.bottom() + std::fabs(s.fieldY);
    std::vector<std::int64_t> tileCandidates(tiles, 0);
    // Compiled apart for runs with and without growth rules: the plain run pays nothing.
    const auto placeTileWith = [&](std::size_t t, auto withGrowth) {
        constexpr bool kGrows = decltype(withGrowth)::value;
        const auto growsHere = [&](double px, double py, Pcg32& own) {
            return !kGrows || grows(*growth, s, px, py, own);
        };
        const auto tc = static_cast<std::int64_t>(t) % grid.tileColumns();
        const auto tr = static_cast<std::int64_t>(t) / grid.tileColumns();
        const double x0 = grid.left() + static_cast<double>(tc) * side;
        const double y0 = grid.bottom() + static_cast<double>(tr) * side;
        // The last tiles reach to the field's edge, whatever lies beyond the grid's cells.
        const double xTo = tc + 1 == grid.tileColumns() ? xEnd : std::min(x0 + side, xEnd);
        const double yTo = tr + 1 == grid.tileRows() ? yEnd : std::min(y0 + side, yEnd);
        const double width = std::max(0.0, xTo - x0);
        const double height = std::max(0.0, yTo - y0);
        Pcg32 retries = start;
        retries.advance(n * perRecord + tileStart[t] * kRetryValues);
        std::int64_t candidates = 0;
        for (std::size_t i = tileStart[t]; i < tileStart[t + 1]; ++i) {
            Point& p = points[i];
            Pcg32 own = kGrows ? ownStream(base, order[i]) : start;
            ++candidates;
            bool clear = growsHere(p.x, p.y, own) && grid.isClear(p.x, p.y);
            for (int tries = 1; tries < kSpacingTries && !clear; ++tries) {
                const double px = x0 + static_cast<double>(retries.nextRandom()) * width;
                const double py = y0 + static_cast<double>(retries.nextRandom()) * height;
                ++candidates;
                // Rounded onto the next tile's edge: that tile may be another thread's.
                if (tileOf(px, py) != t) continue;
                if (growsHere(px, py, own) && grid.isClear(px, py)) {
                    p = {px, py};
                    clear = true;
                }
            }
            if (!clear) {
                for (std::size_t j = i; j < tileStart[t + 1]; ++j) leftOver[order[j]] = 1;
                tileFull[t] = 1;
                break;
            }
            grid.add(p.x, p.y);
        }
        tileCandidates[t] = candidates;
    };
    if (growth)
        placeInTilePhases(grid.tileRows(), grid.tileColumns(), tileStart, threads,
                          [&](std::size_t t) { placeTileWith(t, std::true_type{}); });
    else
        placeInTilePhases(grid.tileRows(), grid.tileColumns(), tileStart, threads,
                          [&](std::size_t t) { placeTileWith(t, std::false_type{}); });
    for (const std::int64_t c : tileCandidates) placed.candidates += c;
    const bool anyLeftOver = std::find(tileFull.begin(), tileFull.end(), 1) != tileFull.end();

    // Back in the records' order: where each record's position stands among the points.
    Scratch<std::uint32_t>& where = tileOfRecord;
    runParts(threads, parts, [&](std::size_t part) {
        for (std::size_t i = partBegin(n, parts, part); i < partBegin(n, parts, part + 1); ++i)
            where[order[i]] = static_cast<std::uint32_t>(i);
    });
    Scratch<std::uint32_t>().swap(order);

    // The records left over, in their order, anywhere on the field; the first that finds no
    // room ends the placing: the field holds no more.
    std::size_t kept = n;
    Scratch<std::uint32_t>& fits = placed.fits;
    if (anyLeftOver) {
        Pcg32 tail = start;
        tail.advance(n * (perRecord + kRetryValues));
        bool full = false;
        for (std::size_t k = 0; k < n && !full; ++k) {
            if (!leftOver[k]) continue;
            Point& p = points[where[k]];
            // Its keep chances now from a stream of its own beyond the records'.
            Pcg32 own = growth ? ownStream(base, n + k) : start;
            bool clear = false;
            for (int tries = 0; tries < kSpacingTries && !clear; ++tries) {
                p = {x(tail.nextRandom()), y(tail.nextRandom())};
                ++placed.candidates;
                clear = growsAt(p.x, p.y, own) && grid.isClear(p.x, p.y);
            }
            if (!clear) {
                full = true;
                break;
            }
            grid.add(p.x, p.y);
            leftOver[k] = 0;
        }
        // The records that fit, numbered in their order.
        kept = static_cast<std::size_t>(std::count(leftOver.begin(), leftOver.end(), 0));
        fits.resize(kept);
        for (std::size_t k = 0, i = 0; k < n; ++k)
            if (!leftOver[k]) fits[i++] = static_cast<std::uint32_t>(k);
    }
    random.advance(n * (perRecord + kRetryValues + kLeftOverValues));
    placed.where = std::move(where);
    placed.kept = kept;
    return placed;
}

// Record k's text, and its values to the views where they take them.
void appendFieldRecord(std::string& text, RunValuesSink* sink, std::size_t k, const FieldRecord& r,
                       bool castShadow, bool receiveShadows,
                       const std::optional<Orientation>& orientation) {
    const FieldElementValues values{static_cast<std::int64_t>(k),
                                    r.name,
                                    r.x,
                                    r.altitude,
                                    r.y,
                                    r.scale,
                                    castShadow,
                                    receiveShadows,
                                    orientation};
    appendObjectElement(text, values);
    if (sink) sink->put(k, values);
}

// A placed record's draws after its position, from where the run without spacing draws
// them: `at` is the draw `stream` stands at, moved on to the record's.
template <class Record>
void drawAfterPhased(const PhasedPlacement& placed, std::size_t i, Pcg32& stream, std::uint64_t& at,
                     Record& r, const FieldSettings& s, const PlacementOptions& options,
                     OrientationDraws* orientation) {
    const PhasedPoint& p = placed.pointOf(i);
    r.x = p.x;
    r.y = p.y;
    const std::uint64_t first = placed.recordOf(i) * placed.perRecord + 2;
    stream.advance(first - at);
    drawAfterPosition(r, s, static_cast<std::int64_t>(i), stream);
    if (orientation) *orientation = drawOrientationDraws(options, stream);
    at = first + placed.perRecord - 2;
}

// Whether a placed record's draws can fail: those runs draw every record before the
// question of how many fit, as one after another does.
bool phasedDrawsCanFail(const FieldSettings& s) {
    const bool onSurface = s.useZPlane && s.altitudeCreation && s.surface != AltitudeSurface::None;
    return fieldDrawsCanFailLate(s) || (onSurface && s.divisor == 0);
}

GroundGradient phasedGround(const FieldSettings& s, double x, double y) {
    const bool onSurface = s.useZPlane && s.altitudeCreation && s.surface != AltitudeSurface::None;
    return onSurface ? surfaceGradient(s.surface, x, y, s.divisor, s.zSize) : GroundGradient{};
}

PlacedFieldRecords phasedRecords(const PhasedPlacement& placement, const FieldSettings& s,
                                 const ObjectNameList& names, RandomSource& random,
                                 const PlacementOptions& options) {
    PlacedFieldRecords placed;
    placed.candidates = placement.candidates;
    const std::size_t kept = placement.kept;
    placed.records.reserve(kept);
    prefaultPages(placed.records.data(), kept * sizeof(FieldRecord));
    placed.records.resize(kept);
    if (options.orients()) placed.orientations.resize(kept);
    if (options.aligns()) placed.grounds.resize(kept);
    const std::string_view name = recordName(false, names, random);
    constexpr std::size_t kParts = 64;
    const std::size_t parts = std::min(kParts, std::max<std::size_t>(kept, 1));
    runParts(threadsFor(kept, kRecordsPerThread), kept == 0 ? 0 : parts, [&](std::size_t part) {
        Pcg32 stream = placement.start;
        std::uint64_t at = 0;
        for (std::size_t i = partBegin(kept, parts, part); i < partBegin(kept, parts, part + 1);
             ++i) {
            FieldRecord& r = placed.records[i];
            r.name = name;
            drawAfterPhased(placement, i, stream, at, r, s, options,
                            options.orients() ? &placed.orientations[i] : nullptr);
            if (options.aligns()) placed.grounds[i] = phasedGround(s, r.x, r.y);
        }
    });
    return placed;
}

// The text of the records that fit, each drawn where it is written.
SceneText writePhasedText(const PhasedPlacement& placement, const FieldSettings& s,
                          const ObjectNameList& names, RandomSource& random,
                          const PlacementOptions& options, RunValuesSink* sink) {
    const std::string_view name = recordName(false, names, random);
    if (sink) sink->start(placement.kept);
    struct Run {
        Pcg32 stream;
        std::uint64_t at;
    };
    return writeRecordsInRuns(
        placement.kept,
        [&](std::size_t) {
            return Run{placement.start, 0};
        },
        [&](Run& run, std::string& text, std::size_t i) {
            FieldRecord r;
            r.name = name;
            OrientationDraws draws;
            drawAfterPhased(placement, i, run.stream, run.at, r, s, options,
                            options.orients() ? &draws : nullptr);
            std::optional<Orientation> orientation;
            if (options.orients()) orientation = orientationOf(draws, options);
            if (options.aligns())
                orientation = alignToGround(*orientation, phasedGround(s, r.x, r.y), options.align,
                                            options.alignMax);
            appendFieldRecord(text, sink, i, r, s.castShadow, s.receiveShadows, orientation);
        },
        writerThreads(placement.kept), kFileCharactersPerRecord);
}

// A run without spacing whose records are placed one by one, on the cores: record k's first
// candidate and its other draws are the run's without options, from value k * v on; its keep
// chances and the candidates it draws again come from its own stream.
PlacedFieldRecords drawGrownRecords(const FieldSettings& s, std::int64_t count,
                                    const ObjectNameList& names, RandomSource& random,
                                    const PlacementOptions& options) {
    PlacedFieldRecords placed;
    const auto n = static_cast<std::size_t>(count);
    const std::uint64_t perRecord = kValuesPerRecord + orientationValues(options);
    const Pcg32 start = random.stream();
    const std::uint64_t base = start.state();
    const std::optional<GrowthFilter> growth = growthOnCores(s, options, base);
    const std::string_view name = recordName(false, names, random);
    placed.records.reserve(n);
    prefaultPages(placed.records.data(), n * sizeof(FieldRecord));
    placed.records.resize(n);
    if (options.orients()) placed.orientations.resize(n);
    if (options.aligns()) placed.grounds.resize(n);
    const auto x = [&](float r) { return static_cast<double>(r) * s.fieldX - s.fieldX / 2; };
    const auto y = [&](float r) { return static_cast<double>(r) * s.fieldY - s.fieldY / 2; };

    // Each part stops at its first record that fails or finds no place: the first such
    // record of the run ends its placing, or fails it.
    struct PartEnd {
        std::size_t stop = std::numeric_limits<std::size_t>::max();
        std::exception_ptr failure;
        std::int64_t candidates = 0;
    };
    constexpr std::size_t kParts = 64;
    const std::size_t parts = std::min(kParts, n);
    std::vector<PartEnd> ends(parts);
    runParts(threadsFor(n, kRecordsPerThread), parts, [&](std::size_t part) {
        PartEnd& end = ends[part];
        const std::size_t begin = partBegin(n, parts, part);
        Pcg32 stream = start;
        stream.advance(begin * perRecord);
        for (std::size_t k = begin; k < partBegin(n, parts, part + 1); ++k) {
            FieldRecord& r = placed.records[k];
            r.name = name;
            r.x = x(stream.nextRandom());
            r.y = y(stream.nextRandom());
            try {
                bool kept = true;
                if (growth) {
                    Pcg32 own = ownStream(base, k);
                    kept = false;
                    for (int tries = 0; tries < kSpacingTries && !kept; ++tries) {
                        if (tries > 0) {
                            r.x = x(own.nextRandom());
                            r.y = y(own.nextRandom());
                        }
                        ++end.candidates;
                        kept = grows(*growth, s, r.x, r.y, own);
                    }
                } else {
                    ++end.candidates;
                }
                if (!kept) {
                    end.stop = k;
                    return;
                }
                drawAfterPosition(r, s, static_cast<std::int64_t>(k), stream);
                if (options.orients())
                    placed.orientations[k] = drawOrientationDraws(options, stream);
                if (options.aligns()) placed.grounds[k] = groundAt(s, r.x, r.y);
            } catch (...) {
                end.failure = std::current_exception();
                end.stop = k;
                return;
            }
        }
    });
    std::size_t kept = n;
    for (const PartEnd& end : ends) {
        placed.candidates += end.candidates;
        if (end.stop == std::numeric_limits<std::size_t>::max()) continue;
        if (end.failure) std::rethrow_exception(end.failure);
        kept = end.stop;
        break;
    }
    placed.records.resize(kept);
    if (options.orients()) placed.orientations.resize(kept);
    if (options.aligns()) placed.grounds.resize(kept);
    random.advance(n * perRecord);
    return placed;
}

}  // namespace

void drawFieldRecordAfterPosition(FieldRecord& record, const FieldSettings& settings,
                                  std::int64_t k, RandomSource& random) {
    drawAfterPosition(record, settings, k, random);
}

FieldSettings readFieldSettings(const FieldInputs& in) {
    FieldSettings s;
    s.surface = in.surface;
    // In the order a record first needs them, so that of two bad fields the first is named.
    s.useMultipleObjects = in.multipleObjects;
    s.fieldX = numberIn(in.fieldX, FieldInputs::kFieldXLabel);
    s.fieldY = numberIn(in.fieldY, FieldInputs::kFieldYLabel);
    s.zSize = numberIn(in.zSize, FieldInputs::kZSizeLabel);
    s.useZPlane = in.useZPlane;
    s.altitudeCreation = in.altitudeCreation;
    s.highSize = numberIn(in.highSize, FieldInputs::kHighSizeLabel);
    s.lowSize = numberIn(in.lowSize, FieldInputs::kLowSizeLabel);
    s.castShadow = in.castShadows;
    s.receiveShadows = in.receiveShadows;
    return s;
}

FieldSettings readFieldSettings(const FieldInputs& inputs, const std::string& divisorAnswer) {
    FieldSettings s = readFieldSettings(inputs);
    s.divisor = divisorAnswer.empty() ? 0 : toDouble(divisorAnswer);
    s.divisorAnswer = divisorAnswer;
    return s;
}

FieldCount countFieldRecords(std::string_view countText) {
    return inField(kCountField, [&] {
        FieldCount count;
        count.entries = toInt32(countText);
        const double built = parseNumber(countText);
        count.limit = toDouble(countText);
        // Records k = 0, 1, ... while k <= built and k <= entries; the output takes those
        // while k <= limit, which is the same number. A negative table has no index 0.
        if (count.entries >= 0 && built >= 0) {
            const double last = std::min(std::floor(std::min(built, count.limit)),
                                         static_cast<double>(count.entries));
            count.records = static_cast<std::int64_t>(last) + 1;
        }
        return count;
    });
}

std::vector<FieldRecord> drawFieldRecords(const FieldSettings& s, std::int64_t count,
                                          const ObjectNameList& names, RandomSource& random) {
    std::vector<FieldRecord> records;
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(count, 0));
    records.reserve(wanted);
    prefaultPages(records.data(), wanted * sizeof(FieldRecord));
    drawFieldRecordsInto(records, s, 0, count, names, random);
    return records;
}

void drawFieldRecordsInto(std::vector<FieldRecord>& records, const FieldSettings& s,
                          std::int64_t first, std::int64_t count, const ObjectNameList& names,
                          RandomSource& random) {
    for (std::int64_t k = first; k < first + count; ++k) {
        // Filled where it stays: a record built aside and copied in costs more than its draws.
        FieldRecord& r = records.emplace_back();
        r.name = recordName(s.useMultipleObjects, names, random);
        r.x = static_cast<double>(random.nextRandom()) * s.fieldX - s.fieldX / 2;
        r.y = static_cast<double>(random.nextRandom()) * s.fieldY - s.fieldY / 2;
        drawAfterPosition(r, s, k, random);
    }
}

PlacedFieldRecords drawPlacedFieldRecords(const FieldSettings& s, std::int64_t count,
                                          const ObjectNameList& names, RandomSource& random,
                                          const PlacementOptions& options) {
    PlacedFieldRecords placed;
    if (!options.placesEach() && !options.orients()) {
        placed.records = drawFieldRecords(s, count, names, random);
        return placed;
    }
    const bool onSurface = s.useZPlane && s.altitudeCreation && s.surface != AltitudeSurface::None;
    if (!onSurface) checkSlopeOnFlatGround(options);
    if (drawsPhased(s, count, options))
        return phasedRecords(placePhased(s, count, options, random), s, names, random, options);
    if (drawsGrownOnCores(s, count, options))
        return drawGrownRecords(s, count, names, random, options);
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(count, 0));
    placed.records.reserve(wanted);
    prefaultPages(placed.records.data(), wanted * sizeof(FieldRecord));
    if (options.orients()) {
        placed.orientations.reserve(wanted);
        prefaultPages(placed.orientations.data(), wanted * sizeof(OrientationDraws));
    }
    std::optional<SpacingGrid> grid;
    double spacing = options.spacing;
    if (options.spaces()) {
        // Written with 15 significant digits, a position moves by up to half a unit in its
        // last digit; kept apart by that much more, the written positions keep the spacing.
        const double largest = std::max(std::fabs(s.fieldX), std::fabs(s.fieldY));
        spacing += 4 * largest * 1e-15;
        grid.emplace(-s.fieldX / 2, -s.fieldY / 2, s.fieldX / 2, s.fieldY / 2, spacing, wanted);
    }
    const double margin = 4 * std::max(std::fabs(s.fieldX), std::fabs(s.fieldY)) * 1e-15;
    std::optional<GrowthFilter> growth;
    if (options.filters())
        growth.emplace(
            options,
            GrowthGround{-s.fieldX / 2, -s.fieldY / 2, s.fieldX / 2, s.fieldY / 2, false, margin},
            random);
    const auto gradientAt = [&](double px, double py) {
        return onSurface ? surfaceGradient(s.surface, px, py, s.divisor, s.zSize)
                         : GroundGradient{};
    };
    if (options.aligns()) placed.grounds.reserve(wanted);
    // Without name picks, which reseed, the positions of the records to come are known ahead,
    // if their first candidates fit: their cells are asked for two records early.
    const bool lookAhead = grid && !s.useMultipleObjects && !growth;
    const auto drawsPerRecord =
        static_cast<unsigned>(kValuesPerRecord + orientationValues(options));
    const auto x = [&](float r) { return static_cast<double>(r) * s.fieldX - s.fieldX / 2; };
    const auto y = [&](float r) { return static_cast<double>(r) * s.fieldY - s.fieldY / 2; };
    for (std::int64_t k = 0; k < count; ++k) {
        FieldRecord r;
        r.name = recordName(s.useMultipleObjects, names, random);
        bool clear = false;
        for (int tries = 0; tries < kSpacingTries && !clear; ++tries) {
            r.x = x(random.nextRandom());
            r.y = y(random.nextRandom());
            clear =
                (!growth || growth->keeps(
                                r.x, r.y, 0, 0, [&] { return gradientAt(r.x, r.y); }, random)) &&
                (!grid || grid->isClear(r.x, r.y));
            ++placed.candidates;
        }
        if (!clear) break;  // the field holds no more
        if (grid) grid->add(r.x, r.y);
        if (lookAhead) {
            const unsigned ahead = 2 * drawsPerRecord - 2;
            grid->prefetch(x(random.peekRandom(ahead)), y(random.peekRandom(ahead + 1)));
        }
        drawAfterPosition(r, s, k, random);
        placed.records.push_back(r);
        if (options.orients()) placed.orientations.push_back(drawOrientationDraws(options, random));
        if (options.aligns()) placed.grounds.push_back(gradientAt(r.x, r.y));
    }
    return placed;
}

SceneText drawAndWriteFieldText(const FieldSettings& s, std::int64_t count,
                                const ObjectNameList& names, RandomSource& random, unsigned threads,
                                const PlacementOptions& options, RunValuesSink* sink) {
    const auto inOrder = [&] {
        if (!options.orients()) {
            const std::vector<FieldRecord> records = drawFieldRecords(s, count, names, random);
            return writeFieldText(records, s.castShadow, s.receiveShadows, {}, {}, {}, sink);
        }
        const PlacedFieldRecords placed = drawPlacedFieldRecords(s, count, names, random, options);
        return writeFieldText(placed.records, s.castShadow, s.receiveShadows, placed.orientations,
                              options, placed.grounds, sink);
    };
    // A name pick reseeds from the clock: its records can only be drawn one after another;
    // so are runs whose candidates may be drawn again.
    if (s.useMultipleObjects || count <= 0 || options.placesEach()) return inOrder();

    const auto records = static_cast<std::size_t>(count);
    const Pcg32 start = random.stream();
    const std::string_view name = recordName(false, names, random);
    const std::uint64_t valuesPerRecord = kValuesPerRecord + orientationValues(options);
    try {
        if (sink) sink->start(records);
        SceneText scene = writeRecordsInRuns(
            records,
            [&](std::size_t begin) {
                Pcg32 stream = start;
                stream.advance(begin * valuesPerRecord);
                return stream;
            },
            [&](Pcg32& stream, std::string& text, std::size_t k) {
                FieldRecord r;
                r.name = name;
                r.x = static_cast<double>(stream.nextRandom()) * s.fieldX - s.fieldX / 2;
                r.y = static_cast<double>(stream.nextRandom()) * s.fieldY - s.fieldY / 2;
                drawAfterPosition(r, s, static_cast<std::int64_t>(k), stream);
                std::optional<Orientation> orientation;
                if (options.orients())
                    orientation = orientationOf(drawOrientationDraws(options, stream), options);
                appendFieldRecord(text, sink, k, r, s.castShadow, s.receiveShadows, orientation);
            },
            threads == 0 ? writerThreads(records) : threads, kFileCharactersPerRecord);
        random.advance(records * valuesPerRecord);
        return scene;
    } catch (const TooLargeError&) {
        throw;
    } catch (const Failure&) {
        // A record that fails: drawn again in order, the same failure comes out, and the
        // source stands where drawing in order leaves it.
    }
    return inOrder();
}

SceneText writeFieldText(std::span<const FieldRecord> records, bool castShadow, bool receiveShadows,
                         std::span<const OrientationDraws> orientations,
                         const PlacementOptions& options, std::span<const GroundGradient> grounds,
                         RunValuesSink* sink) {
    if (sink) sink->start(records.size());
    // Turned once, not in both of the writer's passes.
    const std::vector<Orientation> turned =
        orientationsOf(orientations, options, writerThreads(orientations.size()));
    const auto append = [&](std::string& text, std::size_t k) {
        const FieldRecord& r = records[k];
        std::optional<Orientation> orientation;
        if (!turned.empty()) orientation = turned[k];
        if (!grounds.empty())
            orientation = alignToGround(*orientation, grounds[k], options.align, options.alignMax);
        appendFieldRecord(text, sink, k, r, castShadow, receiveShadows, orientation);
    };
    return writeRecords(records.size(), append, writerThreads(records.size()),
                        kFileCharactersPerRecord);
}

std::string sceneFileBytes(SceneText&& scene) {
    std::string bytes = std::move(scene.text);
    const std::vector<std::size_t> ends = std::move(scene.recordEnds);
    constexpr std::size_t kAdded = 4;  // two quotes, CR, LF
    const std::size_t oldSize = bytes.size();
    bytes.resize(oldSize + kAdded * ends.size());
    // Moving the records right from the last one keeps every source intact until it is read.
    char* data = bytes.data();
    for (std::size_t k = ends.size(); k-- > 0;) {
        const std::size_t begin = k == 0 ? 0 : ends[k - 1];
        const std::size_t length = ends[k] - begin;
        char* line = data + begin + kAdded * k;
        std::memmove(line + 1, data + begin, length);
        line[0] = '"';
        line[1 + length] = '"';
        line[2 + length] = '\r';
        line[3 + length] = '\n';
    }
    return bytes;
}

std::uint64_t runBytes(std::int64_t records, std::size_t longestName,
                       const PlacementOptions& options) {
    if (records <= 0) return 0;
    constexpr std::size_t kBothFlags = 14 + 18;
    std::size_t perRecord = sizeof(FieldRecord) + sizeof(std::size_t) + shortestRecordLength() +
                            kBothFlags + 4 * (kRoomPerNumber - 1) +
                            digitsOf(static_cast<std::size_t>(records - 1)) - 1 +
                            kFileCharactersPerRecord;
    // `  orientation { ( ` and ` ) }` around four singles of up to 10 characters each.
    constexpr std::size_t kOrientationChunk = 18 + 4 + 3 + 4 * 10;
    // A cell of 32 bytes for every two positions, and room for the crowded cells' overflow;
    // drawn in tiles, each record's position, where it stands and its place in its tile.
    constexpr std::size_t kSpacingGrid = 16 + 12 + 16 + 4 + 4;
    if (options.orients())
        perRecord += sizeof(OrientationDraws) + sizeof(Orientation) + kOrientationChunk;
    if (options.spaces()) perRecord += kSpacingGrid;
    if (options.aligns()) perRecord += sizeof(GroundGradient);
    // In doubles: a long name times a large count would overflow.
    const double bytes =
        static_cast<double>(records) * (static_cast<double>(perRecord) + longestName);
    if (bytes >= 0x1p64) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(bytes);
}

FieldGenerator::FieldGenerator(const FieldInputs& inputs, Dialogs& dialogs,
                               const ObjectNameList& names, RandomSource& random, FileWriter& files)
    : mInputs(inputs),
      mDialogs(dialogs),
      mNames(names),
      mRandom(random),
      mFiles(files),
      mBudget(MemoryBudget::freeNow()) {}

std::uint64_t leastTextCharacters(std::int64_t records, std::size_t shortestName) {
    if (records <= 0) return 0;
    const auto count = static_cast<std::uint64_t>(records);
    std::uint64_t characters = count * (shortestRecordLength() + shortestName);
    // The shortest record numbers its object with one digit; eobject10 on take one more.
    for (std::uint64_t from = 10; from < count; from *= 10) characters += count - from;
    return characters;
}

std::string FieldGenerator::reasonNotToShow(std::int64_t records) const {
    if (!mTextBoxRoom || records <= 0) return {};
    std::size_t shortestName = kStartObjectName.size();
    if (mInputs.multipleObjects) {
        shortestName = std::numeric_limits<std::size_t>::max();
        for (const std::string& name : mNames.names())
            shortestName = std::min(shortestName, name.size());
        if (shortestName == std::numeric_limits<std::size_t>::max()) shortestName = 0;
    }
    const std::uint64_t least = leastTextCharacters(records, shortestName);
    const auto breaks = static_cast<std::uint64_t>(records) - 1;
    const TextBoxRoom& room = *mTextBoxRoom;
    if (room.mostCharacters != 0 &&
        least > room.mostCharacters - std::min(breaks, room.mostCharacters)) {
        return "their text would have at least " + std::to_string(least) +
               " characters, and the box holds at most " + std::to_string(room.mostCharacters);
    }
    const double showing = static_cast<double>(least) * room.bytesPerCharacter;
    if (room.budget.bytes() != 0 && !room.budget.allows(showing)) {
        return "showing them would need at least " + describeBytes(showing) + " of memory, and " +
               describeBytes(static_cast<double>(room.budget.bytes())) + " is free";
    }
    return {};
}

FieldOutput FieldGenerator::run() {
    checkPlacement(mPlacement);
    RunRandom runRandom(mPlacement, mRandom);
    RandomSource& random = runRandom.source();
    const AltitudeSurface surface = mInputs.surface;
    const std::string divisorAnswer =
        surface == AltitudeSurface::None ? std::string() : askDivisorAnswer(surface, mDialogs);

    const std::string& countText = mInputs.count;
    const FieldCount count = countFieldRecords(countText);
    std::size_t longestName = kStartObjectName.size();
    if (mInputs.multipleObjects)
        for (const std::string& name : mNames.names())
            longestName = std::max(longestName, name.size());
    if (mSpecies)
        for (const Species& species : mSpecies->rows)
            longestName = std::max(longestName, species.name.size());
    const std::uint64_t needed = runBytes(count.records, longestName, mPlacement);
    if (needed > mBudget.bytes()) {
        throw TooLargeError(fieldPrefix(kCountField) + quoteForMessage(countText) + " asks for " +
                            std::to_string(count.records) + " records, which need at least " +
                            describeBytes(static_cast<double>(needed)) +
                            " of memory; this computer has " +
                            describeBytes(static_cast<double>(mBudget.bytes())) + " free.");
    }

    FieldSettings settings;
    if (count.records > 0) {
        settings = readFieldSettings(mInputs, divisorAnswer);
    }

    // A text that cannot be shown would be built only to be refused: the question comes
    // first, with the reason, and the file is the only way out.
    std::optional<std::string> earlyPath;
    if (const std::string reason = reasonNotToShow(count.records); !reason.empty()) {
        std::string question = fieldPrefix(kCountField);
        question += quoteForMessage(countText);
        question += " gives " + std::to_string(count.records);
        question += " records, too many to show in the text box (" + reason;
        question += "). Would you like to save them to a file instead?";
        if (!mDialogs.askYesNo(question))
            return FieldOutput{FieldOutput::Destination::None, {}, {}};
        earlyPath = mDialogs.promptText(kSavePathPrompt);
        // Cancel, before anything was built.
        if (earlyPath->empty()) return FieldOutput{FieldOutput::Destination::None, {}, {}};
    }

    SceneText scene;
    std::int64_t records = count.records;  // fewer when the spacing leaves no room
    std::int64_t candidates = 0;
    if (count.records > 0) {
        try {
            if (mSpecies) {
                const PlacedFieldRecords placed =
                    drawSpeciesFieldRecords(settings, count.records, *mSpecies, random, mPlacement);
                const auto kept = static_cast<std::int64_t>(placed.records.size());
                if (kept < count.records) {
                    if (!mDialogs.askYesNo(
                            speciesQuestion(kept, count.records,
                                            "a " + formatNumber(settings.fieldX) + " × " +
                                                formatNumber(settings.fieldY) + " field"))) {
                        return FieldOutput{FieldOutput::Destination::None, {}, {}};
                    }
                    records = kept;
                }
                scene = writeFieldText(placed.records, settings.castShadow, settings.receiveShadows,
                                       placed.orientations, mPlacement, placed.grounds, mSink);
            } else if (!mPlacement.placesEach()) {
                scene = drawAndWriteFieldText(settings, count.records, mNames, random, 0,
                                              mPlacement, mSink);
            } else if (drawsPhased(settings, count.records, mPlacement) &&
                       !phasedDrawsCanFail(settings)) {
                // No record can fail once placed: each is drawn where it is written.
                const PhasedPlacement placed =
                    placePhased(settings, count.records, mPlacement, random);
                const auto kept = static_cast<std::int64_t>(placed.kept);
                if (kept < count.records) {
                    const std::string field = "a " + formatNumber(settings.fieldX) + " × " +
                                              formatNumber(settings.fieldY) + " field";
                    if (!mDialogs.askYesNo(
                            placementQuestion(kept, count.records, mPlacement, field))) {
                        return FieldOutput{FieldOutput::Destination::None, {}, {}};
                    }
                    records = kept;
                }
                scene = writePhasedText(placed, settings, mNames, random, mPlacement, mSink);
                if (mPlacement.filters()) candidates = placed.candidates;
            } else {
                const PlacedFieldRecords placed =
                    drawPlacedFieldRecords(settings, count.records, mNames, random, mPlacement);
                const auto kept = static_cast<std::int64_t>(placed.records.size());
                if (kept < count.records) {
                    const std::string field = "a " + formatNumber(settings.fieldX) + " × " +
                                              formatNumber(settings.fieldY) + " field";
                    if (!mDialogs.askYesNo(
                            placementQuestion(kept, count.records, mPlacement, field))) {
                        return FieldOutput{FieldOutput::Destination::None, {}, {}};
                    }
                    records = kept;
                }
                scene = writeFieldText(placed.records, settings.castShadow, settings.receiveShadows,
                                       placed.orientations, mPlacement, placed.grounds, mSink);
                if (mPlacement.filters()) candidates = placed.candidates;
            }
        } catch (const std::bad_alloc&) {
            throw TooLargeError(fieldPrefix(kCountField) + quoteForMessage(countText) +
                                " asks for " + std::to_string(count.records) +
                                " records, more than the memory left can hold.");
        }
    }

    // Only the last hundred reached: nothing repaints in between, so one caption shows what
    // counting every hundred would.
    if (mProgress && records > 0) mProgress((records - 1) / 100 * 100);

    if (!earlyPath && !mDialogs.askYesNo(kOutputQuestion)) {
        FieldOutput output;
        output.scene = std::move(scene);
        output.candidates = candidates;
        return output;
    }
    FieldOutput output;
    output.destination = FieldOutput::Destination::File;
    output.candidates = candidates;
    output.path = earlyPath ? *earlyPath : mDialogs.promptText(kSavePathPrompt);
    std::string bytes;
    try {
        bytes = sceneFileBytes(std::move(scene));
    } catch (const std::bad_alloc&) {
        throw TooLargeError("The file " + quoteForMessage(output.path) +
                            " was not saved: the memory left cannot hold its lines.");
    }
    mFiles.writeFile(output.path, bytes);
    return output;
}

}  // namespace quillow
