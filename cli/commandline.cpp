// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "cli/output.h"
#include "cli/signals.h"
#include "cli/speciescommand.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/placement.h"
#include "field/fieldinputs.h"
#include "field/surfacename.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/mapinputs.h"
#include "scene/records.h"
#include "scene/syntaxerror.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>
#include <iostream>
#include <new>
#include <sstream>

namespace quillow::cli {
namespace {

// The footer of the top-level help. The raw string keeps its line breaks and indentation exactly
// as laid out here, so re-indenting these lines changes what the user sees.
constexpr const char* kProgramExamples = R"(Examples:
  quillow field --trees 999 --use-z-plane --z-size 20 -o forest.txt
  quillow heightmap --size 200 200 --press 60 60 200 600 -o hills.png
  quillow map --heightmap hills.png --objects 500 --multiplier 10 --format lines
  quillow plant forest.an8 --scene scene01 --heightmap hills.png --multiplier 5 --objects 500 --objects-from-scene
  quillow COMMAND --help

Without arguments, quillow opens its windows.)";

// Messages speak of a window's labels, and speakOfFlags uses these pairs to name the flag instead.
// Several labels may share one flag: both "Change Object01" and "Add Object to Field" come out as
// --name.
constexpr FlagLabel kRecordLabels[] = {
    {FieldInputs::kLowSizeLabel, "--low"},   {FieldInputs::kHighSizeLabel, "--high"},
    {"Change Object01", "--name"},           {"Add Object to Field", "--name"},
    {placementlabel::kRotation, "--rotate"}, {placementlabel::kTilt, "--tilt"},
    {placementlabel::kSpacing, "--spacing"}, {placementlabel::kSeed, "--seed"},
    {placementlabel::kBand, "--band"},
};
// The captions are taken from surfaceName at compile time, so a reworded caption reaches this
// table by itself. The flag side carries its value too, because --surface alone would not say
// which surface is meant.
constexpr FlagLabel kSurfaceLabels[] = {
    {surfaceName(AltitudeSurface::Sine).caption, "--surface sine"},
    {surfaceName(AltitudeSurface::ParabolicPit).caption, "--surface pit"},
    {surfaceName(AltitudeSurface::Cubic).caption, "--surface cubic"},
    {surfaceName(AltitudeSurface::ParabolicHill).caption, "--surface hill"},
};
constexpr FlagLabel kFieldLabels[] = {
    {FieldInputs::kCountLabel, "--trees"},
    {FieldInputs::kFieldXLabel, "--field-x"},
    {FieldInputs::kFieldYLabel, "--field-y"},
    {FieldInputs::kZSizeLabel, "--z-size"},
};
// --size takes both numbers at once, so the X label and the Y label lead to the same flag.
constexpr FlagLabel kMapLabels[] = {
    {MapInputs::kObjectCountLabel, "--objects"},
    {MapInputs::kFieldXLabel, "--size"},
    {MapInputs::kFieldYLabel, "--size"},
    {kMultiplierLabel, "--multiplier"},
};
constexpr FlagLabel kHeightMapLabels[] = {
    {MapSizeInputs::kFieldXLabel, "--size"},
    {MapSizeInputs::kFieldYLabel, "--size"},
    {BrushInputs::kAltitudeLabel, "--press"},
    {BrushInputs::kRadiusLabel, "--press"},
    {kPeaksLabel, "--peaks"},
};
constexpr FlagLabel kTerrainLabels[] = {
    {FieldInputs::kFieldXLabel, "--field-x"},
    {FieldInputs::kFieldYLabel, "--field-y"},
    {kMultiplierLabel, "--multiplier"},
};
// plant has one count flag for its map run and its surface run, so the count labels of both
// windows become --objects. The field table gives FieldInputs::kCountLabel as --trees instead,
// which is why each command needs its own table.
constexpr FlagLabel kPlantLabels[] = {
    {MapInputs::kObjectCountLabel, "--objects"}, {FieldInputs::kCountLabel, "--objects"},
    {FieldInputs::kFieldXLabel, "--field-x"},    {FieldInputs::kFieldYLabel, "--field-y"},
    {kMultiplierLabel, "--multiplier"},
};

// Joins label tables at compile time. Each N is deduced from an array's length, so a table may
// grow without a count being edited here. At least one table must be passed, since a sum over an
// empty pack does not compile.
template <std::size_t... N>
constexpr auto joinLabels(const FlagLabel (&... tables)[N]) {
    std::array<FlagLabel, (N + ...)> all{};
    // The next free slot. The comma fold runs left to right, so for kFieldMessages, with tables of
    // 4, 4 and 9 labels, the copies start at 0, 4 and 8 and fill all 17 slots.
    std::size_t at = 0;
    ((std::copy(std::begin(tables), std::end(tables), all.begin() + at), at += N), ...);
    return all;
}

// The joined tables are constants at namespace scope because the Command entries below keep only
// spans into them. A table built inside a function would leave such a span dangling.
constexpr auto kFieldMessages = joinLabels(kFieldLabels, kSurfaceLabels, kRecordLabels);
constexpr auto kMapMessages = joinLabels(kMapLabels, kRecordLabels);
constexpr auto kTerrainMessages = joinLabels(kTerrainLabels, kSurfaceLabels);
constexpr auto kPlantMessages = joinLabels(kPlantLabels, kSurfaceLabels, kRecordLabels);

// Every command, in the order help lists them: its summary, its example and the window
// labels its messages name, each with the flag the user typed for it.
struct Command {
    // Serves both as the subcommand's name for the parser and as the key commandNamed looks up, so
    // no two commands may share one.
    std::string_view name;
    std::string_view summary;
    std::string_view example;
    // A view, not a copy: the array behind it must live as long as the program. It is empty for
    // commands that have no window labels to translate.
    std::span<const FlagLabel> labels;
};

// The example passes 249 to get 250 trees, because --trees counts from 0 up to and including its
// number. --records is the flag that takes the exact count.
constexpr Command kField{"field",
                         "The main window's Generate Field: objects over a flat field or a surface",
                         R"(Example, 250 trees on a parabolic hill, two kinds, casting shadows:
  quillow field --trees 249 --surface hill --divisor 200 --name fir --name oak --cast)",
                         kFieldMessages};
