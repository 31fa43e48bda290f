// SPDX-License-Identifier: MIT
#include "cli/commands.h"

#include "cli/output.h"
#include "field/altitude.h"
#include "core/dialogs.h"
#include "core/failure.h"
#include "core/fileinput.h"
#include "field/speciesfield.h"
#include "field/fieldgenerator.h"
#include "field/fieldinputs.h"
#include "field/surfacename.h"
#include "core/numbers.h"
#include "core/objectnamelist.h"
#include "core/placement.h"
#include "core/randomsource.h"
#include "heightmap/circlebrush.h"
#include "heightmap/erosion.h"
#include "heightmap/noise.h"
#include "heightmap/terrainheight.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/mapinputs.h"
#include "heightmap/picture.h"
#include "heightmap/pointdump.h"
#include "heightmap/presses.h"
#include "imageio/densityimage.h"
#include "imageio/heightmapimage.h"
#include "scene/lexer.h"
#include "scene/scenefiles.h"
#include "scene/sceneedit.h"
#include "scene/sceneelements.h"
#include "scene/terrain.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <malloc.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>

namespace quillow::cli {
namespace {

// An unknown name ends in a usage error that lists the flags of kSurfaceNames as a phrase. The
// result is a reference to the entry surfaceNamed found, so callers read its surface and caption
// without copying it.
const SurfaceName& surfaceFlag(const std::string& name) {
    if (const SurfaceName* surface = surfaceNamed(name)) return *surface;
    std::string words;
    // The separator goes in front of each word: nothing before the first, " and " before the last,
    // ", " before the rest. Three entries a, b, c read "a, b and c".
    for (std::size_t i = 0; i < std::size(kSurfaceNames); ++i)
        words += std::string(i == 0                              ? ""
                             : i + 1 == std::size(kSurfaceNames) ? " and "
                                                                 : ", ") +
                 std::string(kSurfaceNames[i].flag);
    throw UsageError("--surface: " + quoteForMessage(name) + " is none of " + words + ".");
}

// Answers the one prompt a run asks from a flag; a missing flag is a usage error naming the
// window's question, since a script cannot be asked.
class FlagDialogs : public Dialogs {
  public:
    // The flag and the words for who needs it are copied into strings, so callers may pass a
    // temporary such as "--surface " + name. The answer is kept by reference: the optional passed
    // in must outlive this object.
    FlagDialogs(std::string_view flag, std::string_view neededBy,
                const std::optional<std::string>& answer)
        : mFlag(flag), mNeededBy(neededBy), mAnswer(answer) {}

    // The first call hands over the flag's text and a second one throws, so one object serves one
    // run's prompt. Code that needs the same answer twice makes a second FlagDialogs from the same
    // flag, as produceField and runPlant do.
    std::string promptText(std::string_view prompt, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        if (!mAnswer)
            throw UsageError(mNeededBy + " needs " + mFlag + ", the answer to the window's \"" +
                             std::string(prompt) + "\"");
        // The window asks again until the answer is a number; a flag cannot be asked again.
        if (mAsked++ > 0)
            throw UsageError(mFlag + ": " + quoteForMessage(*mAnswer) + " is not a number.");
        return *mAnswer;
    }
    // The text box's question is answered No: the command writes the text itself. The only
    // other question a run asks is whether to keep what the spacing let fit.
    bool askYesNo(std::string_view question) override {
        // The output question must be told apart first. Any later question is taken as the one
        // about a shortfall, and its wording ends up in mShortfall.
        if (question == kOutputQuestion) return false;
        // The statement in front of " Keep the " is kept for the message, and the question itself
        // is dropped. If those words are absent, find gives npos and substr keeps the whole text.
        const std::size_t keep = question.find(" Keep the ");
        mShortfall = std::string(question.substr(0, keep));
        // mErr can be dereferenced here because keepPartial sets it together with mKeepPartial,
        // and without that call mKeepPartial stays false.
        if (mKeepPartial) *mErr << "quillow: " << mShortfall << '\n';
        return mKeepPartial;
    }
    void showFailure(std::string_view) override {}

    // Call this before the run starts. The stream's address is kept, so the stream must live as
    // long as the dialogs are in use.
    void keepPartial(bool keep, std::ostream& err) {
        mKeepPartial = keep;
        mErr = &err;
    }
    // A run the spacing cut short and that was not kept ends with this.
    [[noreturn]] void refuseShortfall() const {
        // The first half of the message comes from askYesNo, so this belongs after a run that has
        // asked its question. Both producers call it before they would finish any output.
        throw UsageError(mShortfall + " Give --keep-partial to write the objects that fit.");
    }

