// SPDX-License-Identifier: MIT
#include "heightmap/mapgenerator.h"

#include "core/failure.h"
#include "core/growthfilter.h"
#include "core/numbers.h"
#include "core/objectelement.h"
#include "core/parallelwriter.h"
#include "core/prefault.h"
#include "core/growthfilter.h"
#include "core/radiusgrid.h"
#include "core/spacinggrid.h"
#include "core/tilephases.h"
#include "core/parallel/team.h"
#include "heightmap/altitudeband.h"
#include "heightmap/terrainheight.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>

namespace quillow {
namespace {

// A position as a reader of the record gets it back: single precision written to its seven
// significant digits.
double asWritten(float value) {
    char buffer[kMaxNumberLength];
    double back = 0;
    std::from_chars(buffer, writeNumber(buffer, value), back);
    return back;
}

static_assert(ObjectNameList::kCapacity < MapDraw::kLiteralName);

// A size whose draws end the drawing (in the grid, or beyond 16 bits) less often than this,
// of the 2^24 draws there are, would keep a record drawing for a very long time.
constexpr std::int64_t kLeastEndingDraws = 256;

// The first of the 2^24 draws r whose index, nearbyint(size × r / 2^24 - 1), exceeds
// `bound`; the index grows with r.
std::int64_t firstDrawAbove(double size, double bound) {
    std::int64_t low = 0;
    std::int64_t high = std::int64_t{1} << 24;
    while (low < high) {
        const std::int64_t mid = low + (high - low) / 2;
        if (std::nearbyint(size * (static_cast<double>(mid) * 0x1p-24) - 1) > bound)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// How many of the 2^24 draws r end the drawing of an index for a size whose largest draw
// reaches index 0: those giving an index from 0 to `last`, and those beyond 16 bits, which
// fail.
std::int64_t endingDraws(double size, std::int32_t last) {
    constexpr std::int64_t kDraws = std::int64_t{1} << 24;
    constexpr double kHighest = std::numeric_limits<std::int16_t>::max();
    const double lastInGrid = std::min<double>(last, kHighest);
    const std::int64_t missing = firstDrawAbove(size, kHighest) - firstDrawAbove(size, lastInGrid);
    return kDraws - firstDrawAbove(size, -1) - missing;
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

// The checks of one axis that need no draw, made before its first draw.
void checkAxis(Setting& setting, const HeightMap& map, std::int32_t last, bool alongX) {
    const double size = setting.read();
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    if (setting.leavesACell) return;
    const std::string_view label = setting.label;
    const std::string_view text = setting.text;
    // The index grows with the draw and passes every whole number from -1 up, so a cell of
    // the grid can be drawn exactly when the largest draw reaches index 0.
    constexpr double kLargestDraw = 1.0 - 0x1p-24;
    if (!(std::nearbyint(size * kLargestDraw - 1) >= 0)) {
        throw IndexError(fieldWithText(label, text) + " leaves no " + (alongX ? "column" : "row") +
                         " of the height map (0 to " + std::to_string(last) +
                         ") for an object to land in.");
    }
    if (endingDraws(size, last) < kLeastEndingDraws) {
        throw IndexError(fieldWithText(label, text) + " lets an object land in a " +
                         (alongX ? "column" : "row") + " of the height map (0 to " +
                         std::to_string(last) + ") for fewer than 1 in " +
                         std::to_string((std::int64_t{1} << 24) / kLeastEndingDraws) +
                         " random draws.");
    }
    setting.leavesACell = true;
}

// Where one draw puts an index: in the grid, outside it (drawn again), or beyond 16 bits.
enum class Landing : std::uint8_t { InGrid, Again, Overflow };

struct Drawn {
    Landing landing;
    std::int16_t index;
};

Drawn land(double size, std::int32_t last, double r) {
    const double drawn = std::nearbyint(size * r - 1);
    if (!(drawn >= std::numeric_limits<std::int16_t>::min() &&
          drawn <= std::numeric_limits<std::int16_t>::max()))
        return {Landing::Overflow, 0};
    const auto index = static_cast<std::int16_t>(drawn);
    return {index >= 0 && index <= last ? Landing::InGrid : Landing::Again, index};
}

// An index drawn until it lands in the grid, from an axis already checked.
template <class Random>
std::int16_t drawCheckedIndex(const Setting& setting, Random& random, std::int32_t last) {
    for (;;) {
        const double r = random.nextRandom();
        const Drawn drawn = land(setting.value, last, r);
        if (drawn.landing == Landing::InGrid) return drawn.index;
        if (drawn.landing == Landing::Overflow) {
            // The product alone would not tell the user which text to change.
            throw OverflowError(fieldWithText(setting.label, setting.text) +
                                " gives the cell index " +
                                describeNumber(std::nearbyint(setting.value * r - 1)) +
                                ", which does not fit in a 16-bit integer (-32768 to 32767).");
        }
    }
}

std::int16_t drawIndex(Setting& setting, const HeightMap& map, RandomSource& random,
                       std::int32_t last, bool alongX) {
    checkAxis(setting, map, last, alongX);
    return drawCheckedIndex(setting, random, last);
}

bool fits16(std::int32_t value) {
    return value >= std::numeric_limits<std::int16_t>::min() &&
           value <= std::numeric_limits<std::int16_t>::max();
}

// The cell's height times the multiplier; OverflowError beyond 16 bits, naming the cell.
std::int16_t altitudeOf(const HeightMap& map, std::int16_t X, std::int16_t Y, std::int16_t m) {
    const std::uint8_t height = map.heightAt(X, Y);
    const std::int32_t product = std::int32_t{height} * m;
    if (!fits16(product)) {
        throw OverflowError("Cell (" + std::to_string(X) + ", " + std::to_string(Y) +
                            ") has the height " + std::to_string(height) + ", and " +
                            std::to_string(height) + " times the \"" +
                            std::string(kMultiplierLabel) + "\" " + std::to_string(m) + " is " +
                            std::to_string(product) +
                            ", which does not fit in a 16-bit integer (-32768 to 32767).");
    }
    return static_cast<std::int16_t>(product);
}

// The last index a size text lets the draws reach, in the grid: -1 when none.
std::int32_t lastReached(double size, std::int32_t last) {
    constexpr double kLargestDraw = 1.0 - 0x1p-24;
    const double reached = std::nearbyint(size * kLargestDraw - 1);
    if (!(reached >= 0)) return -1;
    return reached >= last ? last : static_cast<std::int32_t>(reached);
}

[[noreturn]] void throwOutgrown(std::int64_t records) {
    throw TooLargeError("The scene text outgrew the memory available after " +
                        std::to_string(records) + " records.");
}

// Runs `draw`, which counts its records in `n` and the last hundred reached in `shown`;
// however it ends, the caption then gets that hundred once. A run that outgrows memory fails
// saying after how many records.
template <class Draw>
void drawShowingProgress(const Progress& progress, const std::int64_t& n, const std::int64_t& shown,
                         Draw&& draw) {
    const auto showProgress = [&] {
        if (progress && shown >= 0) progress(shown);
    };
    try {
        draw();
    } catch (const std::bad_alloc&) {
        showProgress();
        throwOutgrown(n);
    } catch (const std::length_error&) {
        showProgress();
        throwOutgrown(n);
    } catch (...) {
        showProgress();
        throw;
    }
    showProgress();
}

struct MapSettings {
    explicit MapSettings(const MapInputs& inputs)
        : count{MapInputs::kObjectCountLabel, inputs.objectCount, parseNumber},
          fieldX{MapInputs::kFieldXLabel, inputs.fieldX, toDouble},
          fieldY{MapInputs::kFieldYLabel, inputs.fieldY, toDouble},
          highSize{MapInputs::kHighSizeLabel, inputs.highSize, parseNumber},
          lowSize{MapInputs::kLowSizeLabel, inputs.lowSize, parseNumber} {}

    Setting count;
    Setting fieldX;
    Setting fieldY;
    Setting highSize;
    Setting lowSize;

    // Before the first record, as drawing in order checks it.
    void requireRoomFor(double records) const {
        requireMemory(records * static_cast<double>(shortestRecordLength()),
                      fieldWithText(MapInputs::kObjectCountLabel, count.text) + " asks for " +
                          describeNumber(records) + " records, which");
    }
};

// ---- Drawing on several threads ----

// Where a record's draws stand: X drawn until it lands in the grid, then Y likewise, then
// the fractions of x and y, then the scale.
enum Wanted : std::uint8_t { kWantX, kWantY, kWantFractionX, kWantFractionY, kWantScale };
constexpr int kPlaces = 5;

// One piece of the stream of values: [begin, end).
struct Piece {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    // Followed from each place a record can stand at when the piece starts: where it stands
    // at the end, the records completed, and whether an index beyond 16 bits stopped it.
    std::array<std::uint8_t, kPlaces> endPlace{};
    std::array<std::uint64_t, kPlaces> completed{};
    std::array<bool, kPlaces> overflows{};
    // Once the pieces are tied together: where the piece really starts.
    std::uint8_t place = kWantX;
    std::uint64_t firstRecord = 0;
};

struct Axes {
    double sizeX;
    std::int32_t lastX;
    double sizeY;
    std::int32_t lastY;
};

void follow(Piece& piece, Pcg32 stream, const Axes& axes) {
    std::array<std::uint8_t, kPlaces> place{kWantX, kWantY, kWantFractionX, kWantFractionY,
                                            kWantScale};
    std::array<std::uint64_t, kPlaces> completed{};
    std::array<bool, kPlaces> stopped{};
    for (std::uint64_t at = piece.begin; at < piece.end; ++at) {
        const double r = stream.nextRandom();
        const Landing x = land(axes.sizeX, axes.lastX, r).landing;
        const Landing y = land(axes.sizeY, axes.lastY, r).landing;
        bool going = false;
        for (int s = 0; s < kPlaces; ++s) {
            if (stopped[s]) continue;
            going = true;
            switch (place[s]) {
                case kWantX:
                    if (x == Landing::Overflow) stopped[s] = true;
                    if (x == Landing::InGrid) place[s] = kWantY;
                    break;
                case kWantY:
                    if (y == Landing::Overflow) stopped[s] = true;
                    if (y == Landing::InGrid) place[s] = kWantFractionX;
                    break;
                case kWantScale:
                    place[s] = kWantX;
                    ++completed[s];
                    break;
                default:
                    ++place[s];
                    break;
            }
        }
        if (!going) break;
    }
    piece.endPlace = place;
    piece.completed = completed;
    piece.overflows = stopped;
}

// A record's positions, altitude and name once all its draws are in; false when its altitude
// or scale cannot be written, which fails the run.
bool completeRecord(MapDraw& d, const HeightMap& map, std::int16_t m) {
    d.x = static_cast<float>(d.X + static_cast<double>(d.x));
    d.y = static_cast<float>(d.Y + static_cast<double>(d.y));
    d.name = MapDraw::kLiteralName;
    const std::int32_t product = std::int32_t{map.heightAt(d.X, d.Y)} * m;
    d.altitude = static_cast<std::int16_t>(product);
    return fits16(product) && std::isfinite(d.scale);
}

struct PieceDrawn {
    std::uint64_t end = 0;  // the place in the stream after the run's last value, if here
    bool fits = true;       // every record completed here can be written
};

// Draws the piece's records from where it really starts, as far as record `records`. The
// fractions wait in x and y for the cell; a record begun in an earlier piece is completed
// afterwards by the caller, every other one at its scale.
// `check(k, d)` is called for every record completed here, on the piece's thread.
template <class Check>
PieceDrawn drawPiece(const Piece& piece, Pcg32 stream, const Axes& axes, double high, double low,
                     std::uint64_t records, const HeightMap& map, std::int16_t m, MapDraw* draws,
                     const Check& check) {
    PieceDrawn result;
    // Each record is checked a few records after it is drawn, what the check reads asked for
    // meanwhile.
    constexpr std::size_t kLead = Check::lead();
    std::array<std::uint64_t, kLead == 0 ? 1 : kLead> waiting{};
    std::size_t waited = 0;
    const auto later = [&](std::uint64_t k, MapDraw& d) {
        if constexpr (kLead == 0) {
            check(k, d);
        } else {
            check.prefetch(d);
            std::uint64_t& slot = waiting[waited % kLead];
            if (waited >= kLead) check(slot, draws[slot]);
            slot = k;
            ++waited;
        }
    };
    std::uint8_t place = piece.place;
    std::uint64_t record = piece.firstRecord;
    const std::uint64_t begunBefore = piece.place == kWantX ? records : piece.firstRecord;
    for (std::uint64_t at = piece.begin; at < piece.end && record < records; ++at) {
        const float r = stream.nextRandom();
        MapDraw& d = draws[record];
        switch (place) {
            case kWantX: {
                const Drawn drawn = land(axes.sizeX, axes.lastX, r);
                if (drawn.landing == Landing::InGrid) {
                    d.X = drawn.index;
                    place = kWantY;
                }
                break;
            }
            case kWantY: {
                const Drawn drawn = land(axes.sizeY, axes.lastY, r);
                if (drawn.landing == Landing::InGrid) {
                    d.Y = drawn.index;
                    place = kWantFractionX;
                }
                break;
            }
            case kWantFractionX:
                d.x = r;
                place = kWantFractionY;
                break;
            case kWantFractionY:
                d.y = r;
                place = kWantScale;
                break;
            case kWantScale:
                d.scale = static_cast<double>(r) * high + low;
                if (record != begunBefore) {
                    result.fits = completeRecord(d, map, m) && result.fits;
                    later(record, d);
                }
                place = kWantX;
                if (++record == records) result.end = at + 1;
                break;
        }
    }
    if constexpr (kLead > 0)
        for (std::size_t i = waited > kLead ? waited - kLead : 0; i < waited; ++i)
            check(waiting[i % kLead], draws[waiting[i % kLead]]);
    return result;
}

// The values a record takes on average: each index until it lands, then three.
double valuesPerRecord(const Axes& axes) {
    constexpr double kDraws = 0x1p24;
    const auto landings = [](double size, std::int32_t last) {
        // Every 2^24 draw, counted by the first draws whose index passes -1 and `last`.
        const std::int64_t inGrid =
            firstDrawAbove(size, std::min<double>(last, 32767)) - firstDrawAbove(size, -1);
        return std::max<double>(static_cast<double>(inGrid), 1);
    };
    return kDraws / landings(axes.sizeX, axes.lastX) + kDraws / landings(axes.sizeY, axes.lastY) +
           3;
}

// Below this many records one thread draws them sooner than several start.
constexpr std::uint64_t kLeastRecordsOnThreads = 4096;
constexpr std::uint64_t kLeastPiece = 4096;
// Pieces to a thread: a thread held back by the system then delays a few pieces only.
constexpr std::uint64_t kPiecesPerThread = 8;
constexpr double kMostFollowedAtOnce = 0x1p27;

}  // namespace

std::int16_t askMultiplier(Dialogs& dialogs) { return askMultiplier(dialogs, std::nullopt); }

std::int16_t askMultiplier(Dialogs& dialogs, std::optional<std::string_view> suggested) {
    const std::string answer = dialogs.promptText(kMultiplierPrompt, std::nullopt, suggested);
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

MapDraws drawMapRecordsInOrder(const MapInputs& inputs, const HeightMap& map, std::int16_t m,
                               const ObjectNameList& names, RandomSource& random,
                               const Progress& progress) {
    MapSettings settings(inputs);
    MapDraws result;
    auto& draws = result.records;
    std::int64_t n = 0;
    std::int64_t shown = -1;  // the last hundred reached
    drawShowingProgress(progress, n, shown, [&] {
        for (;;) {
            const double count = settings.count.read();
            if (static_cast<double>(n) >= count) break;
            if (n == 0) {
                settings.requireRoomFor(std::ceil(count));
                const auto records = static_cast<std::size_t>(std::ceil(count));
                draws.reserve(records);
                prefaultPages(draws.data(), records * sizeof(MapDraw));
            }

            // Filled where it stays, rather than built aside and copied in.
            MapDraw& draw = draws.emplace_back();
            const std::int16_t X = drawIndex(settings.fieldX, map, random, map.maxX(), true);
            const std::int16_t Y = drawIndex(settings.fieldY, map, random, map.maxY(), false);
            draw.name =
                inputs.multipleObjects
                    ? static_cast<std::uint8_t>(&names.pickName(random) - names.names().data())
                    : MapDraw::kLiteralName;
            draw.x = static_cast<float>(X + static_cast<double>(random.nextRandom()));
            draw.X = X;
            draw.Y = Y;
            draw.altitude = altitudeOf(map, X, Y, m);
            draw.y = static_cast<float>(Y + static_cast<double>(random.nextRandom()));
            const double r = random.nextRandom();
            const double high = settings.highSize.read();
            const double low = settings.lowSize.read();
            // Rounding is left to the writing, on its threads; only a sum beyond a double
            // fails, and it fails here, in the order of the records.
            draw.scale = r * high + low;
            if (!std::isfinite(draw.scale))
                inField(MapInputs::kHighSizeLabel, [&] { return roundDigits(draw.scale, 13); });

            if (n % 100 == 0) shown = n;
            ++n;
        }
    });
    return result;
}

namespace {

// drawMapRecordsOnThreads, calling `check(k, d)` for every record drawn on the threads as it
// is completed, there; `checked` tells whether they all were (not when drawn in order).
template <class Check>
MapDraws drawCheckedOnThreads(const MapInputs& inputs, const HeightMap& map, std::int16_t m,
                              const ObjectNameList& names, RandomSource& random, unsigned threads,
                              const Progress& progress, const Check& check, bool& checked) {
    checked = false;
    const auto inOrder = [&] {
        return drawMapRecordsInOrder(inputs, map, m, names, random, progress);
    };
    // A name pick reseeds from the clock: its records can only be drawn one after another.
    if (inputs.multipleObjects) return inOrder();
    // Everything that needs no draw is checked first, in the order drawing in order meets
    // it; what fails there is left to drawing in order, which fails the same way.
    MapSettings settings(inputs);
    std::uint64_t records = 0;  // 0: left to drawing in order
    try {
        const double count = settings.count.read();
        if (count >= kLeastRecordsOnThreads) {
            settings.requireRoomFor(std::ceil(count));
            checkAxis(settings.fieldX, map, map.maxX(), true);
            checkAxis(settings.fieldY, map, map.maxY(), false);
            settings.highSize.read();
            settings.lowSize.read();
            records = static_cast<std::uint64_t>(std::ceil(count));
        }
    } catch (const Failure&) {
        records = 0;
    }
    if (records == 0) return inOrder();
    if (threads == 0) threads = writerThreads(records);
    if (threads <= 1) return inOrder();

    MapDraws result;
    std::vector<Piece> pieces;
    try {
        result.records.resize(records);
    } catch (const std::bad_alloc&) {
        return inOrder();
    } catch (const std::length_error&) {
        return inOrder();
    }
    const Axes axes{settings.fieldX.value, map.maxX(), settings.fieldY.value, map.maxY()};
    const double high = settings.highSize.value;
    const double low = settings.lowSize.value;
    const Pcg32 start = random.stream();
    const auto streamAt = [&](std::uint64_t at) {
        Pcg32 stream = start;
        stream.advance(at);
        return stream;
    };

    // Follow pieces of the stream until they hold every record, tying each to the last.
    const double perRecord = valuesPerRecord(axes);
    std::uint8_t place = kWantX;
    std::uint64_t reached = 0;  // records completed before the next piece
    std::uint64_t followed = 0;
    std::size_t tied = 0;
    while (reached < records) {
        const double wanted = static_cast<double>(records - reached) * perRecord * 1.02 + 1024;
        // In batches, so that a run failing early is found early.
        const auto length = static_cast<std::uint64_t>(std::min(wanted, kMostFollowedAtOnce));
        const std::uint64_t pieceLength =
            std::max<std::uint64_t>(kLeastPiece, length / (kPiecesPerThread * threads) + 1);
        const std::size_t first = pieces.size();
        for (std::uint64_t at = followed; at < followed + length; at += pieceLength)
            pieces.push_back({at, std::min(at + pieceLength, followed + length)});
        followed += length;
        runParts(threads, pieces.size() - first, [&](std::size_t i) {
            Piece& piece = pieces[first + i];
            follow(piece, streamAt(piece.begin), axes);
        });
        for (; tied < pieces.size() && reached < records; ++tied) {
            Piece& piece = pieces[tied];
            piece.place = place;
            piece.firstRecord = reached;
            // An index beyond 16 bits before the last record: the run fails, as in order.
            if (piece.overflows[place] && reached + piece.completed[place] < records)
                return inOrder();
            reached += piece.completed[place];
            place = piece.endPlace[place];
        }
    }
    pieces.resize(tied);

    std::atomic<std::uint64_t> used{0};
    std::atomic<bool> failed{false};
    MapDraw* draws = result.records.data();
    runParts(threads, pieces.size(), [&](std::size_t i) {
        const PieceDrawn drawn = drawPiece(pieces[i], streamAt(pieces[i].begin), axes, high, low,
                                           records, map, m, draws, check);
        if (drawn.end != 0) used.store(drawn.end);
        if (!drawn.fits) failed.store(true, std::memory_order_relaxed);
    });
    // The records whose draws began in one piece and ended in a later one, each once.
    std::uint64_t completed = records;
    for (const Piece& piece : pieces) {
        if (piece.place == kWantX || piece.firstRecord == completed) continue;
        completed = piece.firstRecord;
        if (!completeRecord(draws[completed], map, m)) failed.store(true);
        check(completed, draws[completed]);
    }
    if (failed.load()) return inOrder();
    checked = true;
    random.advance(used.load());
    if (progress) progress(static_cast<std::int64_t>((records - 1) / 100 * 100));
    return result;
}

}  // namespace

MapDraws drawMapRecordsOnThreads(const MapInputs& inputs, const HeightMap& map, std::int16_t m,
                                 const ObjectNameList& names, RandomSource& random,
                                 unsigned threads, const Progress& progress) {
    struct NoCheck {
        static constexpr std::size_t lead() { return 0; }
        void operator()(std::uint64_t, const MapDraw&) const {}
        void prefetch(const MapDraw&) const {}
    };
    bool checked = false;
    return drawCheckedOnThreads(inputs, map, m, names, random, threads, progress, NoCheck{},
                                checked);
}

MapDraws drawMapRecords(const MapInputs& inputs, const HeightMap& map, std::int16_t m,
                        const ObjectNameList& names, RandomSource& random,
                        const Progress& progress) {
    return drawMapRecordsOnThreads(inputs, map, m, names, random, 0, progress);
}

namespace {

// A species run's kinds on the map: the pick by weight, each kind's band and growth rules,
// and the rooms they keep from each other. Without a table: no draw, nothing kept off.
class SpeciesGrowth {
  public:
    SpeciesGrowth() = default;
    SpeciesGrowth(const SpeciesTable& table, const PlacementOptions& options, const HeightMap& map,
                  std::int32_t lastX, std::int32_t lastY, const GrowthGround& ground,
                  std::size_t capacity, RandomSource& random)
        : mPicker(table) {
        double largest = 0;
        for (const Species& kind : table.rows) {
            std::optional<AltitudeBand> band = kind.altitude ? kind.altitude : options.band;
            // A band outside every cell the draws reach would draw for ever.
            if (band && !anyCellInBand(map, *band, lastX, lastY))
                throw IndexError(fieldPrefix(kind.name) + emptyBandMessage(*band));
            mBands.push_back(band);
            const PlacementOptions own = optionsFor(kind, options);
            inField(kind.name, [&] {
                checkPlacement(own);
                checkDensityForCells(own, std::int64_t{map.maxX()} + 1,
                                     std::int64_t{map.maxY()} + 1);
            });
            mGrowth.emplace_back();
            if (own.filters()) mGrowth.back().emplace(own, ground, random);
            const double room = std::max(kind.radius, options.spacing);
            mRooms.push_back(room > 0 ? room + ground.margin : 0);
            largest = std::max(largest, mRooms.back());
        }
        if (largest > 0) mGrid.emplace(0, 0, lastX + 1.0, lastY + 1.0, largest, capacity);
    }

    std::size_t pick(RandomSource& random) const { return mPicker ? mPicker->pick(random) : 0; }
    // Before the map is known (no grid: the first draw fails), no band and no rules.
    const std::optional<AltitudeBand>& band(std::size_t kind) const {
        static const std::optional<AltitudeBand> kNone;
        return kind < mBands.size() ? mBands[kind] : kNone;
    }
    GrowthFilter* growth(std::size_t kind) {
        return kind < mGrowth.size() && mGrowth[kind] ? &*mGrowth[kind] : nullptr;
    }
    bool isClear(std::size_t kind, double x, double y) const {
        return !mGrid || mGrid->isClear(x, y, mRooms[kind]);
    }
    void add(std::size_t kind, double x, double y) {
        if (mGrid) mGrid->add(x, y, mRooms[kind]);
    }

  private:
    std::optional<SpeciesPicker> mPicker;
    std::vector<std::optional<AltitudeBand>> mBands;
    std::vector<std::optional<GrowthFilter>> mGrowth;
    std::vector<double> mRooms;
    std::optional<RadiusGrid> mGrid;
};

// Whether a placed run is drawn on the cores (core/placement.h gives its draws): one with a
// spacing, growth rules or kinds, without name picks; with rooms, only on a map whose every
// height times the multiplier fits 16 bits (so that no place drawn in a tile can fail).
bool drawsOnCores(const MapInputs& inputs, const HeightMap& map, std::int16_t m,
                  const PlacementOptions& options, const SpeciesTable* species) {
    if (!map.hasGrid() || (inputs.multipleObjects && !species)) return false;
    // A band alone draws in order, as it streams in pieces.
    if (!(options.spaces() || options.filters() || species)) return false;
    // Without rooms a failing record fails the run in order; in the tiles none may fail.
    if (!options.spaces() && !species) return true;
    std::uint8_t tallest = 0;
    for (const std::int32_t x : map.columns())
        for (const std::uint8_t h : map.column(x)) tallest = std::max(tallest, h);
    return fits16(std::int32_t{tallest} * m);
}

// The least and the most squared rise of the terrain's triangles (heightmap/terrainheight.h,
// step 1) under each block of kBlock × kBlock cells: where a block's slopes all lie in a range
// or all outside it, a candidate there needs no look at its own triangle.
class SlopeBlocks {
  public:
    static constexpr std::int32_t kBlock = 16;

    SlopeBlocks(const HeightMap& map, double multiplier)
        : mColumns((map.maxX() + kBlock) / kBlock),
          mRows((map.maxY() + kBlock) / kBlock),
          mBlocks(static_cast<std::size_t>(mColumns) * static_cast<std::size_t>(mRows)),
          mEndX(map.maxX() + 1.0),
          mEndY(map.maxY() + 1.0) {
        // Each axis's points (MapAxis, step 1) and the cells whose heights they take.
        struct Axis {
            std::vector<double> at;
            std::vector<std::int32_t> cell;
        };
        const auto axisOf = [](std::int32_t max) {
            const MapAxis axis(max, 1);
            Axis a;
            for (std::size_t j = 0; j < axis.points(); ++j) {
                a.at.push_back(axis.at(j));
                a.cell.push_back(axis.cell(j));
            }
            return a;
        };
        const Axis across = axisOf(map.maxX());
        const Axis down = axisOf(map.maxY());
        const std::size_t spanCount = down.at.size() - 1;
        std::vector<double> perSpan(spanCount);
        for (std::size_t j = 0; j + 1 < down.at.size(); ++j)
            perSpan[j] = 1 / (down.at[j + 1] - down.at[j]);
        const bool fine = map.isFine();
        // A candidate in cell X lies in span X or X + 1 between the terrain's points (the
        // cells' middles and the map's edges): a block of cells reaches one span beyond its own.
        const auto spans = [](std::size_t block, std::int32_t max) {
            const std::size_t from = block * kBlock;
            const std::size_t to =
                std::min<std::size_t>(from + kBlock, static_cast<std::size_t>(max) + 1);
            return std::pair{from, to};
        };
        const auto rows = static_cast<std::size_t>(mRows);
        const auto columns = static_cast<std::size_t>(mColumns);
        runParts(threadsFor(mBlocks.size(), 256), columns, [&](std::size_t bx) {
            const auto [i0, i1] = spans(bx, map.maxX());
            std::vector<Block> column(rows, Block{std::numeric_limits<double>::infinity(), 0});
            // The heights of the columns of points i and i + 1, times the multiplier.
            const auto heights = [&](std::size_t i, std::vector<double>& out) {
                out.resize(down.cell.size());
                for (std::size_t j = 0; j < down.cell.size(); ++j)
                    out[j] =
                        (fine
                             ? map.preciseHeightAt(across.cell[i], down.cell[j])
                             : map.column(across.cell[i])[static_cast<std::size_t>(down.cell[j])]) *
                        multiplier;
            };
            std::vector<double> left;
            std::vector<double> right;
            // Per span j of this column of spans, the larger and the smaller of its two
            // triangles' squared rises.
            std::vector<double> high(spanCount);
            std::vector<double> low(spanCount);
            heights(i0, right);
            for (std::size_t i = i0; i <= i1; ++i) {
                std::swap(left, right);
                heights(i + 1, right);
                // The spans are 1 or 0.5 wide (the edges' halves): a power of two, so that
                // multiplying by the inverse is mapTerrainGradient's division to the last bit.
                const double perWidth = 1 / (across.at[i + 1] - across.at[i]);
                for (std::size_t j = 0; j < spanCount; ++j) {
                    const double h00 = left[j];
                    const double h10 = right[j];
                    const double h11 = right[j + 1];
                    const double h01 = left[j + 1];
                    const double perDepth = perSpan[j];
                    // mapTerrainGradient's two triangles, s >= t and below it.
                    const double upperX = (h10 - h00) * perWidth;
                    const double upperY = (h11 - h10) * perDepth;
                    const double lowerX = (h11 - h01) * perWidth;
                    const double lowerY = (h01 - h00) * perDepth;
                    const double a = upperX * upperX + upperY * upperY;
                    const double b = lowerX * lowerX + lowerY * lowerY;
                    high[j] = a > b ? a : b;
                    low[j] = a > b ? b : a;
                }
                for (std::size_t by = 0; by < rows; ++by) {
                    const auto [j0, j1] = spans(by, map.maxY());
                    Block& b = column[by];
                    for (std::size_t j = j0; j <= j1; ++j) {
                        b.lowest = low[j] < b.lowest ? low[j] : b.lowest;
                        b.highest = high[j] > b.highest ? high[j] : b.highest;
                    }
                }
            }
            for (std::size_t by = 0; by < rows; ++by) mBlocks[by * columns + bx] = column[by];
        });
    }

    // Whether the candidate in cell (X, Y) at (x, y) stands on a slope in `growth`'s range:
    // its block's answer where the block has one, else its own triangle's.
    template <class Gradient>
    bool risesWithin(const GrowthFilter& growth, double x, double y, std::int32_t X, std::int32_t Y,
                     Gradient&& gradient) const {
        // On the map's edges the ground is flat across them: those look at their triangle.
        if (x > 0 && x < mEndX && y > 0 && y < mEndY) {
            const Block& b =
                mBlocks[static_cast<std::size_t>(Y / kBlock) * static_cast<std::size_t>(mColumns) +
                        static_cast<std::size_t>(X / kBlock)];
            if (growth.risesWithin(b.lowest) && growth.risesWithin(b.highest)) return true;
            if (growth.risesOutside(b.lowest, b.highest)) return false;
        }
        return growth.risesWithin(gradient());
    }

  private:
    struct Block {
        double lowest;
        double highest;
    };
    std::int32_t mColumns;
    std::int32_t mRows;
    std::vector<Block> mBlocks;
    double mEndX;
    double mEndY;
};

// A kind of object on the map: the band of heights it takes, its growth rules and its room.
struct MapKind {
    std::optional<AltitudeBand> band;
    std::optional<GrowthFilter> growth;
    double room = 0;
    double low = 0;  // a species' sizes
    double high = 0;
};

// A placed run on the cores. Record k's first candidate is record k of the run without
// options; its own stream gives its kind (with several), its scale (with kinds), the keep
// chances and the candidates it draws again until one lies on its ground, and then its
// orientation. With rooms, the records are placed tile by tile in four phases, each drawn
// again inside its tile from its stream n + k; those left over after the tiles, in their
// order, anywhere from their streams 2n + k, the first that finds no room ending the placing.
// Without rooms the first record whose ground holds no candidate ends it.
MapDraws drawMapOnCores(const MapInputs& inputs, const HeightMap& map, std::int16_t m,
                        const ObjectNameList& names, RandomSource& random,
                        const PlacementOptions& options, const Progress& progress,
                        const SpeciesTable* species, std::int32_t terrainStep) {
    const std::uint64_t base = random.stream().state();
    MapInputs plain = inputs;
    plain.multipleObjects = false;
    // What the draws need first; a text that fails fails as the run without options does.
    MapSettings settings(plain);
    Setting& fieldX = settings.fieldX;
    Setting& fieldY = settings.fieldY;
    std::size_t n = 0;
    try {
        const double count = settings.count.read();
        if (count > 0) {
            settings.requireRoomFor(std::ceil(count));
            checkAxis(fieldX, map, map.maxX(), true);
            checkAxis(fieldY, map, map.maxY(), false);
            n = static_cast<std::size_t>(std::ceil(count));
        }
    } catch (const Failure&) {
        drawMapRecords(plain, map, m, names, random, progress);
        throw;
    }
    if (n == 0) return drawMapRecords(plain, map, m, names, random, progress);
    const std::int32_t lastX = lastReached(fieldX.value, map.maxX());
    const std::int32_t lastY = lastReached(fieldY.value, map.maxY());
    const double largestSide = std::max(map.maxX(), map.maxY()) + 1.0;
    // Written with 7 significant digits, a position moves by up to half a unit in its last
    // digit; kept apart by that much more, the written positions keep their room.
    const double margin = 4 * std::max(lastX, lastY) * 5e-7 + 4 * 5e-7;
    const GrowthGround ground{
        0, 0, map.maxX() + 1.0, map.maxY() + 1.0, true, 4 * largestSide * 5e-7};
    std::vector<MapKind> kinds;
    const auto roomOf = [&](double radius) {
        const double room = std::max(radius, options.spacing);
        return room > 0 ? room + margin : 0;
    };
    if (species) {
        for (std::size_t i = 0; i < species->rows.size(); ++i) {
            const Species& row = species->rows[i];
            MapKind& kind = kinds.emplace_back();
            kind.band = row.altitude ? row.altitude : options.band;
            // A band outside every cell the draws reach would draw for ever.
            if (kind.band && !anyCellInBand(map, *kind.band, lastX, lastY))
                throw IndexError(fieldPrefix(row.name) + emptyBandMessage(*kind.band));
            const PlacementOptions own = optionsFor(row, options);
            inField(row.name, [&] {
                checkPlacement(own);
                checkDensityForCells(own, std::int64_t{map.maxX()} + 1,
                                     std::int64_t{map.maxY()} + 1);
            });
            if (own.filters())
                kind.growth.emplace(own, ground, ownStream(base, kGrovesRecord - i).next32());
            kind.room = roomOf(row.radius);
            kind.low = row.lowSize;
            kind.high = row.highSize;
        }
    } else {
        MapKind& kind = kinds.emplace_back();
        kind.band = options.band;
        if (kind.band && !anyCellInBand(map, *kind.band, lastX, lastY))
            throw IndexError(emptyBandMessage(*kind.band));
        if (options.filters())
            kind.growth.emplace(options, ground, ownStream(base, kGrovesRecord).next32());
        kind.room = roomOf(0);
    }
    double largest = 0;
    for (const MapKind& kind : kinds) largest = std::max(largest, kind.room);
    std::optional<SpeciesPicker> picker;
    if (species && species->rows.size() > 1) picker.emplace(*species);

    // The blocks read every cell: worth it when the run looks at a good share of them. Either
    // way a candidate gets the same answer.
    std::optional<SlopeBlocks> slopes;
    const double cells = (map.maxX() + 1.0) * (map.maxY() + 1.0);
    if (terrainStep == 1 && static_cast<double>(n) * 8 >= cells &&
        std::any_of(kinds.begin(), kinds.end(),
                    [](const MapKind& k) { return k.growth && k.growth->limitsSlope(); }))
        slopes.emplace(map, m);
    // Whether a candidate lies on its kind's ground and grows there; a keep chance is drawn
    // from `own` where the rules draw one.
    const auto onGround = [&](const MapKind& kind, const MapDraw& d, Pcg32& own) {
        if (kind.band && !inBand(*kind.band, map.heightAt(d.X, d.Y))) return false;
        if (!kind.growth) return true;
        const GrowthFilter& growth = *kind.growth;
        if (!growth.isClearAt(d.x, d.y)) return false;
        if (growth.limitsSlope()) {
            const auto gradient = [&] { return mapTerrainGradient(map, m, d.x, d.y, terrainStep); };
            if (!(slopes ? slopes->risesWithin(growth, d.x, d.y, d.X, d.Y, gradient)
                         : growth.risesWithin(gradient())))
                return false;
        }
        return !kind.growth->drawsChance() ||
               own.nextRandom() < kind.growth->chanceAt(d.x, d.y, d.X, d.Y);
    };
    const auto drawAnywhere = [&](MapDraw& d, Pcg32& own) {
        d.X = drawCheckedIndex(fieldX, own, map.maxX());
        d.Y = drawCheckedIndex(fieldY, own, map.maxY());
        // The cell's height and pixel are read soon: asked for together, they arrive together.
        __builtin_prefetch(map.column(d.X).data() + d.Y);
        for (const MapKind& kind : kinds)
            if (kind.growth) kind.growth->prefetchCell(d.X, d.Y);
        d.x = static_cast<float>(d.X + static_cast<double>(own.nextRandom()));
        d.y = static_cast<float>(d.Y + static_cast<double>(own.nextRandom()));
    };
    std::vector<OrientationDraws> orientations(options.orients() ? n : 0);
    // Per record: whether its ground held a candidate, or it failed; and the candidates drawn.
    enum : std::uint8_t { kOff, kOn, kFailed };
    // Every record writes its own, on the thread that draws it: left unwritten till then.
    std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>> found(n);
    std::vector<std::uint16_t, UninitializedAllocator<std::uint16_t>> tried(n);
    // Record k from its first candidate on, from its own stream; a failure is kept for the
    // record's turn in order unless `fail`.
    const auto place = [&](std::size_t k, MapDraw& d, bool fail) {
        Pcg32 own = ownStream(base, k);
        try {
            const std::size_t kind = picker ? picker->pickFrom(own.nextRandom()) : 0;
            if (species) {
                d.name = static_cast<std::uint8_t>(kind);
                d.scale =
                    static_cast<double>(own.nextRandom()) * kinds[kind].high + kinds[kind].low;
                if (!std::isfinite(d.scale))
                    inField(MapInputs::kHighSizeLabel, [&] { return roundDigits(d.scale, 13); });
            }
            bool on = false;
            int tries = 0;
            for (; tries < kSpacingTries && !on; ++tries) {
                if (tries > 0) drawAnywhere(d, own);
                on = onGround(kinds[kind], d, own);
            }
            tried[k] = static_cast<std::uint16_t>(tries);
            // The first candidate's altitude is the plain run's.
            if (tries > 1) d.altitude = altitudeOf(map, d.X, d.Y, m);
            if (options.orients()) orientations[k] = drawOrientationDraws(options, own);
            found[k] = on ? kOn : kOff;
        } catch (const Failure&) {
            if (fail) throw;
            found[k] = kFailed;
            tried[k] = 0;
        }
    };
    // Placed as each record is drawn, on the drawing's threads, while its cell is at hand.
    bool placedAll = false;
    struct PlaceEach {
        static constexpr std::size_t lead() { return 4; }
        const decltype(place)& placeOne;
        std::size_t records;
        const std::vector<MapKind>& kinds;
        const HeightMap& map;
        void operator()(std::uint64_t k, MapDraw& d) const {
            if (k < records) placeOne(static_cast<std::size_t>(k), d, false);
        }
        // The cells beside the record's, whose heights its triangle takes, and its pixel.
        void prefetch(const MapDraw& d) const {
            const std::int32_t X = d.X;
            for (const std::int32_t x : {X - 1, X + 1})
                if (x >= 0 && x <= map.maxX()) __builtin_prefetch(map.column(x).data() + d.Y);
            for (const MapKind& kind : kinds)
                if (kind.growth) kind.growth->prefetchCell(d.X, d.Y);
        }
    };
    MapDraws result = drawCheckedOnThreads(plain, map, m, names, random, 0, progress,
                                           PlaceEach{place, n, kinds, map}, placedAll);
    if (result.records.size() != n) throw std::logic_error("The records drawn are not the count.");
    result.wanted = static_cast<std::int64_t>(n);
    MapDraw* draws = result.records.data();
    const unsigned threads = threadsFor(n, kLeastRecordsOnThreads);
    if (!placedAll) {
        constexpr std::size_t kParts = 64;
        const std::size_t parts = std::min(kParts, n);
        runParts(threads, parts, [&](std::size_t part) {
            for (std::size_t k = partBegin(n, parts, part); k < partBegin(n, parts, part + 1); ++k)
                place(k, draws[k], false);
        });
    }
    const bool rooms = largest > 0;
    // The first record that fails fails the run, as in order; without rooms the first off
    // its ground ends the placing.
    struct PartEnd {
        std::size_t stop = std::numeric_limits<std::size_t>::max();
        std::int64_t candidates = 0;  // up to its stop
    };
    constexpr std::size_t kEndParts = 64;
    const std::size_t endParts = std::min(kEndParts, n);
    std::vector<PartEnd> ends(endParts);
    runParts(threads, endParts, [&](std::size_t part) {
        PartEnd& end = ends[part];
        for (std::size_t k = partBegin(n, endParts, part); k < partBegin(n, endParts, part + 1);
             ++k) {
            end.candidates += tried[k];
            if (found[k] == kFailed || (found[k] == kOff && !rooms)) {
                end.stop = k;
                return;
            }
        }
    });
    std::size_t placedUpTo = n;
    for (const PartEnd& end : ends) {
        result.candidates += end.candidates;
        if (end.stop == std::numeric_limits<std::size_t>::max()) continue;
        // Drawn again here, the record fails as it did on its thread.
        if (found[end.stop] == kFailed) place(end.stop, draws[end.stop], true);
        placedUpTo = end.stop;
        break;
    }
    result.orientations = std::move(orientations);
    if (!rooms) {
        result.records.resize(placedUpTo);
        if (options.orients()) result.orientations.resize(placedUpTo);
        return result;
    }

    RadiusGrid grid(0, 0, lastX + 1.0, lastY + 1.0, largest, n);
    const std::int64_t across = std::max(grid.columns(), grid.rows());
    constexpr std::int64_t kMostTilesAcross = 64;
    constexpr std::int64_t kLeastTileCells = 4;
    const std::int64_t tileCells =
        std::max(kLeastTileCells, (across + kMostTilesAcross - 1) / kMostTilesAcross);
    grid.divideIntoTiles(tileCells);
    const auto tiles = static_cast<std::size_t>(grid.tileColumns() * grid.tileRows());
    // Each tile's records in their order; one whose ground held no candidate is left over.
    std::vector<std::uint8_t> leftOver(n, 0);
    std::vector<std::size_t> tileStart(tiles + 1, 0);
    std::vector<std::uint32_t> tileOfRecord(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        if (!found[k]) {
            leftOver[k] = 1;
            continue;
        }
        tileOfRecord[k] = static_cast<std::uint32_t>(grid.tileOf(draws[k].x, draws[k].y));
        ++tileStart[tileOfRecord[k] + 1];
    }
    for (std::size_t t = 0; t < tiles; ++t) tileStart[t + 1] += tileStart[t];
    std::vector<std::uint32_t> order(tileStart[tiles]);
    {
        std::vector<std::size_t> next(tileStart.begin(), tileStart.end() - 1);
        for (std::size_t k = 0; k < n; ++k)
            if (found[k]) order[next[tileOfRecord[k]]++] = static_cast<std::uint32_t>(k);
    }
    const auto kindOf = [&](const MapDraw& d) -> const MapKind& {
        return kinds[species ? d.name : 0];
    };
    const double side = grid.cellWidth() * static_cast<double>(tileCells);
    std::vector<std::int64_t> tileCandidates(tiles, 0);
    const auto placeTile = [&](std::size_t t) {
        const auto tc = static_cast<std::int64_t>(t) % grid.tileColumns();
        const auto tr = static_cast<std::int64_t>(t) / grid.tileColumns();
        const double x0 = static_cast<double>(tc) * side;
        const double y0 = static_cast<double>(tr) * side;
        const double width = std::max(0.0, std::min(x0 + side, lastX + 1.0) - x0);
        const double height = std::max(0.0, std::min(y0 + side, lastY + 1.0) - y0);
        std::vector<std::uint8_t> full(kinds.size(), 0);
        std::int64_t candidates = 0;
        for (std::size_t i = tileStart[t]; i < tileStart[t + 1]; ++i) {
            const std::size_t k = order[i];
            MapDraw& d = draws[k];
            const std::size_t which = species ? d.name : 0;
            const MapKind& kind = kinds[which];
            if (full[which]) {
                leftOver[k] = 1;
                continue;
            }
            // Its first candidate lies on its ground already.
            bool clear = grid.isClear(d.x, d.y, kind.room);
            Pcg32 own = ownStream(base, n + k);
            for (int tries = 1; tries < kSpacingTries && !clear; ++tries) {
                MapDraw c = d;
                c.x = static_cast<float>(x0 + static_cast<double>(own.nextRandom()) * width);
                c.y = static_cast<float>(y0 + static_cast<double>(own.nextRandom()) * height);
                ++candidates;
                // Rounded onto the next tile's edge: that tile may be another thread's.
                if (grid.tileOf(c.x, c.y) != t) continue;
                c.X = static_cast<std::int16_t>(std::floor(c.x));
                c.Y = static_cast<std::int16_t>(std::floor(c.y));
                if (c.X > lastX || c.Y > lastY) continue;
                if (onGround(kind, c, own) && grid.isClear(c.x, c.y, kind.room)) {
                    c.altitude = altitudeOf(map, c.X, c.Y, m);
                    d = c;
                    clear = true;
                }
            }
            if (!clear) {
                full[which] = 1;
                leftOver[k] = 1;
                continue;
            }
            grid.add(d.x, d.y, kind.room);
        }
        tileCandidates[t] = candidates;
    };
    placeInTilePhases(grid.tileRows(), grid.tileColumns(), tileStart, threads, placeTile);
    for (const std::int64_t c : tileCandidates) result.candidates += c;

    // The records left over, in their order, anywhere; the first that finds no room ends the
    // placing: the map holds no more.
    for (std::size_t k = 0; k < n; ++k) {
        if (!leftOver[k]) continue;
        MapDraw& d = draws[k];
        const MapKind& kind = kindOf(d);
        Pcg32 own = ownStream(base, 2 * n + k);
        bool clear = false;
        for (int tries = 0; tries < kSpacingTries && !clear; ++tries) {
            drawAnywhere(d, own);
            ++result.candidates;
            clear = onGround(kind, d, own) && grid.isClear(d.x, d.y, kind.room);
        }
        if (!clear) break;
        d.altitude = altitudeOf(map, d.X, d.Y, m);
        grid.add(d.x, d.y, kind.room);
        leftOver[k] = 0;
    }
    std::size_t kept = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (leftOver[k]) continue;
        draws[kept] = draws[k];
        if (options.orients()) result.orientations[kept] = result.orientations[k];
        ++kept;
    }
    result.records.resize(kept);
    if (options.orients()) result.orientations.resize(kept);
    return result;
}

}  // namespace

MapDraws drawPlacedMapRecords(const MapInputs& inputs, const HeightMap& map, std::int16_t m,
                              const ObjectNameList& names, RandomSource& random,
                              const PlacementOptions& options, const Progress& progress,
                              const SpeciesTable* species, std::int32_t terrainStep) {
    if (!options.spaces() && !options.orients() && !options.band && !options.filters() && !species)
        return drawMapRecords(inputs, map, m, names, random, progress);
    if (map.hasGrid())
        checkDensityForCells(options, std::int64_t{map.maxX()} + 1, std::int64_t{map.maxY()} + 1);
    if (drawsOnCores(inputs, map, m, options, species))
        return drawMapOnCores(inputs, map, m, names, random, options, progress, species,
                              terrainStep);
    Setting countSetting{MapInputs::kObjectCountLabel, inputs.objectCount, parseNumber};
    Setting fieldX{MapInputs::kFieldXLabel, inputs.fieldX, toDouble};
    Setting fieldY{MapInputs::kFieldYLabel, inputs.fieldY, toDouble};
    Setting highSize{MapInputs::kHighSizeLabel, inputs.highSize, parseNumber};
    Setting lowSize{MapInputs::kLowSizeLabel, inputs.lowSize, parseNumber};

    MapDraws result;
    auto& draws = result.records;
    std::optional<SpacingGrid> grid;
    std::optional<GrowthFilter> growth;
    SpeciesGrowth kinds;
    std::int64_t n = 0;
    std::int64_t shown = -1;  // the last hundred reached
    drawShowingProgress(progress, n, shown, [&] {
        for (;;) {
            const double count = countSetting.read();
            if (static_cast<double>(n) >= count) break;
            if (n == 0) {
                requireMemory(std::ceil(count) * static_cast<double>(shortestRecordLength()),
                              fieldWithText(MapInputs::kObjectCountLabel, countSetting.text) +
                                  " asks for " + describeNumber(std::ceil(count)) +
                                  " records, which");
                const auto records = static_cast<std::size_t>(std::ceil(count));
                result.wanted = static_cast<std::int64_t>(records);
                draws.reserve(records);
                prefaultPages(draws.data(), records * sizeof(MapDraw));
                if (options.orients()) result.orientations.reserve(records);
                // The sizes are read in the order the first record needs them.
                const std::int32_t lastX = lastReached(fieldX.read(), map.maxX());
                const std::int32_t lastY = lastReached(fieldY.read(), map.maxY());
                if (map.hasGrid() && lastX >= 0 && lastY >= 0) {
                    // A band outside every cell the draws reach would draw for ever.
                    if (options.band && !anyCellInBand(map, *options.band, lastX, lastY))
                        throw IndexError(emptyBandMessage(*options.band));
                    if (options.spaces()) {
                        // Written with 7 significant digits, a position moves by up to half a
                        // unit in its last digit; kept apart by that much more, the written
                        // positions keep the spacing.
                        const double largest = std::max(lastX, lastY) + 1.0;
                        grid.emplace(0, 0, lastX + 1.0, lastY + 1.0,
                                     options.spacing + 4 * largest * 5e-7, records);
                    }
                }
                const double largest = std::max(map.maxX(), map.maxY()) + 1.0;
                const GrowthGround ground{
                    0, 0, map.maxX() + 1.0, map.maxY() + 1.0, true, 4 * largest * 5e-7};
                if (species) {
                    if (map.hasGrid() && lastX >= 0 && lastY >= 0)
                        kinds = SpeciesGrowth(*species, options, map, lastX, lastY, ground, records,
                                              random);
                } else if (options.filters()) {
                    growth.emplace(options, ground, random);
                }
            }

            MapDraw draw;
            bool clear = false;
            const std::size_t kind = kinds.pick(random);
            const std::optional<AltitudeBand>& band = species ? kinds.band(kind) : options.band;
            GrowthFilter* const keeps = species ? kinds.growth(kind) : growth ? &*growth : nullptr;
            for (int tries = 0; tries < kSpacingTries && !clear; ++tries) {
                std::int16_t X = 0;
                std::int16_t Y = 0;
                do {
                    X = drawIndex(fieldX, map, random, map.maxX(), true);
                    Y = drawIndex(fieldY, map, random, map.maxY(), false);
                } while (band && !inBand(*band, map.heightAt(X, Y)));
                draw.name =
                    species ? static_cast<std::uint8_t>(kind)
                    : inputs.multipleObjects
                        ? static_cast<std::uint8_t>(&names.pickName(random) - names.names().data())
                        : MapDraw::kLiteralName;
                draw.X = X;
                draw.Y = Y;
                draw.x = static_cast<float>(X + static_cast<double>(random.nextRandom()));
                draw.y = static_cast<float>(Y + static_cast<double>(random.nextRandom()));
                clear =
                    (!keeps ||
                     keeps->keeps(
                         draw.x, draw.y, X, Y,
                         [&] { return mapTerrainGradient(map, m, draw.x, draw.y, terrainStep); },
                         random)) &&
                    (!grid || grid->isClear(draw.x, draw.y)) && kinds.isClear(kind, draw.x, draw.y);
                ++result.candidates;
            }
            if (!clear) break;  // the map holds no more
            if (grid) grid->add(draw.x, draw.y);
            kinds.add(kind, draw.x, draw.y);
            draw.altitude = altitudeOf(map, draw.X, draw.Y, m);
            const double r = random.nextRandom();
            const double high = species ? species->rows[kind].highSize : highSize.read();
            const double low = species ? species->rows[kind].lowSize : lowSize.read();
            draw.scale = r * high + low;
            if (!std::isfinite(draw.scale))
                inField(MapInputs::kHighSizeLabel, [&] { return roundDigits(draw.scale, 13); });
            draws.push_back(draw);
            if (options.orients())
                result.orientations.push_back(drawOrientationDraws(options, random));

            if (n % 100 == 0) shown = n;
            ++n;
        }
    });
    return result;
}

SceneText writeMapText(const MapDraws& draws, const HeightMap& map, std::int16_t m,
                       const ObjectNameList& names, bool castShadows, bool receiveShadows,
                       const MemoryBudget& budget, const PlacementOptions& options,
                       bool followTerrain, std::int32_t terrainStep, std::int64_t firstRecord,
                       RunValuesSink* sink) {
    return writeMapText(draws, map, m, names.names(), castShadows, receiveShadows, budget, options,
                        followTerrain, terrainStep, firstRecord, sink);
}

SceneText writeMapText(const MapDraws& draws, const HeightMap& map, std::int16_t m,
                       std::span<const std::string> names, bool castShadows, bool receiveShadows,
                       const MemoryBudget& budget, const PlacementOptions& options,
                       bool followTerrain, std::int32_t terrainStep, std::int64_t firstRecord,
                       RunValuesSink* sink) {
    const auto& records = draws.records;
    if (sink) sink->start(records.size());
    if (records.empty()) return {};
    const bool fine = map.isFine();
    const std::string_view literalName = kStartObjectName;
    // Turned once, not in both of the writer's passes.
    const std::vector<Orientation> turned =
        orientationsOf(draws.orientations, options, writerThreads(draws.orientations.size()));
    const auto append = [&](std::string& text, std::size_t k) {
        const MapDraw& d = records[k];
        const std::int16_t altitude = d.altitude;
        const std::string_view name =
            d.name == MapDraw::kLiteralName ? literalName : std::string_view(names[d.name]);
        std::optional<Orientation> orientation;
        if (!turned.empty()) orientation = turned[k];
        if (followTerrain || fine) {
            // The ground under the position as the text gives it, so that a reader of the
            // scene finds the object on the terrain to the last digit it can see; on a fine
            // map off the terrain, the cell's own height at its precision.
            const double x = asWritten(d.x);
            const double y = asWritten(d.y);
            const double ground = followTerrain ? mapTerrainHeight(map, m, x, y, terrainStep)
                                                : map.preciseHeightAt(d.X, d.Y) * m;
            if (options.aligns())
                orientation =
                    alignToGround(*orientation, mapTerrainGradient(map, m, x, y, terrainStep),
                                  options.align, options.alignMax);
            const GroundElementValues values{firstRecord + static_cast<std::int64_t>(k),
                                             name,
                                             d.x,
                                             ground,
                                             d.y,
                                             roundDigits(d.scale, 13),
                                             castShadows,
                                             receiveShadows,
                                             orientation};
            appendObjectElement(text, values);
            if (sink) sink->put(k, values);
            return;
        }
        const MapElementValues values{firstRecord + static_cast<std::int64_t>(k),
                                      name,
                                      d.x,
                                      altitude,
                                      d.y,
                                      roundDigits(d.scale, 13),
                                      castShadows,
                                      receiveShadows,
                                      orientation};
        appendObjectElement(text, values);
        if (sink) sink->put(k, values);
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
    SceneText whole;
    generate([&](SceneText& text) { whole = std::move(text); }, 0, progress);
    return whole;
}

void MapGenerator::stream(const std::function<void(const SceneText&)>& write,
                          std::int64_t pieceRecords) {
    generate([&](SceneText& piece) { write(piece); }, pieceRecords, {});
}

void MapGenerator::generate(const std::function<void(SceneText&)>& write, std::int64_t pieceRecords,
                            const Progress& progress) {
    mCancelled = false;
    mCandidates = 0;
    checkPlacement(mPlacement);
    if (mPlacement.band && mMap.hasGrid() &&
        !anyCellInBand(mMap, *mPlacement.band, mMap.maxX(), mMap.maxY()))
        throw IndexError(emptyBandMessage(*mPlacement.band));
    if (mMap.hasGrid())
        checkDensityForCells(mPlacement, std::int64_t{mMap.maxX()} + 1,
                             std::int64_t{mMap.maxY()} + 1);
    RunRandom runRandom(mPlacement, mRandom);
    const std::int16_t m = askMultiplier(mDialogs);
    // Taken once, before the records: the text's expected size is checked against it.
    const MemoryBudget budget = MemoryBudget::freeNow();
    const std::optional<std::int64_t> records = streamedRecords(m, pieceRecords);
    // Standing on the ground needs the ground under it: alignment follows the terrain.
    const bool follow = mFollowTerrain || mPlacement.aligns();
    if (!records) {
        const MapDraws draws = drawPlacedMapRecords(mInputs, mMap, m, mNames, runRandom.source(),
                                                    mPlacement, progress, mSpecies, mTerrainStep);
        const auto kept = static_cast<std::int64_t>(draws.records.size());
        mCandidates = mPlacement.filters() ? draws.candidates : 0;
        const std::string ground = std::to_string(std::int64_t{mMap.maxX()} + 1) + " × " +
                                   std::to_string(std::int64_t{mMap.maxY()} + 1) +
                                   " cells of the height map";
        if (mSpecies && kept < draws.wanted) {
            if (!mDialogs.askYesNo(speciesQuestion(kept, draws.wanted, ground))) {
                mCancelled = true;
                return;
            }
        } else if ((mPlacement.spaces() || mPlacement.filters()) && kept < draws.wanted) {
            if (!mDialogs.askYesNo(placementQuestion(kept, draws.wanted, mPlacement, ground))) {
                mCancelled = true;
                return;
            }
        }
        std::vector<std::string> kinds;
        if (mSpecies)
            for (const Species& kind : mSpecies->rows) kinds.push_back(kind.name);
        SceneText text =
            mSpecies
                ? writeMapText(draws, mMap, m, kinds, mInputs.castShadows, mInputs.receiveShadows,
                               budget, mPlacement, follow, mTerrainStep, 0, mSink)
                : writeMapText(draws, mMap, m, mNames, mInputs.castShadows, mInputs.receiveShadows,
                               budget, mPlacement, follow, mTerrainStep, 0, mSink);
        write(text);
        return;
    }
    // Each piece draws on from where the last left the source: drawing is in the order of the
    // records however it is cut.
    MapInputs piece = mInputs;
    for (std::int64_t first = 0; first < *records; first += pieceRecords) {
        piece.objectCount = std::to_string(std::min(pieceRecords, *records - first));
        const MapDraws draws = drawPlacedMapRecords(piece, mMap, m, mNames, runRandom.source(),
                                                    mPlacement, {}, nullptr, mTerrainStep);
        SceneText text =
            writeMapText(draws, mMap, m, mNames, mInputs.castShadows, mInputs.receiveShadows,
                         budget, mPlacement, follow, mTerrainStep, first);
        write(text);
    }
}

std::optional<std::int64_t> MapGenerator::streamedRecords(std::int16_t m,
                                                          std::int64_t pieceRecords) const {
    // Only where every record the run can draw can be written: then no piece but the first
    // (which reads every text) can fail, and the pieces may go out as they come.
    // Nor where a run draws again or picks kinds: each piece would start its filters afresh.
    if (pieceRecords <= 0 || mPlacement.spaces() || mPlacement.filters() || mSpecies ||
        !mMap.hasGrid())
        return std::nullopt;
    double count = 0;
    double high = 0;
    double low = 0;
    try {
        count = parseNumber(mInputs.objectCount);
        high = parseNumber(mInputs.highSize);
        low = parseNumber(mInputs.lowSize);
    } catch (const Failure&) {
        return std::nullopt;
    }
    if (!(count > static_cast<double>(pieceRecords)) || !(count < 0x1p62)) return std::nullopt;
    if (!(std::fabs(high) + std::fabs(low) < 0x1p1000)) return std::nullopt;
    std::uint8_t tallest = 0;
    for (const std::int32_t x : mMap.columns())
        for (const std::uint8_t h : mMap.column(x)) tallest = std::max(tallest, h);
    if (!fits16(std::int32_t{tallest} * m)) return std::nullopt;
    return static_cast<std::int64_t>(std::ceil(count));
}

}  // namespace quillow