constexpr Command kMap{"map",
                       "The map window's Generate Code!: objects over the cells of a height map",
                       R"(Example, 500 objects over a height image, heights times 10, one per line:
  quillow map --heightmap hills.png --objects 500 --multiplier 10 --format lines)",
                       kMapMessages};
// Borrows the height map's table for its --size labels. The table also names --press and --peaks,
// which dump does not have.
constexpr Command kDump{"dump", "The map window's point dump: every cell as (x height y)",
                        R"(Example, every point of a height image:
  quillow dump --heightmap hills.png -o points.txt)",
                        kHeightMapLabels};
constexpr Command kHeightMap{
    "heightmap",
    "The map window's Update Map, Terrain menu and presses, exported as a height image",
    R"(Examples, a 200 x 200 map with two hills, and eroded ridges:
  quillow heightmap --size 200 200 --press 60 60 200 600 --press 150 120 120 900 -o hills.png
  quillow heightmap --size 1024 1024 --noise ridged --seed 7 --erode thermal -o ridges.png)",
    kHeightMapLabels};
// With no labels, speakOfFlags gets an empty table for this command's messages.
constexpr Command kObjects{"objects",
                           "The names of a scene file's objects, one a line",
                           R"(Example:
  quillow objects forest.an8)",
                           {}};
constexpr Command kInsert{
    "insert",
    "Put a run's records into a scene, just before its closing brace",
    R"(Examples, a new forest in place of the last one, and the forest taken out again:
  quillow field --trees 999 --name fir | quillow insert forest.an8 --scene scene01 --prefix eobject --replace
  quillow insert forest.an8 --scene scene01 --prefix eobject --remove)",
    {}};
constexpr Command kTerrain{
    "terrain", "The ground the objects stand on, as a Wavefront .obj or into a scene file",
    R"(Examples, the ground of a map run and of a hill field:
  quillow terrain --heightmap hills.png --multiplier 2 --into forest.an8 --scene scene01
  quillow terrain --surface hill --divisor 200 --resolution 50 -o hill.obj)",
    kTerrainMessages};
constexpr Command kPlant{
    "plant", "The ground and a run standing on it, into a scene file in one step",
    R"(Example, 500 of the file's own objects over a height image, turned any way:
  quillow plant forest.an8 --scene scene01 --heightmap ground.png --multiplier 5 --objects 500 --objects-from-scene --rotate 360)",
    kPlantMessages};

constexpr Command kSpecies{"species",
                           "A species table to edit by hand: one row per object of a scene file",
                           R"(Example, a table to edit, then a run of it:
  quillow species --from-scene forest.an8 -o forest.json
  quillow field --trees 999 --species forest.json)",
                           {}};

// A command has to be listed here to be reachable: runCommandLine turns away a first word that
// commandNamed cannot find before the parser sees it. Keep the order in step with the subcommand
// calls there, which register the commands with the parser.
constexpr const Command* kCommands[] = {&kField,  &kMap,     &kDump,  &kHeightMap, &kObjects,
                                        &kInsert, &kTerrain, &kPlant, &kSpecies};

// Compares the name exactly, case included, and returns nullptr when none matches. The pointer
// leads to a constant, so callers may keep it.
const Command* commandNamed(std::string_view name) {
    for (const Command* command : kCommands)
        if (command->name == name) return command;
    return nullptr;
}

// "field, map, ... and plant".
std::string commandList() {
    std::string list;
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        // The separator goes in front of a name, so the first gets none. With nine commands, i
        // from 1 to 7 puts ", " and i = 8 puts " and ", which ends the list with "plant and
        // species".
        if (i > 0) list += i + 1 == std::size(kCommands) ? " and " : ", ";
        list += kCommands[i]->name;
    }
    return list;
}