  private:
    bool mKeepPartial = false;
    std::ostream* mErr = nullptr;
    std::string mShortfall;
    std::string mFlag;
    std::string mNeededBy;
    const std::optional<std::string>& mAnswer;
    int mAsked = 0;
};

// The species table of --species, read and checked whole before anything runs.
std::optional<SpeciesTable> speciesOf(const RecordFlags& flags) {
    // No --species gives an empty optional, which the producers read as "no table". The flags that
    // clash with a table are refused before the file is opened, so a usage error does not depend
    // on whether the file can be read.
    if (!flags.species) return std::nullopt;
    if (!flags.names.empty() || flags.multiple)
        throw UsageError("Give either --species or --name and --multiple, not both.");
    if (flags.low || flags.high)
        throw UsageError(
            "--low and --high are the species table's own with --species (its "
            "\"scale\").");
    const std::string what =
        "The species table " + quoteForMessage(*flags.species, kShownPathCharacters);
    SpeciesTable table =
        readSpeciesTable(readInputFile(*flags.species, what).bytes, *flags.species);
    // A mask named in the table lies beside it, as the paths of a project file do.
    const std::filesystem::path folder = std::filesystem::path(*flags.species).parent_path();
    // The masks are loaded into the rows here, so a missing or unreadable image ends the command
    // before any record is made. Rows without a density are left as they were read.
    for (Species& row : table.rows) {
        if (!row.density) continue;
        if (*row.density == kPaintedDensity)
            throw UsageError("The species " + quoteForMessage(row.name) +
                             " grows on the painted density layer, which only the map window "
                             "has; give it an image file.");
        // A table at sets/table naming mask.png gives sets/mask.png. A table in the current folder
        // has an empty parent path and the name stays as it is; an absolute name replaces the
        // folder, by the rules of the path operator.
        const std::filesystem::path image = folder / *row.density;
        row.densityMask = std::make_shared<const DensityMask>(
            inField(row.name, [&] { return importDensityMask(image.string()); }));
    }
    return table;
}

// The names given, in order, are the list: the first as "Change Object01" puts it, the
// others as "Add Object to Field" adds them.
ObjectNameList nameList(const RecordFlags& flags) {
    // Without --name the list stays as ObjectNameList starts it, and replaceFirstName does not
    // run. With names A, B, C the first entry becomes A, and B and C are added after it, in the
    // order typed.
    ObjectNameList names;
    for (std::size_t i = 0; i < flags.names.size(); ++i) {
        const std::string_view button = i == 0 ? "Change Object01" : "Add Object to Field";
        // Fullness is tested before the name itself, so a name too many is reported as a full list
        // even if it is also a bad name. The first name replaces an entry and needs no free place.
        if (i > 0 && names.isFull()) throw ListFullError(listFullMessage(button));
        inField(button, [&] { checkObjectName(flags.names[i]); });
        if (i == 0)
            names.replaceFirstName(flags.names[0]);
        else
            names.addName(flags.names[i]);
    }
    return names;
}

// Names are only read with "Use Multiple Objects", which adding a name checks.
bool usesNames(const RecordFlags& flags) { return flags.multiple || !flags.names.empty(); }

// Plain digits are the one accepted form: "007" gives 7 and "0" gives 0, while "", "-1", "+5" and
// "1e3" are refused. The flag's name is a parameter because runPlant reads --objects through this
// same check.
std::int64_t recordsWanted(const std::string& text, std::string_view flag = "--records") {
    const auto refuse = [&](std::string_view why) {
        throw UsageError(std::string(flag) + ": " + quoteForMessage(text) + " is " +
                         std::string(why) + ".");
    };
    constexpr std::string_view kWhole = "not a whole number from 0 up";
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        refuse(kWhole);
    std::int64_t n = 0;
    // On overflow from_chars reports result_out_of_range and leaves n at 0, so the error has to be
    // looked at before n is used. 9223372036854775807 is the largest text that passes; one more is
    // refused with the wording about records.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error == std::errc::result_out_of_range)
        refuse("more than the " + std::to_string(std::numeric_limits<std::int64_t>::max()) +
               " records a run can have");
    if (error != std::errc() || end != text.data() + text.size()) refuse(kWhole);
    return n;
}

// A flag left out and a flag given as 0 both come back as 0.0. Where that difference matters, the
// caller tests the optional itself, as placementOf does for the alignment's maximum and the clump
// contrast.
double placementNumber(std::string_view label, const std::optional<std::string>& text) {
    return text ? inField(label, [&] { return toDouble(*text); }) : 0.0;
}

// The placement options, checked as the dialog checks them, and the flag only a spacing reads.
PlacementOptions placementOf(const PlacementFlags& flags) {
    // The work goes in three stages: the numbers in a fixed order, a check of them together, then
    // the files that paths, elements and density come from. Moving a file read forward would
    // change which of two errors the user is told first.
    PlacementOptions options;
    options.rotation = placementNumber(placementlabel::kRotation, flags.rotate);
    options.tilt = placementNumber(placementlabel::kTilt, flags.tilt);
    options.spacing = placementNumber(placementlabel::kSpacing, flags.spacing);
    if (flags.seed) options.seed = parseSeed(*flags.seed);
    // An empty list means the flag was not given. A list that is not empty must hold two values,
    // since both are indexed without a further test; the slope below follows the same rule.
    if (!flags.band.empty()) {
        options.band = AltitudeBand{placementNumber(placementlabel::kBand, flags.band[0]),
                                    placementNumber(placementlabel::kBand, flags.band[1])};
    }
    if (!flags.slope.empty()) {
        options.slope = SlopeRange{placementNumber(placementlabel::kSlope, flags.slope[0]),
                                   placementNumber(placementlabel::kSlope, flags.slope[1])};
    }
    options.align = placementNumber(placementlabel::kAlign, flags.align);
    // Assigned only when given, so that the default of PlacementOptions survives. Calling
    // placementNumber without this test would turn a missing flag into a maximum of 0.
    if (flags.alignMax)
        options.alignMax = placementNumber(placementlabel::kAlignMax, flags.alignMax);
    options.clumpSize = placementNumber(placementlabel::kClumps, flags.clumps);
    if (flags.clumpContrast) {
        if (!flags.clumps) throw UsageError("--clump-contrast is only read with --clumps.");
        options.clumpContrast =
            placementNumber(placementlabel::kClumpContrast, flags.clumpContrast);
    }
    // Three values make one clearing: six values give two, read at i = 0 and i = 3 and labelled 1
    // and 2. The test is written as i + 2 < size because size - 2 would wrap round on an empty
    // list.
    for (std::size_t i = 0; i + 2 < flags.clearings.size(); i += 3) {
        const std::string label =
            std::string(placementlabel::kClearing) + " " + std::to_string(i / 3 + 1);
        options.clearings.push_back({placementNumber(label, flags.clearings[i]),
                                     placementNumber(label, flags.clearings[i + 1]),
                                     placementNumber(label, flags.clearings[i + 2])});
    }
    options.pathWidth = placementNumber(placementlabel::kPathWidth, flags.pathWidth);
    // The width is tested as given, not as above 0, and it is asked for before any path file is
    // opened.
    if (!flags.paths.empty() && !flags.pathWidth) throw UsageError("--path needs --path-width W.");
    options.clearElements = placementNumber(placementlabel::kClearElements, flags.clearElements);
    if (flags.clearElements && (!flags.sceneFile || !flags.scene))
        throw UsageError("--clear-elements needs --scene-file FILE.an8 and --scene NAME.");
    checkPlacement(options);
    // The files last: a bad number is told without reading any.
    for (const std::string& path : flags.paths) {
        const std::string text = scene::readFile(path);
        for (GroundPath& p : readPathText(text, fieldWithText(placementlabel::kPath, path)))
            options.paths.push_back(std::move(p));
    }
    // The scene is parsed here to find where its elements stand. Both optionals can be
    // dereferenced because the test above refuses --clear-elements without them. A missing prefix
    // is handed on as an empty string.
    if (flags.clearElements) {
        const scene::An8Document file =
            scene::An8Document::parse(scene::readFile(*flags.sceneFile));
        options.elements = scene::elementPlaces(file, scene::requireScene(file, *flags.scene),
                                                flags.prefix.value_or(std::string()));
    }
    if (flags.density) {
        options.density = std::make_shared<const DensityMask>(importDensityMask(*flags.density));
        // The first check ran while the mask was still unset, so the options are checked again now
        // that they hold one.
        checkPlacement(options);
    }
    return options;
}

// A file that is not an image is a file that cannot be read, as one that is not there.
ImportedHeightMap importGround(const std::string& path) {
    try {
        return importHeightMap(path);
    } catch (const ConversionError& e) {
        // Only the kind of the failure changes; its text is kept. Other failures of the import
        // pass through as they are.
        throw IoError(e.what());
    }
}

// `ends` holds the offset just past each record, in ascending order: with ends 120 and 250 the
// records are bytes 0 to 119 and 120 to 249. The joined form needs no boundaries and goes out in
// one write.
void writeInForm(std::string_view text, std::span<const std::size_t> ends, RecordForm form,
                 Output& out) {
    if (form == RecordForm::Joined) return out.write(text);
    // 1 << 20 is 1,048,576 bytes. The size is tested after a record is appended, so a piece can
    // pass this by the length of its last record, and no record is split between two writes.
    constexpr std::size_t kPiece = 1 << 20;
    std::string piece;
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        appendInForm(piece, text.substr(begin, end - begin), form);
        begin = end;
        if (piece.size() >= kPiece) {
            out.write(piece);
            piece.clear();
        }
    }
    // Writes what is left below the bound. For a run without records this is an empty write.
    out.write(piece);
}

// The map as "Update Map" makes it from the two sizes, or as an image gives it; the size
// texts are what the window's boxes then hold.
void makeGround(const GroundFlags& ground, HeightMap& map, MapSizeInputs& size,
                const Console& console) {
    // Fills `map` and `size` together, and callers rely on the two agreeing, since the generator
    // and the point dump get both. An image and a typed size exclude each other because either one
    // alone decides both.
    if (ground.heightmap && !ground.size.empty())
        throw UsageError("Give either --heightmap or --size, not both.");
    if (ground.heightmap) {
        ImportedHeightMap imported = importGround(*ground.heightmap);
        // Heights read other than grey level for grey level are worth a word.
        if (imported.source != ImageSource::Grey8)
            *console.err << "quillow: " << describeImport(imported, *ground.heightmap) << '\n';
        // The map is moved out, so anything that describes `imported` has to come before this
        // line, as the note above does. The size texts are then taken from the map in its new
        // place.
        map = std::move(imported.map);
        size.fieldX = std::to_string(map.maxX());
        size.fieldY = std::to_string(map.maxY());
        return;
    }
    // Reached without an image, so this catches a missing size as well as one that is not two
    // values. The indexing below depends on it.
    if (ground.size.size() != 2)
        throw UsageError("Give the map as --heightmap FILE or --size X Y.");
    size.fieldX = ground.size[0];
    size.fieldY = ground.size[1];
    // The texts go in as typed, and updateMap turns them into the map. The picture size it returns
    // is not needed here; runHeightMap, which does need it, calls updateMap itself for a typed
    // size.
    updateMap(size, map);
}

// An output put over one of the command's inputs would replace what the command reads.
void refuseOutputOverInput(const std::string& output, const std::optional<std::string>& input,
                           std::string_view inputName) {
    // Nothing can be overwritten when the output is empty or "-", or when the command has no such
    // input. These tests come first so that sameFile is asked only about two named files.
    if (output.empty() || output == "-" || !input || !sameFile(output, *input)) return;
    throw UsageError("\"-o\": " + quoteForMessage(output, kShownPathCharacters) +
                     " is the file the command reads as " + std::string(inputName) +
                     "; write to another file.");
}

// Another program editing the scene file now is waited for, and the user told why.
FileLock::WaitNote waitNote(const Console& console) {
    // The lambda holds the console by reference, so it may be used only while the command runs.
    // The flush puts the message in front of the user before the wait, not after it.
    return [&console](const std::string& message) {
        *console.err << "quillow: " << message << '\n' << std::flush;
    };
}

// A missing flag gives `start`, which callers set to the option's own default. This differs from
// placementNumber, where a missing flag gives 0.
double numberFlag(std::string_view flag, const std::optional<std::string>& text, double start) {
    return text ? inField(flag, [&] { return toDouble(*text); }) : start;
}

std::int32_t wholeFlag(std::string_view flag, const std::optional<std::string>& text,
                       std::int32_t start) {
    return text ? inField(flag, [&] { return toInt32(*text); }) : start;
}

// A missing flag and a text for which parseSeed gives no value both end as seed 0, so noise and
// erosion get the same seed on every run unless another is typed.
std::uint64_t seedFlag(const std::optional<std::string>& text) {
    return text ? inField("--seed", [&] { return parseSeed(*text).value_or(0); }) : 0;
}

// --noise's options, checked before any cell changes; none without --noise.
std::optional<NoiseOptions> noiseOf(const TerrainToolFlags& flags) {
    // --seed is not among the flags refused here, because hydraulic erosion reads it too.
    // runHeightMap makes that check once it knows about both.
    if (!flags.noise) {
        if (flags.featureSize || flags.octaves || flags.persistence || flags.lacunarity ||
            !flags.range.empty())
            throw UsageError(
                "--feature-size, --octaves, --persistence, --lacunarity and --range are only "
                "read with --noise.");
        return std::nullopt;
    }
    // Starts from the defaults of NoiseOptions, and each helper gets the current value as its
    // fallback, so a flag left out leaves its field alone. The whole set is checked once at the
    // end, when all the values are in place.
    NoiseOptions o;
    o.kind = noiseKindNamed(*flags.noise);
    o.featureSize = numberFlag(noiselabel::kFeatureSize, flags.featureSize, o.featureSize);
    o.octaves = wholeFlag(noiselabel::kOctaves, flags.octaves, o.octaves);
    o.persistence = numberFlag(noiselabel::kPersistence, flags.persistence, o.persistence);
    o.lacunarity = numberFlag(noiselabel::kLacunarity, flags.lacunarity, o.lacunarity);
    o.seed = seedFlag(flags.seed);
    if (!flags.range.empty()) {
        o.low = numberFlag(noiselabel::kRange, flags.range[0], 0);
        o.high = numberFlag(noiselabel::kRange, flags.range[1], 0);
    }
    checkNoise(o);
    return o;
}

// --erode's erosion, checked before any cell changes; nothing without --erode.
std::function<void(HeightMap&)> erosionOf(const TerrainToolFlags& flags) {
    // Comparing an optional with a text is false when the optional is empty, so both are false
    // without --erode. That also makes the checks below refuse the erosion's own flags when
    // --erode is missing.
    const bool thermal = flags.erode == "thermal";
    const bool hydraulic = flags.erode == "hydraulic";
    if (flags.erode && !thermal && !hydraulic)
        throw UsageError("\"--erode\": " + quoteForMessage(*flags.erode) +
                         " is none of thermal and hydraulic.");
    if ((flags.talus || flags.iterations) && !thermal)
        throw UsageError("--talus and --iterations are only read with --erode thermal.");
    if (flags.droplets && !hydraulic)
        throw UsageError("--droplets is only read with --erode hydraulic.");
    if (thermal) {
        ThermalOptions o;
        o.talus = numberFlag(erosionlabel::kTalus, flags.talus, o.talus);
        o.iterations = wholeFlag(erosionlabel::kIterations, flags.iterations, o.iterations);
        checkThermal(o);
        // The options are copied into the closure. runHeightMap calls it after this function has
        // returned, when a reference to `o` would be dangling.
        return [o](HeightMap& map) { erodeThermal(map, o); };
    }
    if (hydraulic) {
        HydraulicOptions o;
        // The default is cast because wholeFlag works in 32 bits. A typed count goes through the
        // same 32-bit reading, so a larger number is refused there and not cut down.
        o.droplets = wholeFlag(erosionlabel::kDroplets, flags.droplets,
                               static_cast<std::int32_t>(o.droplets));
        o.seed = seedFlag(flags.seed);
        checkHydraulic(o);
        return [o](HeightMap& map) { erodeHydraulic(map, o); };
    }
    // An empty function stands for no erosion. Calling it would throw, so runHeightMap tests it
    // first.
    return {};
}

// A step flag as typed: 1 to 2^31 - 1.
std::int32_t stepFlag(std::string_view flag, const std::optional<std::string>& text) {
    // Without the flag the step is 1, which needs no check. A typed value is first read as a
    // 32-bit whole number and then checked for its range.
    if (!text) return 1;
    const std::int32_t step = inField(flag, [&] { return toInt32(*text); });
    // checkTerrainStep takes a C string, so the quoted name, "--step" with its quotation marks, is
    // built in a local that outlives the call.
    std::string quoted(1, '"');
    quoted += flag;
    quoted += '"';
    return checkTerrainStep(step, quoted.c_str());
}

// Into `scene`, under the prefix when one is given (checked first).
scene::InsertRequest insertRequest(const std::string& scene,
                                   const std::optional<std::string>& prefix, bool replace) {
    // Without a prefix the request keeps its own default, and the summaries print that one.
    // Callers that remove elements insist on a typed prefix before they come here.
    scene::InsertRequest request;
    request.scene = scene;
    if (prefix) {
        scene::checkPrefix(*prefix);
        request.prefix = *prefix;
    }
    request.replace = replace;
    return request;
}

}  // namespace

