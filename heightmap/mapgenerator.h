// SPDX-License-Identifier: MIT
// "Generate Code!": objects scattered over random cells of the height map, from what the user
// typed (MapInputs) to scene text.
//
//   multiplier prompt (askMultiplier) -> memory budget
//   -> drawMapRecords: the count, then every random draw, in the order of the records, into
//      MapDraws, each text parsed when a record first needs it, every altitude looked up and
//      checked; the caption's progress
//   -> writeMapText: the memory the text needs, then pure formatting on several threads into
//      one SceneText.
//
// Drawing and writing are separate so that the writing may spread over threads without
// changing a value or the order of the draws. Any failure stops the run before it outputs
// anything; only the caption has shown the progress of the records drawn before it.
#pragma once

#include "core/dialogs.h"
#include "core/memorybudget.h"
#include "core/objectnamelist.h"
#include "core/placement.h"
#include "core/progress.h"
#include "core/randomsource.h"
#include "core/runvalues.h"
#include "species/speciestable.h"
#include "core/scenetext.h"
#include "core/uninitialized.h"
#include "heightmap/heightmap.h"
#include "heightmap/mapinputs.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quillow {

inline constexpr std::string_view kMultiplierPrompt =
    "What Altitude Multiplier would you like?  Recommended Values: 1-50";
inline constexpr std::string_view kMultiplierLabel = "Altitude Multiplier";

// The multiplier, asked once: the answer rounded half to even. ConversionError for an answer
// that is not a number, OverflowError beyond 16 bits, both naming the multiplier.
std::int16_t askMultiplier(Dialogs& dialogs);
// The same, `suggested` filled in as the prompt's text.
std::int16_t askMultiplier(Dialogs& dialogs, std::optional<std::string_view> suggested);

// One record's values as drawn, kept small until the records are written. Plain, so that a
// long run's records need not be written once before they are drawn.
struct MapDraw {
    static constexpr std::uint8_t kLiteralName = 0xFF;  // "object01", not a slot of the list

    double scale;  // before its rounding to 13 decimals, which the writing does
    float x;
    float y;
    std::int16_t X;
    std::int16_t Y;
    std::int16_t altitude;
    std::uint8_t name;  // a slot of the list, or kLiteralName
};

// Every record of a run as drawn.
struct MapDraws {
    std::vector<MapDraw, UninitializedAllocator<MapDraw>> records;
    // With placement options that orient: one per record.
    std::vector<OrientationDraws> orientations;
    // With a spacing: the records asked for, more than were drawn when the map held no more.
    std::int64_t wanted = 0;
    // With placement options: the positions drawn, kept or drawn again.
    std::int64_t candidates = 0;
};

// Draws records numbered from 0 while their number is below the object count. Each record
// lands at a random point of a random cell of the grid, with the cell's height times
// `multiplier` as its altitude; a drawn cell index outside the grid is drawn again, that axis
// alone. Per record: the cell's X, then Y, the name pick (with "Use Multiple Objects"), x
// within the cell, y, and the scale. Each text is parsed when a record first needs it.
// `progress` gets the last record number that is a multiple of 100 once the records are
// drawn (or once one fails, the last drawn before it): nothing repaints in between, so one
// value shows what counting every hundred would.
//
// Without name picks a long run is drawn on several threads, with the values and order of
// drawing one after another: the stream of values is cut into pieces, each piece is followed
// from every place a record's draws can be at when it starts, which ties the pieces together,
// and then each piece's records are drawn from the stream moved ahead to it. A run that fails
// is drawn again in order, so that its failure and the source after it are those of drawing
// in order.
//
// ConversionError or OverflowError for a bad text or a value beyond its range; IndexError
// when a size text leaves no cell of the grid to draw, or there is no grid yet; TooLargeError
// when the records would not fit in the memory free.
MapDraws drawMapRecords(const MapInputs& inputs, const HeightMap& map, std::int16_t multiplier,
                        const ObjectNameList& names, RandomSource& random,
                        const Progress& progress = {});
// The same, drawn in order on the calling thread, or on up to `threads` threads (0: the
// writer's choice) where the run allows.
MapDraws drawMapRecordsInOrder(const MapInputs& inputs, const HeightMap& map,
                               std::int16_t multiplier, const ObjectNameList& names,
                               RandomSource& random, const Progress& progress = {});
MapDraws drawMapRecordsOnThreads(const MapInputs& inputs, const HeightMap& map,
                                 std::int16_t multiplier, const ObjectNameList& names,
                                 RandomSource& random, unsigned threads,
                                 const Progress& progress = {});

// drawMapRecords with placement options (core/placement.h). Per record: the cell's X and Y,
// drawn again while the cell's height lies outside the band; the name pick, x and y; all of
// it drawn again while (x, y) stands closer than the spacing to a record drawn before
// (kSpacingTries candidates at most, after which the drawing stops: the map holds no more);
// then the scale and the orientation draws. Only the options' own checks come first: a band
// that no cell the size texts reach lies in is an IndexError before the first draw. The
// options that draw a candidate again (slope, density, clumps, clearings) look before the
// spacing, in the order core/placement.h gives; the slope is that of the terrain's triangle
// under (x, y) at `multiplier`, the density map's pixel that of the cell. Without spacing,
// band, orientation or those options it is drawMapRecords. Runs with a spacing, those options
// or species, without name picks, are drawn on the cores instead (core/placement.h gives
// their draws), each record's first candidate its record of drawMapRecords: the same text on
// any number of threads.
// With `species` (species/speciestable.h), each record first draws its species by weight (no
// draw with one species) in place of the name pick; the cell is drawn again while its height
// lies outside that species' band (else the run's), the candidate kept by its own growth
// rules, at the larger of two species' rooms apart (each room the larger of its radius and
// the spacing), with its own sizes. A slope range reads the slopes of the terrain at
// `terrainStep` (heightmap/terrainheight.h), the mesh the terrain export writes.
MapDraws drawPlacedMapRecords(const MapInputs& inputs, const HeightMap& map,
                              std::int16_t multiplier, const ObjectNameList& names,
                              RandomSource& random, const PlacementOptions& options,
                              const Progress& progress = {}, const SpeciesTable* species = nullptr,
                              std::int32_t terrainStep = 1);