// Flags read as texts, so that the core reads each value as the window's box would.
CLI::Option* textFlag(CLI::App& app, const std::string& name, std::optional<std::string>& into,
                      const std::string& help) {
    // The callback runs inside app.parse and writes through the reference, so the optional must
    // outlive the parse. It stays empty when the flag is not given, which lets a command tell an
    // absent flag from an empty text. TEXT is only the word help shows, and a caller may replace
    // it by calling type_name on the returned option.
    return app
        .add_option_function<std::string>(
            name, [&into](const std::string& value) { into = value; }, help)
        ->type_name("TEXT");
}

// A window's box reads "12abc" as 12 and "abc" as 0; a script's typo must not become a
// number, so a numeric flag's text must be a number in full. The text is then kept as typed,
// and the core reads it as the box would.
void requireNumber(std::string_view flag, const std::string& text) {
    // Only the exception matters here. The number itself is dropped, since the caller keeps the
    // text.
    try {
        (void)toDouble(text);
    } catch (const Failure& failure) {
        // Rethrown as a UsageError that starts with the flag, as in "--trees: ...", so the user
        // learns which value was wrong and the run ends with kBadInput.
        throw UsageError(std::string(flag) + ": " + failure.what());
    }
}

CLI::Option* numberFlag(CLI::App& app, const std::string& name, std::optional<std::string>& into,
                        const std::string& help) {
    return app
        .add_option_function<std::string>(
            name,
            [&into, name](const std::string& value) {
                // Checked before it is stored, so a rejected text never reaches the flags. The
                // name is captured by copy because the callback runs long after this call, when
                // the string behind the parameter may be gone; `into` is a reference to a flag
                // structure that is still alive then.
                requireNumber(name, value);
                into = value;
            },
            help)
        ->type_name("NUMBER");
}

// A flag of `count` numbers at a time (--size X Y), given once or, with `repeated`, again and
// again; the texts follow one another in `into`.
CLI::Option* numbersFlag(CLI::App& app, const std::string& name, std::vector<std::string>& into,
                         int count, const std::string& valueNames, const std::string& help,
                         bool repeated = false) {
    CLI::Option* option = app.add_option_function<std::vector<std::string>>(
        name,
        [&into, name](const std::vector<std::string>& values) {
            // All texts are checked before any is stored. The assignment replaces the whole
            // vector, which is right for a repeated flag too, because the parser hands over the
            // texts of all its uses in one call.
            for (const std::string& value : values) requireNumber(name, value);
            into = values;
        },
        help);
    // option_text replaces the whole hint after the flag in help, so "X Y" appears instead of a
    // type and a count. expected makes the parser refuse a use with too few numbers.
    option->option_text(valueNames)->expected(count);
    // Without this the parser keeps its default policy, under which a flag given twice with a
    // fixed count is an error.
    if (repeated) option->take_all();
    return option;
}

// The words in type_name are help text only, so parsing accepts any word for --format. A flag left
// out leaves its member at the value the structure started with. Commands whose output has no
// record layout pass withFormat as false and get -o alone.
void addOutputFlags(CLI::App& app, OutputFlags& flags, bool withFormat) {
    if (withFormat)
        app.add_option("--format", flags.format,
                       "text: the records joined, as the text box holds them (the default); "
                       "quoted: one per line in double quotes with CR LF, as the saved file; "
                       "lines: one per line with LF, no quotes; an8: the modeller's own layout, "
                       "one sub-chunk a line with CR LF, as insert writes them")
            ->type_name("text|quoted|lines|an8");
    app.add_option("-o,--output", flags.path,
                   "Write to FILE, whole or not at all, instead of standard output")
        ->type_name("FILE");
}

// Shared by field, map and plant, so a change here reaches all three. The sizes are stored as
// optional texts, which keeps "not given" apart from a typed value equal to the default.
void addRecordFlags(CLI::App& app, RecordFlags& flags) {
    numberFlag(app, "--low", flags.low, "Tree Low Size: the smallest scale (0.5)");
    numberFlag(app, "--high", flags.high, "Tree High Size: added at most to the low size (2)");
    app.add_option("--name", flags.names,
                   "Object names, up to 11, in the list's order (--name fir --name oak, or "
                   "--name fir oak). Names turn on --multiple, as Add Object to Field does "
                   "(default: object01)")
        ->option_text("NAME ...")
        ->take_all();
    app.add_flag("--multiple", flags.multiple,
                 "Use Multiple Objects: each record picks a name from the list");
    textFlag(app, "--species", flags.species,
             "A species table (quillow species writes one): each record's kind by weight, "
             "with that kind's sizes, heights and room, in place of --name and the sizes")
        ->type_name("FILE.json");
    app.add_flag("--cast", flags.cast, "These Objects Cast Shadows");
    app.add_flag("--receive", flags.receive, "These Objects Receive Shadows");
}

