// SPDX-License-Identifier: MIT
// The subcommands of the command line, each from the flags the parser gathered. A flag not
// given is the window's start; a given one holds the text as typed, which the same core
// reads as the window's box would.
#pragma once

#include "field/fieldstream.h"
#include "scene/scenefiles.h"

#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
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

// A window's label as a message names it, and the flag that stands for it.
struct FlagLabel {
    std::string_view label;
    std::string_view flag;
};

// `message` with every quoted label of `labels` ("Field X Size") replaced by its flag
// (--field-x): a message speaks of what the user typed.
std::string speakOfFlags(std::string message, std::span<const FlagLabel> labels);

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
    std::optional<std::string> species;  // a species table's file, in place of the names
    bool cast = false;
    bool receive = false;
};

// The placement options (core/placement.h) as typed; all off when not given.
struct PlacementFlags {
    std::optional<std::string> rotate;
    std::optional<std::string> tilt;
    std::optional<std::string> spacing;
    std::optional<std::string> seed;
    std::vector<std::string> band;   // the map's: LOW and HIGH
    bool keepPartial = false;        // write what fits when the spacing leaves too little room
    std::vector<std::string> slope;  // MIN and MAX
    std::optional<std::string> align;
    std::optional<std::string> alignMax;
    std::optional<std::string> density;  // an image file
    std::optional<std::string> clumps;
    std::optional<std::string> clumpContrast;
    std::vector<std::string> clearings;  // three texts each: x, y, radius
    std::vector<std::string> paths;      // path files
    std::optional<std::string> pathWidth;
    std::optional<std::string> clearElements;
    std::optional<std::string> sceneFile;
    std::optional<std::string> scene;
    std::optional<std::string> prefix;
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

// "text", "quoted", "lines" or "an8"; UsageError for any other.
RecordForm recordFormNamed(const std::string& name);

// The scene file's object names.
struct ObjectsFlags {
    std::string scenePath;
    OutputFlags output;
};

// How a scene file's state before a change is kept, as GNU tools' --backup names it.
// "simple" (the default): FILE.bak, made at the first change of a program start;
// "numbered": FILE.~1~, FILE.~2~, ... one per change; "none".
scene::BackupMode backupModeNamed(const std::string& name);

// A run's records put into a scene of a scene file, or an earlier insert taken out.
struct InsertFlags {
    std::string scenePath;
    std::string scene;
    std::optional<std::string> prefix;
    bool replace = false;
    bool remove = false;               // only take out the elements named --prefix and digits
    bool allowMissingObjects = false;  // records may name objects the file does not have
    std::string backup = "simple";
    std::string records;  // a file of records; "" or "-": standard input
};

// The ground and a run standing on it, put into a scene file in one write: a map run over a
// height image or an all-zero map, or a field run over a surface.
struct PlantFlags {
    std::string scenePath;
    std::string scene;
    GroundFlags ground;
    std::optional<std::string> multiplier;
    std::optional<std::string> surface;
    std::optional<std::string> divisor;
    std::optional<std::string> fieldX;
    std::optional<std::string> fieldY;
    std::optional<std::string> resolution;
    std::optional<std::string> objects;  // how many elements
    bool objectsFromScene = false;       // the names are the file's objects, terrain left out
    bool allowMissingObjects = false;
    std::optional<std::string> prefix;
    bool replace = false;  // replace the ground object and the elements named --prefix
    std::string backup = "simple";
    RecordFlags record;
    PlacementFlags placement;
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
    std::string objectName{scene::kTerrainObjectName};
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
void runPlant(const PlantFlags& flags, const Console& console);

}  // namespace quillow::cli
