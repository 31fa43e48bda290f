// SPDX-License-Identifier: MIT
#pragma once

// A field run of several species, drawn on the cores with the same records on any number of
// threads (core/placement.h gives the streams). Record k takes its values from k * v on (v:
// the pick when the table has several rows, x, y, the random altitude, the scale, the
// orientation's): the species by weight, then x and y, its first candidate. A candidate lies
// on the species' ground when the ground's height is in its band, its slope in its range and
// its growth rules keep it (clearings, density and groves, as core/placement.h orders them,
// the species' own in place of the run's, a keep chance from the record's own stream k);
// while it does not, x and y are drawn again from that stream, kSpacingTries candidates at
// most. Without rooms the first record whose ground held none ends the placing. With rooms,
// the room grid is cut into tiles placed in four phases: a tile takes the records whose place
// on their ground lies in it, in their order, and draws each that stands within the room of
// an object already placed again inside itself (from value n * v + 2 (kSpacingTries - 1)
// times the records of the tiles before it on, keep chances from stream n + k); one that finds
// no room there fills the tile for its species, and is left over with that species' later
// records there, as is a record whose ground held no candidate. After the tiles, in their
// order, record k draws anywhere from value n * (v + 2 (kSpacingTries - 1)) + 2 k
// kSpacingTries on (keep chances from stream 2n + k), the first that finds no room ending the
// placing. The random altitude and the scale come from the species' sizes, then the
// orientation draws, each from the record's own values.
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