// Where objects may grow: slope, alignment, density, groves, clearings and paths. A command
// that names its own scene file (plant) gives it to --clear-elements, so `sceneFlags` is off.
void addGrowthFlags(CLI::App& app, PlacementFlags& flags, bool sceneFlags) {
    numbersFlag(app, "--slope", flags.slope, 2, "MIN MAX",
                "Slope range: only where the ground's slope lies from MIN to MAX degrees");
    numberFlag(app, "--align", flags.align,
               "Stand on the ground: 0 upright, 1 along the ground's normal, between blended "
               "(on a map, turns on --follow-terrain)")
        ->type_name("F");
    numberFlag(app, "--align-max", flags.alignMax, "The most the alignment leans an object (90)")
        ->type_name("DEG");
    textFlag(app, "--density", flags.density,
             "Density map: grey 0-255 is the chance an object is kept; a pixel per cell on a "
             "map, stretched over the field")
        ->type_name("FILE.png");
    numberFlag(app, "--clumps", flags.clumps, "Gather objects in groves about SIZE across")
        ->type_name("SIZE");
    numberFlag(app, "--clump-contrast", flags.clumpContrast,
               "0 no groves, 1 nothing between them (1)")
        ->type_name("C");
    // The circles lie flat in one vector, three texts each: --clear 10 20 5 --clear 40 50 8 gives
    // 10, 20, 5, 40, 50, 8, so circle i starts at index 3 * i.
    numbersFlag(app, "--clear", flags.clearings, 3, "X Y R",
                "A clearing: no object within R of (X, Y); repeat", true);
    app.add_option("--path", flags.paths,
                   "A path file: a polyline a line, x y pairs; no object within half the path "
                   "width of one")
        ->option_text("FILE")
        ->take_all();
    numberFlag(app, "--path-width", flags.pathWidth, "The paths' width")->type_name("W");
    numberFlag(app, "--clear-elements", flags.clearElements,
               sceneFlags ? "No object within R of an element of --scene-file's --scene (cameras "
                            "and lights aside; elements named --prefix and digits aside)"
                          : "No object within R of an element of the scene (cameras and lights "
                            "aside; elements named --prefix and digits aside)")
        ->type_name("R");
    // Stops here for plant, which registers --scene and --prefix itself on the same subcommand.
    // The parser throws when an option name is added twice, so dropping this return would break
    // the program's start-up for every command, not just plant.
    if (!sceneFlags) return;
    textFlag(app, "--scene-file", flags.sceneFile, "The scene file of --clear-elements")
        ->type_name("FILE.an8");
    textFlag(app, "--scene", flags.scene, "Its scene")->type_name("NAME");
    textFlag(app, "--prefix", flags.prefix, "The run's own elements, left out")->type_name("P");
}

// `map` adds --band, which picks cells by height and so needs a map under the run. `sceneFlags` is
// passed on to addGrowthFlags. field and map keep its default, while plant turns it off.
void addPlacementFlags(CLI::App& app, PlacementFlags& flags, bool map, bool sceneFlags = true) {
    numberFlag(app, "--rotate", flags.rotate,
               "Rotation: headings spread over this many degrees about the up axis (0 off, 360 "
               "any)")
        ->type_name("DEG");
    numberFlag(app, "--tilt", flags.tilt, "Tilt: the largest lean from the vertical (0 off)")
        ->type_name("DEG");
    numberFlag(app, "--spacing", flags.spacing,
               "Spacing: no two objects closer than this on the ground (0 off)")
        ->type_name("D");
    numberFlag(app, "--seed", flags.seed,
               "Seed: the same run, names included, on every start and machine")
        ->type_name("N");
    if (map)
        numbersFlag(app, "--band", flags.band, 2, "LOW HIGH",
                    "Altitude band: only cells whose height lies from LOW to HIGH");
    app.add_flag("--keep-partial", flags.keepPartial,
                 "When the spacing or the options below leave room for fewer objects, write "
                 "those (else status 2)");
    addGrowthFlags(app, flags, sceneFlags);
}

// Used by map, dump and plant. Parsing neither demands one of the two flags nor forbids both
// together; what was given reaches the command's run as it stands.
void addGroundFlags(CLI::App& app, GroundFlags& flags) {
    textFlag(app, "--heightmap", flags.heightmap,
             "A height image (PNG or any Qt reads): one cell per pixel, x to the right, y down; "
             "8-bit grey as the height, 16-bit grey scaled, colour by luminance")
        ->type_name("FILE");
    numbersFlag(app, "--size", flags.size, 2, "X Y",
                "Field X Size and Field Y Size of an all-zero map, as Update Map makes it");
}

// The choices every command that replaces a scene file shares.
void addSceneFileFlags(CLI::App& app, bool& allowMissingObjects, std::string& backup) {
    app.add_flag("--allow-missing-objects", allowMissingObjects,
                 "Write elements even of objects the file does not have (else status 2 listing "
                 "them)");
    // Bound straight to the string, so without the flag the member keeps its initial value. The
    // three words are shown in help but not checked by the parser.
    app.add_option("--backup", backup,
                   "Keep the file as it was: simple, FILE.bak (the default); numbered, "
                   "FILE.~1~, FILE.~2~, ...; or none")
        ->type_name("numbered|simple|none");
}

