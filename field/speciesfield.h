// SPDX-License-Identifier: MIT
#pragma once

// A field run of several species. Per record, in order on one thread:
//   the species by weight (no draw with one species), then x and y, drawn again while the
//   ground's height lies outside the species' band, then while the point breaks its growth
//   rules (clearings, slope, density and groves, as core/placement.h orders them, with the
//   species' own slope, density and clumps in place of the run's), or stands within the
//   room of an object already placed
//   (kSpacingTries pairs at most, after which the drawing stops: the field is full), then
//   the random altitude and the scale from the species' sizes, then the orientation draws.
// When some species keeps a room and no rule draws per candidate (no density, clumps or
// clearings), the run is drawn on the cores instead, tile by tile as a spaced field run is
// (core/placement.h), with the same records on any number of threads: a record takes its
// values from k * v on (v: the pick when the table has several rows, x, y, the random
// altitude, the scale, the orientation's), its first candidate those x and y; drawn again
// inside its tile; one that finds no room there fills the tile for its species, and is left
// over with that species' later records there for the whole field, after the tiles: in their
// order, record k from value n * (v + 2 (kSpacingTries - 1)) + 2 k kSpacingTries on, the first
// that finds no room ending the placing.
// A species' room is the larger of its radius and the run's spacing; two objects keep the
// larger of their two rooms apart. Its altitude band is the ground's height at the point: a
// surface's altitude, else 0.

#include "core/placement.h"
#include "core/randomsource.h"
#include "field/fieldgenerator.h"
#include "species/speciestable.h"

#include <cstdint>
#include <string>

namespace quillow {

// The records name the table's rows, which must outlive them unchanged.
PlacedFieldRecords drawSpeciesFieldRecords(const FieldSettings& settings, std::int64_t count,
                                           const SpeciesTable& table, RandomSource& random,
                                           const PlacementOptions& options);

// Whether any species keeps a room: then a full field can leave a run short.
bool speciesKeepRoom(const SpeciesTable& table, const PlacementOptions& options);

}  // namespace quillow