// Turns a message worded for the window into one about flags: with the label Width and the flag
// --size, "Width" in quotation marks becomes a bare --size. The pairs are applied in turn, so a
// later label also sees what an earlier one put in.
std::string speakOfFlags(std::string message, std::span<const FlagLabel> labels) {
    for (const FlagLabel& l : labels) {
        const std::string quoted = "\"" + std::string(l.label) + "\"";
        // The search goes on behind the text just put in. Starting again at the same place could
        // loop without end if a flag's text held the quoted label itself.
        for (std::size_t at = message.find(quoted); at != std::string::npos;
             at = message.find(quoted, at + l.flag.size()))
            message.replace(at, quoted.size(), l.flag);
    }
    return message;
}

// The names are matched exactly, capitals included. "lines" and "an8" share one form; what sets
// them apart is the wrapper openInForm adds, so the two functions must be changed together.
RecordForm recordFormNamed(const std::string& name) {
    if (name == "text") return RecordForm::Joined;
    if (name == "quoted") return RecordForm::QuotedLines;
    // The modeller's layout is made from the records one a line (openInForm).
    if (name == "lines" || name == "an8") return RecordForm::PlainLines;
    throw UsageError("--format: " + quoteForMessage(name) +
                     " is none of text, quoted, lines and an8.");
}