// The records' text. TooLargeError when it would leave too little of `budget` for a window
// to show it. Orientation draws, when the draws have them, are written as `options` turns them.
// With `followTerrain` each altitude is the terrain's height (heightmap/terrainheight.h) at
// the position as written (on the terrain of that step), instead of its cell's height times the
// multiplier; options that align stand each object on that terrain's triangle there (and
// follow the terrain). On a fine map the altitudes keep the heights' precision.
SceneText writeMapText(const MapDraws& draws, const HeightMap& map, std::int16_t multiplier,
                       const ObjectNameList& names, bool castShadows, bool receiveShadows,
                       const MemoryBudget& budget, const PlacementOptions& options = {},
                       bool followTerrain = false, std::int32_t terrainStep = 1,
                       std::int64_t firstRecord = 0, RunValuesSink* sink = nullptr);
// The same with the records' names given by slot: the species' names of a species run.
SceneText writeMapText(const MapDraws& draws, const HeightMap& map, std::int16_t multiplier,
                       std::span<const std::string> names, bool castShadows, bool receiveShadows,
                       const MemoryBudget& budget, const PlacementOptions& options = {},
                       bool followTerrain = false, std::int32_t terrainStep = 1,
                       std::int64_t firstRecord = 0, RunValuesSink* sink = nullptr);

// One run of "Generate Code!". `inputs` must outlive the generator. Each text is parsed once,
// though a record needs it afresh: the window cannot change while a run holds its thread, so
// one parse gives what one per record would.
//
// Failures (ConversionError, OverflowError, IndexError, TooLargeError) leave the run
// without a result, so the window keeps the text it shows.
class MapGenerator {
  public:
    MapGenerator(const MapInputs& inputs, Dialogs& dialogs, const HeightMap& map,
                 const ObjectNameList& names, RandomSource& random)
        : mInputs(inputs), mDialogs(dialogs), mMap(map), mNames(names), mRandom(random) {}
    // The generator keeps a reference: inputs made for the call would be gone before the run.
    MapGenerator(MapInputs&&, Dialogs&, const HeightMap&, const ObjectNameList&,
                 RandomSource&) = delete;

    // Options beyond the window's settings; all off by default. A band that no cell lies in
    // fails before the multiplier is asked.
    void setPlacement(const PlacementOptions& options) { mPlacement = options; }
    // "Objects Follow the Terrain": every object stands on the exported terrain's surface at
    // its exact position, not on its cell's step. Off by default.
    void setFollowTerrain(bool on) { mFollowTerrain = on; }
    // Several kinds of object in place of the name list; the table must outlive the run.
    void setSpecies(const SpeciesTable* table) { mSpecies = table; }
    // Where a run held whole leaves its values for the views; none: nowhere.
    void setValuesSink(RunValuesSink* sink) { mSink = sink; }
    // The step of the terrain followed (scene/terrain.h's mapTerrain); 1 by default.
    void setTerrainStep(std::int32_t step) { mTerrainStep = step; }
    // A spacing that left the map too small asks to keep what fits; No cancels the run, which
    // then gives no text and leaves this set.
    bool cancelled() const { return mCancelled; }
    // With options that may draw a place again: the places the last run drew, kept or drawn
    // again; else 0.
    std::int64_t candidates() const { return mCandidates; }

    SceneText run(const Progress& progress = {});

    // The same run's text in pieces of about `pieceRecords` records, each handed to `write`
    // as soon as it is written, so that a run of any length takes the memory of one piece;
    // the pieces joined are run()'s text. Runs with a spacing, whose every object looks at all
    // before it, and runs that could fail after their first piece (a cell whose height times
    // the multiplier leaves 16 bits, sizes near the largest double) are held and handed over
    // whole. Fails as run() fails, before the first piece.
    void stream(const std::function<void(const SceneText&)>& write,
                std::int64_t pieceRecords = std::int64_t{1} << 18);

  private:
    // A run handed to `write` in pieces of `pieceRecords` (0: whole), as stream() says.
    void generate(const std::function<void(SceneText&)>& write, std::int64_t pieceRecords,
                  const Progress& progress);
    // The records of a run that goes out in pieces; none for one held whole.
    std::optional<std::int64_t> streamedRecords(std::int16_t m, std::int64_t pieceRecords) const;

    const MapInputs& mInputs;
    Dialogs& mDialogs;
    const HeightMap& mMap;
    const ObjectNameList& mNames;
    RandomSource& mRandom;
    PlacementOptions mPlacement;
    bool mFollowTerrain = false;
    std::int32_t mTerrainStep = 1;
    bool mCancelled = false;
    const SpeciesTable* mSpecies = nullptr;
    RunValuesSink* mSink = nullptr;
    std::int64_t mCandidates = 0;
};

}  // namespace quillow