// The first literal is made a std::string because two string literals cannot be joined with +.
std::string versionText() { return std::string("quillow ") + QUILLOW_VERSION; }

}  // namespace

// Decides from the first argument alone whether this is a command run or a start of the windows.
// "field", "--help", "-h" and a lone "-" give true, while "-platform" gives false, and so does a
// single-letter option such as "-o" in first place.
bool wantsCommandLine(int argc, const char* const* argv) {
    // No argument means the windows. The test also guards the read of argv[1] below.
    if (argc < 2) return false;
    const char* first = argv[1];
    // The toolkit's own options are one dash and a word: -platform, -style, -geometry.
    const bool toolkitOption =
        first[0] == '-' && first[1] != '-' && first[1] != '\0' && std::strcmp(first, "-h") != 0;
    return !toolkitOption;
}

// Registers the flags of all commands, parses once, then runs the command that was named and turns
// each outcome into an exit status. `args` leaves out the program's name, and console.err must not
// be null. The flag structures are locals that the parser's callbacks fill by reference, so they
// must stay in scope until the run has ended.
int runCommandLine(const std::vector<std::string>& args, const Console& console) {
    std::ostream& err = *console.err;
    // Catches a mistyped command such as "feild" before parsing, so that the answer can list the
    // real ones. An empty list and a first argument starting with a dash go on to the parser,
    // which handles --help and --version.
    if (!args.empty() && !args[0].starts_with('-') && !commandNamed(args[0])) {
        err << "quillow: " << quoteForMessage(args[0]) << " is no command; the commands are "
            << commandList() << " (quillow --help).\n";
        return kBadInput;
    }
    CLI::App app(
        "Quillow writes Anim8or objectelement scene text: copies of named objects "
        "scattered over a field or a height map.",
        "quillow");
    app.set_version_flag("--version", versionText(), "Print the version and end");
    // Exactly one command per run: the parser reports an error when none is named, and the loop
    // over `runs` below finds no more than one parsed.
    app.require_subcommand(1);
    app.footer(kProgramExamples);
    // Called from app.exit below for real errors only, not for --help or --version. It gives the
    // parser's errors the same "quillow: " start as the messages written here.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return "quillow: " + std::string(e.what()) +
               "\nRun quillow --help, or quillow COMMAND --help, for more.\n";
    });
    // The parser wants std::string, hence the conversions from string_view. The returned pointer
    // belongs to `app` and is valid as long as `app` is.
    const auto subcommand = [&app](const Command& command) {
        CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.summary));
        sub->footer(std::string(command.example));
        return sub;
    };

    FieldFlags field;
    CLI::App* fieldCommand = subcommand(kField);
    numberFlag(*fieldCommand, "--trees", field.trees,
               "# of Trees, as the window reads it: 5 gives six records, 0 to 5 (5)");
    // A textFlag although it holds a count, so parsing does not check it as a number and the text
    // reaches runField as typed.
    textFlag(*fieldCommand, "--records", field.records, "Exactly N records, 0 to N - 1")
        ->type_name("N");
    numberFlag(*fieldCommand, "--field-x", field.fieldX, "Field X Size (500)");
    numberFlag(*fieldCommand, "--field-y", field.fieldY, "Field Y Size (500)");
    numberFlag(*fieldCommand, "--z-size", field.zSize, "Field Z Size (Text7, which reads as 0)");
    fieldCommand->add_flag("--use-z-plane", field.useZPlane,
                           "Use Z Plane: random altitudes up to --z-size");
    textFlag(*fieldCommand, "--surface", field.surface,
             "Altitudes from a surface: sine, pit, cubic or hill (needs --divisor)")
        ->type_name("sine|pit|cubic|hill");
    numberFlag(*fieldCommand, "--divisor", field.divisor,
               "The surface's divisor, the answer to the window's question");
    addRecordFlags(*fieldCommand, field.record);
    // No --band, since a field run has no map cells. The scene flags stay on by default, because
    // field has no scene file of its own.
    addPlacementFlags(*fieldCommand, field.placement, false);
    addOutputFlags(*fieldCommand, field.output, true);

    MapFlags map;
    CLI::App* mapCommand = subcommand(kMap);
    addGroundFlags(*mapCommand, map.ground);
    numberFlag(*mapCommand, "--objects", map.objects, "# of Objects: records while below it");
    numberFlag(*mapCommand, "--multiplier", map.multiplier,
               "Altitude Multiplier: a cell's height times this is the altitude");
    mapCommand->add_flag("--follow-terrain", map.followTerrain,
                         "Objects Follow the Terrain: each altitude is the height of the ground "
                         "quillow terrain writes, at the object's own point");
    numberFlag(*mapCommand, "--terrain-step", map.terrainStep,
               "With --follow-terrain: the ground quillow terrain --step K writes (1)")
        ->type_name("K");
    addRecordFlags(*mapCommand, map.record);
    addPlacementFlags(*mapCommand, map.placement, true);
    addOutputFlags(*mapCommand, map.output, true);

    DumpFlags dump;
    CLI::App* dumpCommand = subcommand(kDump);
    addGroundFlags(*dumpCommand, dump.ground);
    addOutputFlags(*dumpCommand, dump.output, false);

    HeightMapFlags heightmap;
    CLI::App* heightmapCommand = subcommand(kHeightMap);
    // Registered here rather than through addGroundFlags, because on this command --size and
    // --heightmap describe the map to start from and carry their own help.
    numbersFlag(*heightmapCommand, "--size", heightmap.size, 2, "X Y",
                "Field X Size and Field Y Size: cells 0 to X across and 0 to Y down");
    numberFlag(*heightmapCommand, "--peaks", heightmap.peaks,
               "Peaks (1=Sharp, 10 = Flat), as the window reads it (1)");
    // Four texts a press, kept in the order typed: the two presses of this command's first example
    // give eight texts, and the second press starts at index 4.
    numbersFlag(*heightmapCommand, "--press", heightmap.presses, 4, "CELL_X CELL_Y ALTITUDE RADIUS",
                "A press on the picture at a cell's point, as the window's brush stamps it: "
                "Set to Altitude and Radius (in twips) as typed; repeat, in order",
                true);
    textFlag(*heightmapCommand, "--heightmap", heightmap.heightmap,
             "Start from this height image instead of --size")
        ->type_name("FILE");
    // A reference, not a copy. The callbacks write through it during the parse, and runHeightMap
    // must find the values inside `heightmap`.
    TerrainToolFlags& tools = heightmap.tools;
    textFlag(*heightmapCommand, "--noise", tools.noise,
             "Fill the map with fractal gradient noise (before any --press)")
        ->type_name("fbm|ridged|billow");
    numberFlag(*heightmapCommand, "--feature-size", tools.featureSize,
               "Cells across the noise's largest features (64)")
        ->type_name("S");
    numberFlag(*heightmapCommand, "--octaves", tools.octaves, "Layers of noise, 1 to 16 (6)")
        ->type_name("N");
    numberFlag(*heightmapCommand, "--persistence", tools.persistence,
               "Each octave's amplitude over the last (0.5)")
        ->type_name("P");
    numberFlag(*heightmapCommand, "--lacunarity", tools.lacunarity,
               "Each octave's frequency over the last (2)")
        ->type_name("L");
    numberFlag(*heightmapCommand, "--seed", tools.seed,
               "The noise's and the droplets' seed: the same heights on every machine (0)")
        ->type_name("N");
    numbersFlag(*heightmapCommand, "--range", tools.range, 2, "LOW HIGH",
                "The lowest and highest heights (0 255)");
    textFlag(*heightmapCommand, "--erode", tools.erode, "Erode the map last")
        ->type_name("thermal|hydraulic");
    numberFlag(*heightmapCommand, "--talus", tools.talus,
               "Thermal: the steepest slope left standing, in degrees (35)")
        ->type_name("DEG");
    numberFlag(*heightmapCommand, "--iterations", tools.iterations, "Thermal: rounds (50)")
        ->type_name("N");
    numberFlag(*heightmapCommand, "--droplets", tools.droplets,
               "Hydraulic: droplets of water run down the map (50000)")
        ->type_name("N");
    heightmapCommand
        ->add_option("-o,--output", heightmap.path,
                     "The PNG to write, whole or not at all: 8-bit grey, or 16-bit for a map "
                     "made fine by an image, the noise or erosion")
        ->type_name("FILE.png");

    ObjectsFlags objects;
    CLI::App* objectsCommand = subcommand(kObjects);
    // A name without dashes makes this a positional argument, and required() makes the parser
    // refuse a run without it.
    objectsCommand->add_option("FILE.an8", objects.scenePath, "The scene file")->required();
    // Only the path is offered. The rest of objects.output keeps its initial values, so there is
    // no --format here.
    objectsCommand->add_option("-o,--output", objects.output.path, "Write to FILE instead")
        ->type_name("FILE");

    InsertFlags insert;
    CLI::App* insertCommand = subcommand(kInsert);
    insertCommand->add_option("FILE.an8", insert.scenePath, "The scene file, replaced whole")
        ->required();
    // Optional, unlike the scene file before it. The empty type name keeps a type word out of the
    // help line.
    insertCommand
        ->add_option("RECORDS", insert.records,
                     "The records in any of the program's forms (text, quoted or lines); - or "
                     "none: standard input")
        ->type_name("");
    insertCommand->add_option("--scene", insert.scene, "The scene they go into")
        ->type_name("NAME")
        ->required();
    // Kept as an optional so that runInsert can tell a prefix typed by the user from the default
    // eobject. --replace and --remove depend on that difference, and the parser itself does not
    // tie those flags to this one.
    textFlag(*insertCommand, "--prefix", insert.prefix,
             "The elements' identifiers: the prefix, then numbers on from the scene's highest "
             "(eobject)")
        ->type_name("P");
    insertCommand->add_flag("--replace", insert.replace,
                            "First remove the scene's elements named --prefix and digits: an "
                            "earlier insert (needs --prefix)");
    insertCommand->add_flag("--remove", insert.remove,
                            "Only take out the scene's elements named --prefix and digits, an "
                            "earlier insert; no records are read (needs --prefix)");
    addSceneFileFlags(*insertCommand, insert.allowMissingObjects, insert.backup);

    TerrainFlags terrain;
    CLI::App* terrainCommand = subcommand(kTerrain);
    // Only the image is offered as a map here, not the --size of addGroundFlags.
    textFlag(*terrainCommand, "--heightmap", terrain.heightmap, "The map's height image")
        ->type_name("FILE");
    numberFlag(*terrainCommand, "--multiplier", terrain.multiplier,
               "Altitude Multiplier, as a map run takes it");
    textFlag(*terrainCommand, "--surface", terrain.surface,
             "The field's surface: sine, pit, cubic or hill (without: flat)")
        ->type_name("sine|pit|cubic|hill");
    numberFlag(*terrainCommand, "--divisor", terrain.divisor, "The surface's divisor");
    numberFlag(*terrainCommand, "--field-x", terrain.fieldX, "Field X Size (500)");
    numberFlag(*terrainCommand, "--field-y", terrain.fieldY, "Field Y Size (500)");
    numberFlag(*terrainCommand, "--resolution", terrain.resolution,
               "Squares a side of the field's ground (100)")
        ->type_name("N");
    numberFlag(*terrainCommand, "--step", terrain.step,
               "The map's ground at every K-th cell and the last (1)")
        ->type_name("K");
    numberFlag(*terrainCommand, "--max-vertices", terrain.maxVertices,
               "The map's ground at the finest step with at most N vertices")
        ->type_name("N");
    // The .obj file and --into are separate destinations, and neither is required by the parser,
    // so runTerrain has to look at both.
    terrainCommand->add_option("-o,--output", terrain.objPath, "Write a Wavefront .obj file")
        ->type_name("FILE.obj");
    textFlag(*terrainCommand, "--into", terrain.into,
             "Add the ground to this scene file as an object and its element at the origin")
        ->type_name("FILE.an8");
    textFlag(*terrainCommand, "--scene", terrain.scene, "The scene its element goes into")
        ->type_name("NAME");
    // A plain string instead of an optional: without the flag it holds the structure's initial
    // name, and the run cannot tell whether the user typed it.
    terrainCommand->add_option("--object", terrain.objectName, "The ground object's name (terrain)")
        ->type_name("NAME");
    terrainCommand->add_flag("--replace", terrain.replace,
                             "Replace an object of that name already in the file");

    PlantFlags plant;
    CLI::App* plantCommand = subcommand(kPlant);
    plantCommand->add_option("FILE.an8", plant.scenePath, "The scene file, replaced whole")
        ->required();
    plantCommand->add_option("--scene", plant.scene, "The scene the run goes into")
        ->type_name("NAME")
        ->required();
    // plant takes either a map, through these ground flags, or a surface, through the flags that
    // follow. The parser accepts a mixture, so the choice between them falls to runPlant.
    addGroundFlags(*plantCommand, plant.ground);
    numberFlag(*plantCommand, "--multiplier", plant.multiplier,
               "Altitude Multiplier of the height image (1 with --size)");
    textFlag(*plantCommand, "--surface", plant.surface,
             "The main window's field over a surface instead: sine, pit, cubic or hill (needs "
             "--divisor)")
        ->type_name("sine|pit|cubic|hill");
    numberFlag(*plantCommand, "--divisor", plant.divisor, "The surface's divisor");
    numberFlag(*plantCommand, "--field-x", plant.fieldX, "Field X Size of the surface (500)");
    numberFlag(*plantCommand, "--field-y", plant.fieldY, "Field Y Size of the surface (500)");
    numberFlag(*plantCommand, "--resolution", plant.resolution,
               "Squares a side of the surface's ground (100)")
        ->type_name("N");
    numberFlag(*plantCommand, "--objects", plant.objects, "How many objects: N elements")
        ->type_name("N");
    plantCommand->add_flag("--objects-from-scene", plant.objectsFromScene,
                           "Place the file's own objects (its terrain left out), as Use the "
                           "File's Objects does");
    addRecordFlags(*plantCommand, plant.record);
    // The last argument leaves out the growth flags' own --scene-file, --scene and --prefix. This
    // command registers --scene above and --prefix below, and a second option of the same name
    // would make the parser throw.
    addPlacementFlags(*plantCommand, plant.placement, true, false);
    textFlag(*plantCommand, "--prefix", plant.prefix,
             "The elements' identifiers: the prefix, then numbers on from the scene's highest "
             "(eobject)")
        ->type_name("P");
    plantCommand->add_flag("--replace", plant.replace,
                           "Replace the file's terrain object and the scene's elements named "
                           "--prefix and digits, an earlier plant (needs --prefix)");
    addSceneFileFlags(*plantCommand, plant.allowMissingObjects, plant.backup);

    SpeciesFlags species;
    CLI::App* speciesCommand = subcommand(kSpecies);
    addSpeciesFlags(*speciesCommand, species);

    // Ties each parsed subcommand to its run. The lambdas capture by reference and are called
    // after the parse, so they see the filled flags. A command registered above but left out here
    // would parse, do nothing and still return kDone.
    const std::pair<CLI::App*, std::function<void()>> runs[] = {
        {fieldCommand, [&] { runField(field, console); }},
        {mapCommand, [&] { runMap(map, console); }},
        {dumpCommand, [&] { runDump(dump, console); }},
        {heightmapCommand, [&] { runHeightMap(heightmap, console); }},
        {objectsCommand, [&] { runObjects(objects, console); }},
        {insertCommand, [&] { runInsert(insert, console); }},
        {terrainCommand, [&] { runTerrain(terrain, console); }},
        {plantCommand, [&] { runPlant(plant, console); }},
        {speciesCommand, [&] { runSpecies(species, console); }},
    };
    // Two streams, so that help and version text can go to the output and errors to the error
    // stream.
    std::ostringstream help;
    std::ostringstream usage;
    // Stands outside the try so that the handlers can read it. It is empty until a command is
    // chosen; an error raised during the parse, such as one from requireNumber, already names its
    // flag.
    std::span<const FlagLabel> labels;
    // Two nested tries, because the inner handler itself writes to the output. A BrokenPipe thrown
    // there cannot be caught by a handler of the same try, but the outer one turns it into
    // kReaderGone.
    try {
        try {
            // CLI11 takes a vector of arguments last first and consumes it from the back, so
            // "field --trees 5" must be passed as 5, --trees, field. The copy is needed anyway,
            // since parse changes the vector and `args` is const.
            std::vector<std::string> reversed(args.rbegin(), args.rend());
            app.parse(reversed);
        } catch (const CLI::ParseError& e) {
            (void)app.exit(e, help, usage);
            DescriptorOutput(console.out).write(help.str());
            err << usage.str();
            // CLI11 also throws for --help and --version, with the exit code Success. Those count
            // as done, and any other parse error is bad input.
            if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return kDone;
            return kBadInput;
        }
        for (const auto& [command, run] : runs) {
            if (!command->parsed()) continue;
            // Set before run(), so that a failure inside the run is worded with this command's
            // flags. The lookup cannot come back null: each subcommand was made from a Command
            // that is listed in kCommands.
            labels = commandNamed(command->get_name())->labels;
            run();
        }
        return kDone;
    } catch (const BrokenPipe&) {
        // No message: whoever read the output has stopped, and the status alone reports it.
        return kReaderGone;
    } catch (const UsageError& e) {
        // Puts flags in place of window labels, so a user of the command line reads --name where
        // the window would say "Change Object01".
        err << "quillow: " << speakOfFlags(e.what(), labels) << '\n';
        return kBadInput;
    } catch (const scene::SyntaxError& e) {
        // A scene file that is not .an8 text cannot be read; records that are none are a bad
        // value.
        err << "quillow: " << e.what() << '\n';
        // The message's opening words decide the status, so a syntax error about records must go
        // on starting with scene::kRecordsSubject, or scripts would see kFileFailed instead of
        // kBadInput.
        return std::string_view(e.what()).starts_with(scene::kRecordsSubject) ? kBadInput
                                                                              : kFileFailed;
    } catch (const Failure& e) {
        err << "quillow: " << speakOfFlags(e.what(), labels) << '\n';
        // Only failures of kind Io count as file trouble; the other kinds mean the user's values
        // were wrong. Handlers are tried from top to bottom, so one for a type derived from
        // Failure has to stay above this one.
        return e.kind() == Failure::Kind::Io ? kFileFailed : kBadInput;
    } catch (const std::bad_alloc&) {
        // A fixed text, so that reporting the shortage does not itself build a string when memory
        // has run out.
        err << "quillow: the memory left is too small for this run.\n";
        return kFileFailed;
    }
}

// The entry for a real process. It needs argc to be at least 1, since the program's name is
// skipped with argv + 1; wantsCommandLine returns true only from 2 upwards.
int runCommandLine(int argc, const char* const* argv) {
    // Installed before anything else, so the handlers are in place by the time a command starts
    // writing files.
    installSignalHandlers();
    std::vector<std::string> args(argv + 1, argv + argc);
    // Descriptor 1 is standard output. The other overload takes the Console as a parameter, so a
    // caller can send the same run's output and messages elsewhere.
    const Console console{1, &std::cerr};
    return runCommandLine(args, console);
}

}  // namespace quillow::cli