scene::BackupMode backupModeNamed(const std::string& name) {
    if (name == "simple") return scene::BackupMode::Simple;
    if (name == "numbered") return scene::BackupMode::Numbered;
    if (name == "none") return scene::BackupMode::None;
    throw UsageError("--backup: " + quoteForMessage(name) +
                     " is none of numbered, simple and none.");
}

namespace {

// The field run of `flags`, its text given to the output `open` makes once the run can start
// writing.
void produceField(const FieldFlags& flags, const Console& console, RecordForm form,
                  const std::function<std::unique_ptr<Output>()>& open) {
    // Rebuilds the window's inputs from the flags, then takes one of two ways: a run held in
    // memory when records depend on those before them, or a stream. `open` is called late on both,
    // so that a refused value leaves the output untouched.
    if (flags.trees && flags.records)
        throw UsageError("Give either --trees or --records, not both.");
    FieldInputs inputs;
    if (flags.trees) inputs.count = *flags.trees;
    if (flags.fieldX) inputs.fieldX = *flags.fieldX;
    if (flags.fieldY) inputs.fieldY = *flags.fieldY;
    if (flags.record.low) inputs.lowSize = *flags.record.low;
    if (flags.record.high) inputs.highSize = *flags.record.high;
    inputs.useZPlane = flags.useZPlane;
    if (flags.surface) {
        // As if "Use Z Plane", "Altitude Creation" and the option were clicked in turn: the
        // click sets Field Z Size to 1, and for three of the surfaces the box keeps it at 1.
        const SurfaceName& surface = surfaceFlag(*flags.surface);
        inputs.useZPlane = true;
        inputs.altitudeCreation = true;
        inputs.surface = surface.surface;
        inputs.zSize.assign(1, '1');  // a literal assigned trips a false -Wrestrict of g++ 12
        // The texts are compared, not the numbers: "--z-size 1" passes beside such a surface,
        // while "1.0" is refused although it means the same.
        if (flags.zSize && *flags.zSize != "1" && holdsZSizeAtOne(surface.surface, true))
            throw UsageError("\"Field Z Size\": the window holds it at 1 with \"" +
                             std::string(surface.caption) + "\"; leave out --z-size.");
    } else if (flags.divisor) {
        throw UsageError("--divisor is only read with --surface.");
    }
    // Where the window holds the box at 1, inputs.zSize already says so and the typed value is not
    // needed. For the other surfaces, and without a surface, the typed text replaces it.
    if (flags.zSize && !holdsZSizeAtOne(inputs.surface, true)) inputs.zSize = *flags.zSize;
    inputs.multipleObjects = usesNames(flags.record);
    inputs.castShadows = flags.record.cast;
    inputs.receiveShadows = flags.record.receive;
    const ObjectNameList names = nameList(flags.record);
    const std::optional<SpeciesTable> species = speciesOf(flags.record);

    // In the order of a window's run, so that of two bad values the same is named first.
    const PlacementOptions placement = placementOf(flags.placement);
    // Tells whether a run can end with fewer records than asked, the one case --keep-partial
    // speaks about. A species table counts here only if its species keep room; produceMap counts
    // any table.
    const bool keepsRoom = placement.spaces() || placement.filters() ||
                           (species && speciesKeepRoom(*species, placement));
    if (!keepsRoom && flags.placement.keepPartial)
        throw UsageError(species
                             ? "--keep-partial is only read with --spacing or a species' radius."
                             : "--keep-partial is only read with --spacing.");
    // Stays empty without a surface. It is asked for here, before the count and the sizes are
    // read, to keep the order in which errors are told.
    std::string divisorAnswer;
    if (inputs.surface != AltitudeSurface::None) {
        FlagDialogs dialogs("--divisor", "--surface " + *flags.surface, flags.divisor);
        divisorAnswer = askDivisorAnswer(inputs.surface, dialogs);
    }
    // --records is the number itself, whereas --trees goes through the window's own count, which
    // is one less than the records: 99 trees make 100 records.
    const std::int64_t count =
        flags.records ? recordsWanted(*flags.records) : countFieldRecords(inputs.count).records;
    FieldSettings settings;
    // With 0 records the settings keep their initial values and the typed sizes are not read at
    // this point.
    if (count > 0) {
        settings = readFieldSettings(inputs, divisorAnswer);
    }

    RandomSource program;
    if (placement.placesEach() || species) {
        // Each record is placed clear of all before it: the run is held in memory, as the
        // window holds it, and is refused when it would not fit there. The window's count
        // is one less than the records; a message about it names what was typed.
        if (flags.records) inputs.count = std::to_string(count - 1);
        // A second FlagDialogs is needed: the first has already given its answer, and the
        // generator asks the divisor's question again. Reusing it would end in the "is not a
        // number" error for a good value.
        FlagDialogs dialogs("--divisor", "--surface", flags.divisor);
        dialogs.keepPartial(flags.placement.keepPartial, *console.err);
        AtomicFileWriter files;  // asked No, the run saves nothing itself
        FieldGenerator generator(inputs, dialogs, names, program, files);
        generator.setPlacement(placement);
        // The generator gets the address of the local table, so `species` must stay in place until
        // the run is over.
        generator.setSpecies(species ? &*species : nullptr);
        FieldOutput run;
        try {
            run = generator.run();
        } catch (const Failure& failure) {
            // Without --records the message already speaks of what the user typed, so the failure
            // is rethrown unchanged. With it, the message speaks of the count put in above:
            // --records 100 was passed on as "99".
            if (!flags.records) throw;
            std::string message = failure.what();
            // The longer beginnings are tried first. The bare prefix also matches a message that
            // goes on with the value, and taking it first would leave the derived count in the
            // text.
            for (const std::string& typed :
                 {fieldPrefix(FieldInputs::kCountLabel) + quoteForMessage(inputs.count),
                  fieldWithText(FieldInputs::kCountLabel, inputs.count),
                  fieldPrefix(FieldInputs::kCountLabel)}) {
                if (!message.starts_with(typed)) continue;
                // A beginning that ends in a quotation mark included the value, so the typed
                // --records text takes its place. Otherwise the flag's name alone is put in, and
                // the rest of the message stays.
                const bool withText = typed.back() == '"';
                message.replace(0, typed.size(),
                                withText ? "--records: " + quoteForMessage(*flags.records)
                                         : std::string("--records: "));
                break;
            }
            // The kind is carried over, so rewording the message does not change how the failure
            // is classed.
            throwFailure(failure.kind(), message);
        }
        // A completed run ends at the text box, because the output question was answered No. Any
        // other destination means the shortfall was not accepted, and this is settled before
        // `open`, so no output is started for it.
        if (run.destination != FieldOutput::Destination::TextBox) dialogs.refuseShortfall();
        const std::unique_ptr<Output> out = open();
        writeInForm(run.scene.text, run.scene.recordEnds, form, *out);
        out->finish();
        return;
    }
    RunRandom random(placement, program);
    const std::unique_ptr<Output> out = open();
    // This way the text is handed on as it is made and is not gathered here. finish is called only
    // after the last piece; a failure in between leaves through the exception without it.
    streamFieldRecords(
        settings, count, names, random.source(), form,
        [&](std::string_view text) { out->write(text); }, {}, placement);
    out->finish();
}

// The map run of `flags` over `map`: handed to `write` in pieces as they are made where the
// run allows it, or, where `whole` is given, moved there in one piece (a long run's text is
// not copied).
void produceMap(const MapFlags& flags, const HeightMap& map, const MapSizeInputs& size,
                const Console& console, const std::function<void(const SceneText&)>& write,
                SceneText* whole = nullptr) {
    // Works like produceField for a map: the inputs are rebuilt from flags, names, species and
    // placement are checked, then one generator runs. `size` must describe `map`, as makeGround
    // leaves them. The runs differ only in where the text goes, chosen by `whole`.
    MapInputs inputs;
    inputs.fieldX = size.fieldX;
    inputs.fieldY = size.fieldY;
    if (flags.objects) inputs.objectCount = *flags.objects;
    if (flags.record.low) inputs.lowSize = *flags.record.low;
    if (flags.record.high) inputs.highSize = *flags.record.high;
    inputs.multipleObjects = usesNames(flags.record);
    inputs.castShadows = flags.record.cast;
    inputs.receiveShadows = flags.record.receive;
    const ObjectNameList names = nameList(flags.record);
    const std::optional<SpeciesTable> species = speciesOf(flags.record);

    const PlacementOptions placement = placementOf(flags.placement);
    // Any species table counts as keeping room here, so --keep-partial is accepted beside one
    // without asking whether its species have a radius.
    const bool keepsRoom = placement.spaces() || placement.filters() || species;
    if (!keepsRoom && flags.placement.keepPartial)
        throw UsageError("--keep-partial is only read with --spacing.");
    if (placement.aligns() && !flags.followTerrain)
        *console.err << "quillow: --align stands the objects on the terrain's triangles, so "
                        "--follow-terrain is on too.\n";
    // The window's box starts empty, which makes no objects: a script is told.
    if (!flags.objects)
        throw UsageError(
            "Give the number of objects as --objects N; without it the run makes none.");
    // Given to the generator, which takes the multiplier's one answer from it. Code that needs the
    // multiplier again, as runPlant does for the ground, makes its own dialogs.
    FlagDialogs dialogs("--multiplier", "A map run", flags.multiplier);
    dialogs.keepPartial(flags.placement.keepPartial, *console.err);
    RandomSource random;
    MapGenerator generator(inputs, dialogs, map, names, random);
    generator.setPlacement(placement);
    generator.setFollowTerrain(flags.followTerrain);
    generator.setSpecies(species ? &*species : nullptr);
    if (flags.terrainStep && !flags.followTerrain)
        throw UsageError("--terrain-step is only read with --follow-terrain.");
    // A missing flag gives step 1. The test above comes first, so a typed step without
    // --follow-terrain is refused for that reason, whatever its value.
    generator.setTerrainStep(stepFlag("--terrain-step", flags.terrainStep));
    // `write` is called only on this branch. runPlant passes an empty function for it, which is
    // sound as long as it also passes `whole`.
    if (whole == nullptr) {
        generator.stream(write);
    } else {
        SceneText run = generator.run();
        // A cancelled run leaves the caller's text as it was. The test after both branches then
        // turns the cancelling into an error, so a caller that gets control back has a complete
        // run or one cut short by agreement.
        if (!generator.cancelled()) *whole = std::move(run);
    }
    if (generator.cancelled()) dialogs.refuseShortfall();
}

}  // namespace

