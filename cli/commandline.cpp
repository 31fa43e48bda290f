// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "cli/output.h"
#include "cli/signals.h"
#include "core/failure.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>

namespace quillow::cli {
namespace {

constexpr const char* kProgramExamples = R"(Examples:
  quillow field --trees 999 --use-z-plane --z-size 20 -o forest.txt
  quillow heightmap --size 200 200 --press 60 60 200 600 -o hills.png
  quillow map --heightmap hills.png --objects 500 --multiplier 10 --format lines
  quillow COMMAND --help

Without arguments, quillow opens its windows.)";

constexpr const char* kFieldExample =
    R"(Example, 250 trees on a parabolic hill, two kinds, casting shadows:
  quillow field --trees 249 --surface hill --divisor 200 --name fir --name oak --cast)";

constexpr const char* kMapExample =
    R"(Example, 500 objects over a height image, heights times 10, one per line:
  quillow map --heightmap hills.png --objects 500 --multiplier 10 --format lines)";

constexpr const char* kDumpExample = R"(Example, every point of a height image:
  quillow dump --heightmap hills.png -o points.txt)";

constexpr const char* kObjectsExample = R"(Example:
  quillow objects forest.an8)";

constexpr const char* kInsertExample = R"(Example, a new forest in place of the last one:
  quillow field --trees 999 --name fir | quillow insert forest.an8 --scene scene01 --prefix eobject --replace)";

constexpr const char* kTerrainExample = R"(Examples, the ground of a map run and of a hill field:
  quillow terrain --heightmap hills.png --multiplier 2 --into forest.an8 --scene scene01
  quillow terrain --surface hill --divisor 200 --resolution 50 -o hill.obj)";

constexpr const char* kHeightMapExample =
    R"(Examples, a 200 x 200 map with two hills, and eroded ridges:
  quillow heightmap --size 200 200 --press 60 60 200 600 --press 150 120 120 900 -o hills.png
  quillow heightmap --size 1024 1024 --noise ridged --seed 7 --erode thermal -o ridges.png)";

// Flags read as texts, so that the core reads each value as the window's box would.
CLI::Option* textFlag(CLI::App& app, const std::string& name, std::optional<std::string>& into,
                      const std::string& help) {
    return app
        .add_option_function<std::string>(
            name, [&into](const std::string& value) { into = value; }, help)
        ->type_name("TEXT");
}

void addOutputFlags(CLI::App& app, OutputFlags& flags, bool withFormat) {
    if (withFormat)
        app.add_option("--format", flags.format,
                       "text: the records joined, as the text box holds them (the default); "
                       "quoted: one per line in double quotes with CR LF, as the saved file; "
                       "lines: one per line with LF, no quotes")
            ->type_name("text|quoted|lines");
    app.add_option("-o,--output", flags.path,
                   "Write to FILE, whole or not at all, instead of standard output")
        ->type_name("FILE");
}

void addRecordFlags(CLI::App& app, RecordFlags& flags) {
    textFlag(app, "--low", flags.low, "Tree Low Size: the smallest scale (0.5)");
    textFlag(app, "--high", flags.high, "Tree High Size: added at most to the low size (2)");
    app.add_option("--name", flags.names,
                   "Object names, up to 11, in the list's order (--name fir --name oak, or "
                   "--name fir oak). Names turn on --multiple, as Add Object to Field does "
                   "(default: object01)")
        ->option_text("NAME ...")
        ->take_all();
    app.add_flag("--multiple", flags.multiple,
                 "Use Multiple Objects: each record picks a name from the list");
    app.add_flag("--cast", flags.cast, "These Objects Cast Shadows");
    app.add_flag("--receive", flags.receive, "These Objects Receive Shadows");
}

void addPlacementFlags(CLI::App& app, PlacementFlags& flags, bool map) {
    textFlag(app, "--rotate", flags.rotate,
             "Rotation: headings spread over this many degrees about the up axis (0 off, 360 "
             "any)")
        ->type_name("DEG");
    textFlag(app, "--tilt", flags.tilt, "Tilt: the largest lean from the vertical (0 off)")
        ->type_name("DEG");
    textFlag(app, "--spacing", flags.spacing,
             "Spacing: no two objects closer than this on the ground (0 off)")
        ->type_name("D");
    textFlag(app, "--seed", flags.seed,
             "Seed: the same run, names included, on every start and machine")
        ->type_name("N");
    if (map)
        app.add_option("--band", flags.band,
                       "Altitude band: only cells whose height lies from LOW to HIGH")
            ->option_text("LOW HIGH")
            ->expected(2);
    app.add_flag("--keep-partial", flags.keepPartial,
                 "When the spacing leaves room for fewer objects, write those (else status 2)");
}

