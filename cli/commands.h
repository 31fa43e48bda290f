// SPDX-License-Identifier: MIT
// The subcommands of the command line, each from the flags the parser gathered. A flag not
// given is the window's start; a given one holds the text as typed, which the same core
// reads as the window's box would.
#pragma once

#include "field/fieldstream.h"

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillow::cli {

// Where a command writes: its output to a descriptor (standard output as a rule), its
// messages to a stream.
struct Console {
    int out = 1;
    std::ostream* err = nullptr;
    int in = 0;  // records for an insert given as "-"
};

// Flags that do not fit together, or a value only the command line reads: status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct OutputFlags {
    std::string format = "text";
    std::string path;  // "" or "-": standard output
};

// The flags the field and the map share: sizes, names and shadows.
struct RecordFlags {
    std::optional<std::string> low;
    std::optional<std::string> high;
    std::vector<std::string> names;
    bool multiple = false;
    bool cast = false;
    bool receive = false;
};

// The placement options (core/placement.h) as typed; all off when not given.
struct PlacementFlags {
    std::optional<std::string> rotate;
    std::optional<std::string> tilt;
    std::optional<std::string> spacing;
    std::optional<std::string> seed;
    std::vector<std::string> band;  // the map's: LOW and HIGH
    bool keepPartial = false;       // write what fits when the spacing leaves too little room
};

struct FieldFlags {
    std::optional<std::string> trees;
    std::optional<std::string> records;
    std::optional<std::string> fieldX;
    std::optional<std::string> fieldY;
    std::optional<std::string> zSize;
    bool useZPlane = false;
    std::optional<std::string> surface;
    std::optional<std::string> divisor;
    RecordFlags record;
    PlacementFlags placement;
    OutputFlags output;
};

// The map's ground: a height image, or the size of an all-zero map.
struct GroundFlags {
    std::optional<std::string> heightmap;
    std::vector<std::string> size;  // X and Y as typed
};

struct MapFlags {
    GroundFlags ground;
    std::optional<std::string> objects;
    std::optional<std::string> multiplier;
    bool followTerrain = false;  // altitudes on the ground's triangles, not the cells' steps
    std::optional<std::string> terrainStep;
    RecordFlags record;
    PlacementFlags placement;
    OutputFlags output;
};

struct DumpFlags {
    GroundFlags ground;
    OutputFlags output;
};

// Noise, then the brush's presses, then erosion, each when asked for.
struct TerrainToolFlags {
    std::optional<std::string> noise;  // fbm, ridged or billow
    std::optional<std::string> featureSize;
    std::optional<std::string> octaves;
    std::optional<std::string> persistence;
    std::optional<std::string> lacunarity;
    std::optional<std::string> seed;
    std::vector<std::string> range;    // LOW and HIGH
    std::optional<std::string> erode;  // thermal or hydraulic
    std::optional<std::string> talus;
    std::optional<std::string> iterations;
    std::optional<std::string> droplets;
};

// A map painted with the window's brush (or read from an image), generated or eroded, and
// written as a height image.
struct HeightMapFlags {
    std::vector<std::string> size;  // X and Y as typed
    std::optional<std::string> heightmap;
    std::optional<std::string> peaks;
    std::vector<std::string> presses;  // four texts each: cell x, cell y, altitude, radius
    TerrainToolFlags tools;
    std::string path;
};

// "text", "quoted" or "lines"; UsageError for any other.
RecordForm recordFormNamed(const std::string& name);

// The scene file's object names.
struct ObjectsFlags {
    std::string scenePath;
    OutputFlags output;
};

// A run's records put into a scene of a scene file.
struct InsertFlags {
    std::string scenePath;
    std::string scene;
    std::optional<std::string> prefix;
    bool replace = false;
    std::string records;  // a file of records; "" or "-": standard input
};

// The ground under a run, as a Wavefront file or into a scene file.
struct TerrainFlags {
    std::optional<std::string> heightmap;
    std::optional<std::string> multiplier;
    std::optional<std::string> surface;
    std::optional<std::string> divisor;
    std::optional<std::string> fieldX;
    std::optional<std::string> fieldY;
    std::optional<std::string> resolution;
    std::optional<std::string> step;         // the map's: every K-th cell
    std::optional<std::string> maxVertices;  // or the finest step within so many
    std::string objPath;
    std::optional<std::string> into;
    std::optional<std::string> scene;
    std::string objectName = "terrain";
    bool replace = false;
};

// Each throws a Failure (an IoError for a file), a UsageError or BrokenPipe; the output is
// then not made, or, on standard output, holds no part of a record.
void runField(const FieldFlags& flags, const Console& console);
void runMap(const MapFlags& flags, const Console& console);
void runDump(const DumpFlags& flags, const Console& console);
void runHeightMap(const HeightMapFlags& flags, const Console& console);
void runObjects(const ObjectsFlags& flags, const Console& console);
void runInsert(const InsertFlags& flags, const Console& console);
void runTerrain(const TerrainFlags& flags, const Console& console);

}  // namespace quillow::cli