namespace {

// The modeller's own layout, as an insert writes a record into a scene: one sub-chunk a line
// at a scene's indents, CR LF, each record's own identifier kept. Takes the records one a
// line and writes them on in pieces.
class ModellerLayout : public Output {
  public:
    explicit ModellerLayout(std::unique_ptr<Output> out) : mOut(std::move(out)) {}
    // The bytes may be split anywhere, even inside a record, so an unfinished line waits in mLine.
    // After "ab" and then "c\nd", the record is "abc" and "d" waits for the next call.
    void write(std::string_view bytes) override {
        std::size_t begin = 0;
        for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
             end = bytes.find('\n', begin)) {
            mLine.append(bytes.substr(begin, end - begin));
            // The view points into mLine, so the line may be cleared only after the record has
            // been laid out. The spaces are trimmed off the view and mLine is not shifted for
            // them.
            std::string_view record = mLine;
            while (!record.empty() && record.front() == ' ') record.remove_prefix(1);
            while (!record.empty() && record.back() == ' ') record.remove_suffix(1);
            scene::appendElementLines(mPiece, record, "  ", "    ", "\r\n");
            mLine.clear();
            begin = end + 1;
            if (mPiece.size() >= kPiece) flush();
        }
        // Keeps what follows the last line break. A write that holds no break lands here whole,
        // with begin still 0.
        mLine.append(bytes.substr(begin));
    }
    // Sends on the records laid out so far and then finishes the output beneath. A record is laid
    // out when its line break arrives, so the last one must end in a break as well.
    void finish() override {
        flush();
        mOut->finish();
    }

  private:
    static constexpr std::size_t kPiece = 1 << 20;
    void flush() {
        mOut->write(mPiece);
        mPiece.clear();
    }
    // Owned by this object, so the output beneath lives as long as the layout does and callers
    // hold a single pointer.
    std::unique_ptr<Output> mOut;
    std::string mLine;
    std::string mPiece;
};

// The output is opened first and wrapped only for "an8". Records then have to arrive one a line,
// which recordFormNamed ensures by giving that name the PlainLines form.
std::unique_ptr<Output> openInForm(const OutputFlags& flags, const Console& console) {
    std::unique_ptr<Output> out = openOutput(flags.path, console.out);
    if (flags.format == "an8") return std::make_unique<ModellerLayout>(std::move(out));
    return out;
}

}  // namespace

// The format's name is checked before anything else, so a misspelt one is told before any input
// file is read. The lambda refers to the flags and the console, and is used only within this call.
void runField(const FieldFlags& flags, const Console& console) {
    const RecordForm form = recordFormNamed(flags.output.format);
    produceField(flags, console, form, [&] { return openInForm(flags.output, console); });
}

void runMap(const MapFlags& flags, const Console& console) {
    // Stands before makeGround, so the clash is told without reading the image.
    refuseOutputOverInput(flags.output.path, flags.ground.heightmap, "--heightmap");
    const RecordForm form = recordFormNamed(flags.output.format);
    HeightMap map;
    MapSizeInputs size;
    makeGround(flags.ground, map, size, console);
    // Every piece's blocks are mapped afresh and given back when freed. Left to itself the
    // allocator raises this bound after the first piece and keeps the later pieces' freed
    // blocks in its arenas, one set per writer thread, so a long run grew with its length.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Opened at the first piece, after every check a run makes first.
    std::unique_ptr<Output> out;
    // Pieces arrive one after another and go to the same output, which the first one opens. The
    // offsets in recordEnds belong to that piece's own text, not to the run as a whole.
    produceMap(flags, map, size, console, [&](const SceneText& piece) {
        if (!out) out = openInForm(flags.output, console);
        writeInForm(piece.text, piece.recordEnds, form, *out);
    });
    // A run that handed over no piece still has to leave its result, an empty output, so it is
    // opened here.
    if (!out) out = openInForm(flags.output, console);
    out->finish();
}

void runDump(const DumpFlags& flags, const Console& console) {
    refuseOutputOverInput(flags.output.path, flags.ground.heightmap, "--heightmap");
    HeightMap map;
    MapSizeInputs size;
    makeGround(flags.ground, map, size, console);
    // Built whole before the output is opened, so a failure while making the dump leaves the
    // output file alone. `text` owns the bytes its view points to and must outlive the write.
    const DumpText text = pointDump(map, size);
    const std::unique_ptr<Output> out = openOutput(flags.output.path, console.out);
    out->write(text.view());
    out->finish();
}