void addGroundFlags(CLI::App& app, GroundFlags& flags) {
    textFlag(app, "--heightmap", flags.heightmap,
             "A height image (PNG or any Qt reads): one cell per pixel, x to the right, y down; "
             "8-bit grey as the height, 16-bit grey scaled, colour by luminance")
        ->type_name("FILE");
    app.add_option("--size", flags.size,
                   "Field X Size and Field Y Size of an all-zero map, as Update Map makes it")
        ->option_text("X Y")
        ->expected(2);
}

std::string versionText() { return std::string("quillow ") + QUILLOW_VERSION; }

}  // namespace

bool wantsCommandLine(int argc, const char* const* argv) {
    if (argc < 2) return false;
    const char* first = argv[1];
    // The toolkit's own options are one dash and a word: -platform, -style, -geometry.
    const bool toolkitOption =
        first[0] == '-' && first[1] != '-' && first[1] != '\0' && std::strcmp(first, "-h") != 0;
    return !toolkitOption;
}

int runCommandLine(const std::vector<std::string>& args, const Console& console) {
    std::ostream& err = *console.err;
    CLI::App app(
        "Quillow writes Anim8or objectelement scene text: copies of named objects "
        "scattered over a field or a height map.",
        "quillow");
    app.set_version_flag("--version", versionText(), "Print the version and end");
    app.require_subcommand(1);
    app.footer(kProgramExamples);
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "quillow: " + std::string(e.what()) +
               "\nRun quillow --help, or quillow COMMAND --help, for more.\n";
    });

    FieldFlags field;
    CLI::App* fieldCommand = app.add_subcommand(
        "field", "The main window's Generate Field: objects over a flat field or a surface");
    fieldCommand->footer(kFieldExample);
    textFlag(*fieldCommand, "--trees", field.trees,
             "# of Trees, as the window reads it: 5 gives six records, 0 to 5 (5)");
    textFlag(*fieldCommand, "--records", field.records, "Exactly N records, 0 to N - 1")
        ->type_name("N");
    textFlag(*fieldCommand, "--field-x", field.fieldX, "Field X Size (500)");
    textFlag(*fieldCommand, "--field-y", field.fieldY, "Field Y Size (500)");
    textFlag(*fieldCommand, "--z-size", field.zSize, "Field Z Size (Text7, which reads as 0)");
    fieldCommand->add_flag("--use-z-plane", field.useZPlane,
                           "Use Z Plane: random altitudes up to --z-size");
    textFlag(*fieldCommand, "--surface", field.surface,
             "Altitudes from a surface: sine, pit, cubic or hill (needs --divisor)")
        ->type_name("sine|pit|cubic|hill");
    textFlag(*fieldCommand, "--divisor", field.divisor,
             "The surface's divisor, the answer to the window's question");
    addRecordFlags(*fieldCommand, field.record);
    addPlacementFlags(*fieldCommand, field.placement, false);
    addOutputFlags(*fieldCommand, field.output, true);

    MapFlags map;
    CLI::App* mapCommand = app.add_subcommand(
        "map", "The map window's Generate Code!: objects over the cells of a height map");
    mapCommand->footer(kMapExample);
    addGroundFlags(*mapCommand, map.ground);
    textFlag(*mapCommand, "--objects", map.objects, "# of Objects: records while below it");
    textFlag(*mapCommand, "--multiplier", map.multiplier,
             "Altitude Multiplier: a cell's height times this is the altitude");
    mapCommand->add_flag("--follow-terrain", map.followTerrain,
                         "Objects Follow the Terrain: each altitude is the height of the ground "
                         "quillow terrain writes, at the object's own point");
    textFlag(*mapCommand, "--terrain-step", map.terrainStep,
             "With --follow-terrain: the ground quillow terrain --step K writes (1)")
        ->type_name("K");
    addRecordFlags(*mapCommand, map.record);
    addPlacementFlags(*mapCommand, map.placement, true);
    addOutputFlags(*mapCommand, map.output, true);

    DumpFlags dump;
    CLI::App* dumpCommand =
        app.add_subcommand("dump", "The map window's point dump: every cell as (x height y)");
    dumpCommand->footer(kDumpExample);
    addGroundFlags(*dumpCommand, dump.ground);
    addOutputFlags(*dumpCommand, dump.output, false);

    const bool command = args.empty() || args[0].starts_with('-') || args[0] == "field" ||
                         args[0] == "map" || args[0] == "dump" || args[0] == "heightmap" ||
                         args[0] == "objects" || args[0] == "insert" || args[0] == "terrain";
    if (!command) {
        err << "quillow: " << quoteForMessage(args[0])
            << " is no command; the commands are field, map, dump and heightmap (quillow "
               "--help).\n";
        return kBadInput;
    }

    HeightMapFlags heightmap;
    CLI::App* heightmapCommand = app.add_subcommand(
        "heightmap",
        "The map window's Update Map, Terrain menu and presses, exported as a height image");
    heightmapCommand->footer(kHeightMapExample);
    heightmapCommand
        ->add_option("--size", heightmap.size,
                     "Field X Size and Field Y Size: cells 0 to X across and 0 to Y down")
        ->option_text("X Y")
        ->expected(2);
    textFlag(*heightmapCommand, "--peaks", heightmap.peaks,
             "Peaks (1=Sharp, 10 = Flat), as the window reads it (1)");
    heightmapCommand
        ->add_option("--press", heightmap.presses,
                     "A press on the picture at a cell's point, as the window's brush stamps it: "
                     "Set to Altitude and Radius (in twips) as typed; repeat, in order")
        ->option_text("CELL_X CELL_Y ALTITUDE RADIUS")
        ->expected(4)
        ->take_all();
    textFlag(*heightmapCommand, "--heightmap", heightmap.heightmap,
             "Start from this height image instead of --size")
        ->type_name("FILE");
    TerrainToolFlags& tools = heightmap.tools;
    textFlag(*heightmapCommand, "--noise", tools.noise,
             "Fill the map with fractal gradient noise (before any --press)")
        ->type_name("fbm|ridged|billow");
    textFlag(*heightmapCommand, "--feature-size", tools.featureSize,
             "Cells across the noise's largest features (64)")
        ->type_name("S");
    textFlag(*heightmapCommand, "--octaves", tools.octaves, "Layers of noise, 1 to 16 (6)")
        ->type_name("N");
    textFlag(*heightmapCommand, "--persistence", tools.persistence,
             "Each octave's amplitude over the last (0.5)")
        ->type_name("P");
    textFlag(*heightmapCommand, "--lacunarity", tools.lacunarity,
             "Each octave's frequency over the last (2)")
        ->type_name("L");
    textFlag(*heightmapCommand, "--seed", tools.seed,
             "The noise's and the droplets' seed: the same heights on every machine (0)")
        ->type_name("N");
    heightmapCommand->add_option("--range", tools.range, "The lowest and highest heights (0 255)")
        ->option_text("LOW HIGH")
        ->expected(2);
    textFlag(*heightmapCommand, "--erode", tools.erode, "Erode the map last")
        ->type_name("thermal|hydraulic");
    textFlag(*heightmapCommand, "--talus", tools.talus,
             "Thermal: the steepest slope left standing, in degrees (35)")
        ->type_name("DEG");
    textFlag(*heightmapCommand, "--iterations", tools.iterations, "Thermal: rounds (50)")
        ->type_name("N");
    textFlag(*heightmapCommand, "--droplets", tools.droplets,
             "Hydraulic: droplets of water run down the map (50000)")
        ->type_name("N");
    heightmapCommand
        ->add_option("-o,--output", heightmap.path,
                     "The PNG to write, whole or not at all: 8-bit grey, or 16-bit for a map "
                     "made fine by an image, the noise or erosion")
        ->type_name("FILE.png");

    ObjectsFlags objects;
    CLI::App* objectsCommand =
        app.add_subcommand("objects", "The names of a scene file's objects, one a line");
    objectsCommand->footer(kObjectsExample);
    objectsCommand->add_option("FILE.an8", objects.scenePath, "The scene file")->required();
    objectsCommand->add_option("-o,--output", objects.output.path, "Write to FILE instead")
        ->type_name("FILE");

    InsertFlags insert;
    CLI::App* insertCommand = app.add_subcommand(
        "insert", "Put a run's records into a scene, just before its closing brace");
    insertCommand->footer(kInsertExample);
    insertCommand->add_option("FILE.an8", insert.scenePath, "The scene file, replaced whole")
        ->required();
    insertCommand
        ->add_option("RECORDS", insert.records,
                     "The records in any of the program's forms (text, quoted or lines); - or "
                     "none: standard input")
        ->type_name("");
    insertCommand->add_option("--scene", insert.scene, "The scene they go into")
        ->type_name("NAME")
        ->required();
    textFlag(*insertCommand, "--prefix", insert.prefix,
             "The elements' identifiers: the prefix, then numbers on from the scene's highest "
             "(eobject)")
        ->type_name("P");
    insertCommand->add_flag("--replace", insert.replace,
                            "First remove the scene's elements named --prefix and digits: an "
                            "earlier insert (needs --prefix)");

    TerrainFlags terrain;
    CLI::App* terrainCommand = app.add_subcommand(
        "terrain", "The ground the objects stand on, as a Wavefront .obj or into a scene file");
    terrainCommand->footer(kTerrainExample);
    textFlag(*terrainCommand, "--heightmap", terrain.heightmap, "The map's height image")
        ->type_name("FILE");
    textFlag(*terrainCommand, "--multiplier", terrain.multiplier,
             "Altitude Multiplier, as a map run takes it");
    textFlag(*terrainCommand, "--surface", terrain.surface,
             "The field's surface: sine, pit, cubic or hill (without: flat)")
        ->type_name("sine|pit|cubic|hill");
    textFlag(*terrainCommand, "--divisor", terrain.divisor, "The surface's divisor");
    textFlag(*terrainCommand, "--field-x", terrain.fieldX, "Field X Size (500)");
    textFlag(*terrainCommand, "--field-y", terrain.fieldY, "Field Y Size (500)");
    textFlag(*terrainCommand, "--resolution", terrain.resolution,
             "Squares a side of the field's ground (100)")
        ->type_name("N");
    textFlag(*terrainCommand, "--step", terrain.step,
             "The map's ground at every K-th cell and the last (1)")
        ->type_name("K");
    textFlag(*terrainCommand, "--max-vertices", terrain.maxVertices,
             "The map's ground at the finest step with at most N vertices")
        ->type_name("N");
    terrainCommand->add_option("-o,--output", terrain.objPath, "Write a Wavefront .obj file")
        ->type_name("FILE.obj");
    textFlag(*terrainCommand, "--into", terrain.into,
             "Add the ground to this scene file as an object and its element at the origin")
        ->type_name("FILE.an8");
    textFlag(*terrainCommand, "--scene", terrain.scene, "The scene its element goes into")
        ->type_name("NAME");
    terrainCommand->add_option("--object", terrain.objectName, "The ground object's name (terrain)")
        ->type_name("NAME");
    terrainCommand->add_flag("--replace", terrain.replace,
                             "Replace an object of that name already in the file");

    std::ostringstream help;
    std::ostringstream usage;
    try {
        try {
            std::vector<std::string> reversed(args.rbegin(), args.rend());
            app.parse(reversed);
        } catch (const CLI::ParseError& e) {
            const int status = app.exit(e, help, usage);
            DescriptorOutput(console.out).write(help.str());
            err << usage.str();
            if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return kDone;
            (void)status;
            return kBadInput;
        }
        if (fieldCommand->parsed()) runField(field, console);
        if (mapCommand->parsed()) runMap(map, console);
        if (dumpCommand->parsed()) runDump(dump, console);
        if (heightmapCommand->parsed()) runHeightMap(heightmap, console);
        if (objectsCommand->parsed()) runObjects(objects, console);
        if (insertCommand->parsed()) runInsert(insert, console);
        if (terrainCommand->parsed()) runTerrain(terrain, console);
        return kDone;
    } catch (const BrokenPipe&) {
        return kReaderGone;
    } catch (const UsageError& e) {
        err << "quillow: " << e.what() << '\n';
        return kBadInput;
    } catch (const Failure& e) {
        err << "quillow: " << e.what() << '\n';
        return e.kind() == Failure::Kind::Io ? kFileFailed : kBadInput;
    } catch (const std::bad_alloc&) {
        err << "quillow: the memory left is too small for this run.\n";
        return kFileFailed;
    }
}

int runCommandLine(int argc, const char* const* argv) {
    installSignalHandlers();
    std::vector<std::string> args(argv + 1, argv + argc);
    const Console console{1, &std::cerr};
    return runCommandLine(args, console);
}

}  // namespace quillow::cli
