// SPDX-License-Identifier: MIT
#include "field/fieldgenerator.h"

#include "core/failure.h"
#include "core/growthfilter.h"
#include "core/numbers.h"
#include "core/objectelement.h"
#include "core/parallelwriter.h"
#include "core/prefault.h"
#include "core/spacinggrid.h"
#include "field/speciesfield.h"
#include "field/surfacename.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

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
                                const PlacementOptions& options) {
    const auto inOrder = [&] {
        if (!options.orients()) {
            const std::vector<FieldRecord> records = drawFieldRecords(s, count, names, random);
            return writeFieldText(records, s.castShadow, s.receiveShadows);
        }
        const PlacedFieldRecords placed = drawPlacedFieldRecords(s, count, names, random, options);
        return writeFieldText(placed.records, s.castShadow, s.receiveShadows, placed.orientations,
                              options, placed.grounds);
    };
    // A name pick reseeds from the clock: its records can only be drawn one after another;
    // so are runs whose candidates may be drawn again.
    if (s.useMultipleObjects || count <= 0 || options.placesEach()) return inOrder();

    const auto records = static_cast<std::size_t>(count);
    const Pcg32 start = random.stream();
    const std::string_view name = recordName(false, names, random);
    const std::uint64_t valuesPerRecord = kValuesPerRecord + orientationValues(options);
    try {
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
                appendObjectElement(
                    text,
                    FieldElementValues{static_cast<std::int64_t>(k), r.name, r.x, r.altitude, r.y,
                                       r.scale, s.castShadow, s.receiveShadows, orientation});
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
                         const PlacementOptions& options, std::span<const GroundGradient> grounds) {
    // Turned once, not in both of the writer's passes.
    const std::vector<Orientation> turned =
        orientationsOf(orientations, options, writerThreads(orientations.size()));
    const auto append = [&](std::string& text, std::size_t k) {
        const FieldRecord& r = records[k];
        std::optional<Orientation> orientation;
        if (!turned.empty()) orientation = turned[k];
        if (!grounds.empty())
            orientation = alignToGround(*orientation, grounds[k], options.align, options.alignMax);
        appendObjectElement(
            text, FieldElementValues{static_cast<std::int64_t>(k), r.name, r.x, r.altitude, r.y,
                                     r.scale, castShadow, receiveShadows, orientation});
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
    // A cell of 32 bytes for every two positions, and room for the crowded cells' overflow.
    constexpr std::size_t kSpacingGrid = 16 + 12;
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
                                       placed.orientations, mPlacement, placed.grounds);
            } else if (!mPlacement.placesEach()) {
                scene =
                    drawAndWriteFieldText(settings, count.records, mNames, random, 0, mPlacement);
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
                                       placed.orientations, mPlacement, placed.grounds);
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