// All flags are checked before the map exists. The map is then changed in a fixed order, noise,
// presses, erosion, and exported last, so an earlier failure writes no image. The order matters:
// erosion works on the ground the presses have left.
void runHeightMap(const HeightMapFlags& flags, const Console& console) {
    if (flags.size.size() != 2 && !flags.heightmap)
        throw UsageError("Give the map's size as --size X Y, or an image as --heightmap FILE.");
    if (flags.size.size() == 2 && flags.heightmap)
        throw UsageError("Give either --heightmap or --size, not both.");
    if (flags.path.empty() || flags.path == "-")
        throw UsageError("Give the image file as -o FILE.png.");
    // The loop below reads four values at a time without testing the length, and this check is
    // what makes that possible. No presses at all is a valid list.
    if (flags.presses.size() % 4 != 0)
        throw UsageError("Each --press takes four values: CELL_X CELL_Y ALTITUDE RADIUS.");
    const std::optional<NoiseOptions> noise = noiseOf(flags.tools);
    const std::function<void(HeightMap&)> erode = erosionOf(flags.tools);
    // The counterpart of the check left out of noiseOf: a seed needs noise or hydraulic erosion to
    // read it, and thermal erosion does not.
    if (flags.tools.seed && !noise && flags.tools.erode != "hydraulic")
        throw UsageError("--seed is only read with --noise or --erode hydraulic.");
    HeightMap map;
    PictureSize picture;
    if (flags.heightmap) {
        GroundFlags ground;
        ground.heightmap = flags.heightmap;
        MapSizeInputs size;
        makeGround(ground, map, size, console);
        // The picture "Update Map" gives for the image's size texts.
        picture = {static_cast<float>(static_cast<double>(map.maxX()) * kTwipsPerCell),
                   static_cast<float>(static_cast<double>(map.maxY()) * kTwipsPerCell)};
    } else {
        // For a typed size updateMap gives the picture along with the map. In the branch above the
        // picture has to be worked out from the map's last cell indices, since an image brings
        // none.
        picture = updateMap(MapSizeInputs{flags.size[0], flags.size[1]}, map);
    }
    const std::uint8_t peaks =
        flags.peaks ? peaksFactorFor(*flags.peaks, kStartPeaksFactor) : kStartPeaksFactor;
    std::vector<CellPress> presses;
    for (std::size_t i = 0; i < flags.presses.size(); i += 4) {
        // Eight values make two presses: values 0 to 3 are named --press 1 and values 4 to 7
        // --press 2. The cells are converted here, while the altitude and radius go into the brush
        // as typed.
        const auto cell = [&](std::size_t k) {
            const std::string& text = flags.presses[i + k];
            return inField("--press " + std::to_string(i / 4 + 1), [&] { return toInt32(text); });
        };
        CellPress press;
        press.cellX = cell(0);
        press.cellY = cell(1);
        press.brush.altitude = flags.presses[i + 2];
        press.brush.radius = flags.presses[i + 3];
        presses.push_back(std::move(press));
    }
    if (noise) generateNoise(map, *noise);
    // Called even with no presses, so the list may be empty. `picture` and `map` must belong
    // together: both come from the same branch above.
    applyPresses(presses, picture, peaks, map);
    if (erode) erode(map);
    exportHeightMap(map, flags.path);
}

void runObjects(const ObjectsFlags& flags, const Console& console) {
    refuseOutputOverInput(flags.output.path, flags.scenePath, "FILE.an8");
    // One name a line, whatever the name holds: written with the file's own escapes.
    std::string lines;
    // The names are gathered before the output is opened, so a scene file that cannot be read
    // leaves no output begun.
    for (const std::string& name : scene::objectNames(flags.scenePath)) {
        scene::appendEscaped(lines, name);
        lines += '\n';
    }
    const std::unique_ptr<Output> out = openOutput(flags.output.path, console.out);
    out->write(lines);
    out->finish();
}

namespace {

// A summary is a courtesy: once the file is written, a reader that went away or a closed
// standard output does not make the command fail.
void printSummary(const std::string& summary, const Console& console) {
    // BrokenPipe and Failure are swallowed here; exceptions of other kinds still pass. Call this
    // after the edit is done, or a lost message would hide that nothing was written.
    try {
        DescriptorOutput(console.out).write(summary);
    } catch (const BrokenPipe&) {
    } catch (const Failure&) {
    }
}

// The records must name objects of the file, as the windows ask before a run: a forest of
// names the file lacks shows nothing in the modeller.
void checkObjectNames(const scene::An8Document& file, const std::vector<std::string>& used,
                      bool allowMissing) {
    if (allowMissing) return;
    // The missing names are gathered before anything is thrown, so one message covers them all.
    // Sorting makes its wording independent of the order of the records.
    std::vector<std::string> missing;
    for (const std::string& name : used)
        if (!scene::hasObject(file, name)) missing.push_back(name);
    if (missing.empty()) return;
    std::sort(missing.begin(), missing.end());
    std::string list;
    for (std::size_t i = 0; i < missing.size(); ++i)
        list += (i == 0 ? "" : ", ") + quoteForMessage(missing[i]);
    std::string have;
    // Up to 11 objects of the file are listed to help find a misspelling: 11 are shown in full,
    // and 12 are shown as 11 names and ", ...". A file without objects is told as "none".
    const auto objects = file.objects();
    for (std::size_t i = 0; i < objects.size() && i < 11; ++i)
        have += (i == 0 ? "" : ", ") + quoteForMessage(objects[i].name);
    if (objects.size() > 11) have += ", ...";
    throw UsageError("The records name " +
                     std::string(missing.size() == 1 ? "an object" : "objects") +
                     " the scene file does not have: " + list +
                     " (its objects: " + (have.empty() ? std::string("none") : have) +
                     "). Give --allow-missing-objects to write them all the same.");
}

// Three elements from number 5 under the prefix tree into main read: Inserted 3 elements, tree5
// on, into "main". With a replace, "; removed 2" follows, even when the count is 0. The caller
// adds the full stop and line break.
std::string insertSummary(const scene::SceneEdit& edit, const scene::InsertRequest& request) {
    std::string summary = "Inserted " + std::to_string(edit.inserted) +
                          (edit.inserted == 1 ? " element, " : " elements, ") + request.prefix +
                          std::to_string(edit.firstNumber) + " on, into \"" + request.scene + "\"";
    if (request.replace) summary += "; removed " + std::to_string(edit.removed);
    return summary;
}

}  // namespace

void runInsert(const InsertFlags& flags, const Console& console) {
    // Removing by prefix could take the user's own elements: only an explicit one does.
    if ((flags.replace || flags.remove) && !flags.prefix)
        throw UsageError(std::string(flags.remove ? "--remove" : "--replace") +
                         " removes the scene's elements named by a prefix; give it with "
                         "--prefix (the records' own is eobject).");
    // --remove excludes both --replace and a records argument. If both are given, the message
    // names --replace first.
    if (flags.remove && (flags.replace || !flags.records.empty()))
        throw UsageError("--remove takes out an earlier insert and reads no records; leave out " +
                         std::string(flags.replace ? "--replace." : "the records."));
    const scene::BackupMode backup = backupModeNamed(flags.backup);
    scene::InsertRequest request = insertRequest(flags.scene, flags.prefix, flags.replace);
    AtomicFileWriter writer;
    // request.prefix holds the typed prefix here, since the first check has refused --remove
    // without one. The branch returns before the standard input is touched, so a removal does not
    // wait for records.
    if (flags.remove) {
        const scene::SceneEdit edit = scene::removeFromFile(
            flags.scenePath, request.scene, request.prefix, writer, backup, waitNote(console));
        printSummary("Removed " + std::to_string(edit.removed) +
                         (edit.removed == 1 ? " element" : " elements") + " named " +
                         request.prefix + " and digits from \"" + request.scene + "\".\n",
                     console);
        return;
    }
    std::string records;
    // No records argument and "-" both mean the standard input, which is read to a string before
    // the scene file is edited.
    if (flags.records.empty() || flags.records == "-") {
        records = readStream(console.in, "The standard input");
    } else {
        records = scene::readFile(flags.records);
    }
    // The check is handed the parsed file and the parsed records, so neither is read a second time
    // for it. The scene is looked for before the objects: with both wrong, the scene is told.
    // `records` is moved away and must not be used afterwards.
    const scene::SceneEdit edit = scene::insertIntoFile(
        flags.scenePath, std::move(records), request, writer, backup,
        [&](const scene::An8Document& file, const scene::RecordSet& set) {
            scene::requireScene(file, request.scene);
            checkObjectNames(file, scene::objectNamesOf(set), flags.allowMissingObjects);
        },
        waitNote(console), false);
    printSummary(insertSummary(edit, request) + ".\n", console);
}

// Two grounds, a map image or the field's surface, meet two places to put them, an OBJ file or a
// scene. A map going to an OBJ file is written straight from the map; the other three ways build a
// grid first.
void runTerrain(const TerrainFlags& flags, const Console& console) {
    if (!flags.heightmap && (flags.step || flags.maxVertices))
        throw UsageError("--step and --max-vertices are only read with --heightmap.");
    if (flags.heightmap && (flags.surface || flags.fieldX || flags.fieldY || flags.resolution))
        throw UsageError(
            "Give the ground as --heightmap FILE --multiplier M, or as the field's "
            "--surface, --field-x, --field-y and --resolution, not both.");
    // Compares "into is given" with "no -o path is given": they are equal when both places are
    // given or neither is, and both cases are refused. Exactly one place is left after this.
    if (flags.into.has_value() == !flags.objPath.empty())
        throw UsageError(
            "Give the ground's place as -o FILE.obj or as --into FILE.an8 --scene "
            "NAME.");
    if (flags.into && !flags.scene) throw UsageError("--into needs --scene NAME.");
    refuseOutputOverInput(flags.objPath, flags.heightmap, "--heightmap");
    scene::TerrainGrid grid;
    if (flags.heightmap) {
        const ImportedHeightMap imported = importGround(*flags.heightmap);
        if (imported.source != ImageSource::Grey8)
            *console.err << "quillow: " << describeImport(imported, *flags.heightmap) << '\n';
        FlagDialogs dialogs("--multiplier", "The map's ground", flags.multiplier);
        const std::int16_t multiplier = askMultiplier(dialogs);
        if (flags.step && flags.maxVertices)
            throw UsageError("Give either --step or --max-vertices, not both.");
        std::int32_t step = stepFlag("--step", flags.step);
        if (flags.maxVertices) {
            const double most =
                inField("--max-vertices", [&] { return toDouble(*flags.maxVertices); });
            // Written as a negated range so that a value that is not a number fails too. The upper
            // bound, 2 to the power 62, keeps the cast below within 64 bits. The cast drops
            // fractions, so 2.7 counts as 2.
            if (!(most >= 1 && most <= 0x1p62))
                throw UsageError("\"--max-vertices\": " + quoteForMessage(*flags.maxVertices) +
                                 " is not a count of vertices from 1 up.");
            step = inField("--max-vertices", [&] {
                return stepForVertices(imported.map, static_cast<std::uint64_t>(most));
            });
        }
        if (!flags.into) {
            // Written as it is worked out, from the map: a map of any size in the memory of
            // the map and a few pieces.
            const std::unique_ptr<Output> out = openOutput(flags.objPath, console.out);
            scene::writeMapObj(imported.map, multiplier, step, flags.objectName,
                               [&](std::string_view text) { out->write(text); });
            out->finish();
            return;
        }
        // An insert needs the whole grid at once, so it is built in memory here, at the step
        // chosen above.
        grid = scene::mapTerrain(imported.map, multiplier, step);
    } else {
        // The main window's field: flat, or the surface its run follows, whose Field Z Size
        // the window holds at 1.
        AltitudeSurface surface = AltitudeSurface::None;
        // Stays 0 for flat ground, where there is no surface to divide. With a surface, the answer
        // is required through the dialogs.
        double divisor = 0;
        if (flags.surface) {
            surface = surfaceFlag(*flags.surface).surface;
            FlagDialogs dialogs("--divisor", "--surface " + *flags.surface, flags.divisor);
            divisor = toDouble(askDivisorAnswer(surface, dialogs));
        } else if (flags.divisor) {
            throw UsageError("--divisor is only read with --surface.");
        }
        // A fresh FieldInputs supplies the window's starting sizes for the flags left out, so the
        // defaults are kept in one place.
        const FieldInputs start;
        const double fieldX = inField(FieldInputs::kFieldXLabel, [&] {
            return parseNumber(flags.fieldX.value_or(start.fieldX));
        });
        const double fieldY = inField(FieldInputs::kFieldYLabel, [&] {
            return parseNumber(flags.fieldY.value_or(start.fieldY));
        });
        const std::int32_t resolution =
            inField("--resolution", [&] { return toInt32(flags.resolution.value_or("100")); });
        grid = scene::surfaceTerrain(surface, divisor, 1, fieldX, fieldY, resolution);
    }
    if (flags.into) {
        // The scene's name can be dereferenced because --into without --scene was refused at the
        // start. The backup mode is fixed here; this command reads no flag for it.
        scene::TerrainRequest request;
        request.scene = *flags.scene;
        request.objectName = flags.objectName;
        request.replaceObject = flags.replace;
        AtomicFileWriter writer;
        scene::addTerrainToFile(*flags.into, grid, request, writer, scene::BackupMode::Simple,
                                waitNote(console));
        return;
    }
    const std::unique_ptr<Output> out = openOutput(flags.objPath, console.out);
    scene::writeObj(grid, flags.objectName, [&](std::string_view text) { out->write(text); });
    out->finish();
}

}  // namespace quillow::cli

namespace quillow::cli {
namespace {

// Collects a run's text for a command that writes it into a file of its own making.
class StringOutput : public Output {
  public:
    // Holds a reference to the caller's string and appends to it, so the text outlives this
    // object. runPlant uses that: produceField destroys the output before the text is read.
    explicit StringOutput(std::string& text) : mText(text) {}
    void write(std::string_view bytes) override { mText.append(bytes); }
    void finish() override {}

  private:
    std::string& mText;
};

// The names of the file's objects to place, its ground left out.
std::vector<std::string> objectsToPlace(const std::string& path, std::string_view ground) {
    // Names equal to the ground's are skipped before the two counts are tested. A scene that holds
    // nothing but its ground is therefore refused, and the ground does not count towards the
    // capacity.
    std::vector<std::string> names;
    for (std::string& name : scene::objectNames(path))
        if (name != ground) names.push_back(std::move(name));
    if (names.empty())
        throw UsageError("--objects-from-scene: the scene file " +
                         quoteForMessage(path, kShownPathCharacters) +
                         " has no object to place besides its ground.");
    if (names.size() > static_cast<std::size_t>(ObjectNameList::kCapacity))
        throw UsageError("--objects-from-scene: the scene file has " +
                         std::to_string(names.size()) + " objects, more than the " +
                         std::to_string(ObjectNameList::kCapacity) +
                         " a run can place; name them with --name instead.");
    return names;
}

// Both size boxes of the window come from one flag with two values, so both labels turn into
// --size. speakOfFlags applies them in runPlant.
constexpr FlagLabel kMapSizeLabels[] = {{MapSizeInputs::kFieldXLabel, "--size"},
                                        {MapSizeInputs::kFieldYLabel, "--size"}};

}  // namespace

namespace {

// --clear-elements keeps clear of the elements of the scene planted into.
PlacementFlags plantPlacement(const PlantFlags& flags) {
    // Overwrites the scene's file, name and prefix with the command's own, so the test in
    // placementOf that --clear-elements has a file and a scene is met whenever planting. The rest
    // of the placement is copied unchanged.
    PlacementFlags placement = flags.placement;
    placement.sceneFile = flags.scenePath;
    placement.scene = flags.scene;
    placement.prefix = flags.prefix;
    return placement;
}

}  // namespace

// The records are made first, by the same producers as the field and map commands, and the ground
// is then built from the same flags. Both go into the scene file in a single edit. The two must
// come from equal values, or the objects would not stand on the ground.
void runPlant(const PlantFlags& flags, const Console& console) {
    const bool onMap = flags.ground.heightmap || !flags.ground.size.empty();
    if (onMap && (flags.surface || flags.fieldX || flags.fieldY || flags.resolution))
        throw UsageError(
            "Give the ground as --heightmap FILE --multiplier M, --size X Y, or the field's "
            "--surface with --divisor, --field-x, --field-y and --resolution, not two of them.");
    if (!onMap && !flags.surface)
        throw UsageError(
            "Give the ground as --heightmap FILE --multiplier M, --size X Y, or --surface "
            "NAME --divisor D.");
    if (!flags.objects)
        throw UsageError(
            "Give the number of objects as --objects N; without it nothing is planted.");
    if (flags.replace && !flags.prefix)
        throw UsageError(
            "--replace removes the scene's elements named by a prefix; give it with --prefix "
            "(the records' own is eobject).");
    if (flags.objectsFromScene && !flags.record.names.empty())
        throw UsageError("Give either --name or --objects-from-scene, not both.");
    const scene::BackupMode backup = backupModeNamed(flags.backup);
    scene::InsertRequest request = insertRequest(flags.scene, flags.prefix, flags.replace);
    scene::TerrainRequest terrain;
    terrain.scene = flags.scene;
    terrain.replaceObject = flags.replace;

    RecordFlags record = flags.record;
    // Works on a copy of the record flags, which then look as if the names had been typed with
    // --name. speciesOf therefore refuses a species table beside --objects-from-scene too.
    if (flags.objectsFromScene) {
        record.names = objectsToPlace(flags.scenePath, terrain.objectName);
        record.multiple = true;
    }
    scene::TerrainGrid grid;
    std::string text;
    if (onMap) {
        HeightMap map;
        MapSizeInputs size;
        try {
            makeGround(flags.ground, map, size, console);
        } catch (const Failure& failure) {
            // The kind is kept and the window's size labels are replaced by --size. Failures of
            // the later steps do not pass through here.
            throwFailure(failure.kind(), speakOfFlags(failure.what(), kMapSizeLabels));
        }
        MapFlags run;
        run.objects = flags.objects;
        // An all-zero map is flat whatever the multiplier.
        run.multiplier = flags.multiplier            ? flags.multiplier
                         : flags.ground.size.empty() ? std::nullopt
                                                     : std::optional<std::string>("1");
        run.followTerrain = true;
        run.record = record;
        run.placement = plantPlacement(flags);
        SceneText records;
        // The text is moved into `records` whole, so the write function can be empty. A run cut
        // short without --keep-partial throws inside, and the code below sees no partial text.
        produceMap(run, map, size, console, {}, &records);
        // The generator's dialogs have given their one answer, so the multiplier is asked for
        // again from the same text. The ground thus gets the multiplier the records were made
        // with.
        FlagDialogs dialogs("--multiplier", "A map run", run.multiplier);
        grid = scene::mapTerrain(map, askMultiplier(dialogs));
        text = std::move(records.text);
    } else {
        if (!flags.placement.band.empty())
            throw UsageError("--band is only read over a height map.");
        FieldFlags run;
        // Read and written out again so that a bad value is told as --objects; the run itself
        // would call it --records. "007" goes on as "7".
        run.records = std::to_string(recordsWanted(*flags.objects, "--objects"));
        run.surface = flags.surface;
        run.divisor = flags.divisor;
        run.fieldX = flags.fieldX;
        run.fieldY = flags.fieldY;
        run.record = record;
        run.placement = plantPlacement(flags);
        // The run writes into `text` through a StringOutput, in the joined form that
        // RecordSet::parse reads below.
        produceField(run, console, RecordForm::Joined,
                     [&] { return std::make_unique<StringOutput>(text); });
        const AltitudeSurface surface = surfaceFlag(*flags.surface).surface;
        FlagDialogs dialogs("--divisor", "--surface " + *flags.surface, flags.divisor);
        const double divisor = toDouble(askDivisorAnswer(surface, dialogs));
        const FieldInputs start;
        const double fieldX = parseNumber(flags.fieldX.value_or(start.fieldX));
        const double fieldY = parseNumber(flags.fieldY.value_or(start.fieldY));
        const std::int32_t resolution =
            inField("--resolution", [&] { return toInt32(flags.resolution.value_or("100")); });
        grid = scene::surfaceTerrain(surface, divisor, 1, fieldX, fieldY, resolution);
        // The records are adjusted to the grid, whose resolution is chosen apart from the run.
        // With 0 objects there is nothing to parse, and the check after the branches gives the
        // message.
        if (!text.empty())
            text = scene::recordsOnGround(scene::RecordSet::parse(std::move(text)), grid);
    }
    if (text.empty())
        throw UsageError("--objects: " + quoteForMessage(*flags.objects) +
                         " makes no objects; give 1 or more.");
    const scene::RecordSet records = scene::RecordSet::parse(std::move(text));
    AtomicFileWriter writer;
    // Ground and records go in through one call and one writer, with the checks below run on the
    // parsed file. `text` has been moved into `records` above and must not be read again.
    const scene::PlantEdit edit = scene::plantIntoFile(
        flags.scenePath, grid, terrain, records, request, writer, backup,
        [&](const scene::An8Document& file, const scene::RecordSet& set) {
            // An existing object with the ground's name is accepted only when it is to be
            // replaced. This comes before the check of the records' names, so an earlier ground is
            // told first.
            if (!terrain.replaceObject && scene::hasObject(file, terrain.objectName))
                throw UsageError("The scene file already has an object " +
                                 quoteForMessage(terrain.objectName) +
                                 ", an earlier ground; give --replace --prefix P to plant anew in "
                                 "place of it and of the elements named P and digits.");
            checkObjectNames(file, scene::objectNamesOf(set), flags.allowMissingObjects);
        },
        waitNote(console), false);
    std::string summary =
        "Planted " + std::to_string(edit.records.inserted) +
        (edit.records.inserted == 1 ? " element, " : " elements, ") + request.prefix +
        std::to_string(edit.records.firstNumber) + " on, on the ground \"" + terrain.objectName +
        "\" of " + std::to_string(grid.pointCount()) + " points, into \"" + request.scene + "\"";
    // The ground is mentioned only if one was taken out, since --replace is also accepted on a
    // scene that has none yet. The count of removed elements is printed for every --replace, 0
    // included.
    if (edit.terrain.removed > 0) summary += "; replaced the ground";
    if (request.replace) summary += "; removed " + std::to_string(edit.records.removed);
    printSummary(summary + ".\n", console);
}

}  // namespace quillow::cli
