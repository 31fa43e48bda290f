// SPDX-License-Identifier: MIT
#include "cli/commands.h"

#include "cli/output.h"
#include "field/altitude.h"
#include "core/dialogs.h"
#include "core/failure.h"
#include "field/fieldgenerator.h"
#include "field/fieldinputs.h"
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
#include "imageio/heightmapimage.h"
#include "scene/scenefiles.h"
#include "scene/sceneedit.h"
#include "scene/terrain.h"

#include <cstdint>
#include <malloc.h>
#include <functional>
#include <string_view>

namespace quillow::cli {
namespace {

struct SurfaceName {
    std::string_view flag;
    AltitudeSurface surface;
    std::string_view caption;  // the option's caption in the window
};

constexpr SurfaceName kSurfaces[] = {
    {"sine", AltitudeSurface::Sine, "Sine/Cosine (rolling)"},
    {"pit", AltitudeSurface::ParabolicPit, "Parabolic Pit"},
    {"cubic", AltitudeSurface::Cubic, "x^3 Style"},
    {"hill", AltitudeSurface::ParabolicHill, "Parabolic Hill"},
};

const SurfaceName& surfaceNamed(const std::string& name) {
    for (const SurfaceName& s : kSurfaces)
        if (s.flag == name) return s;
    throw UsageError("\"--surface\": " + quoteForMessage(name) +
                     " is none of sine, pit, cubic and hill.");
}

// Answers the one prompt a run asks from a flag; a missing flag is a usage error naming the
// window's question, since a script cannot be asked.
class FlagDialogs : public Dialogs {
  public:
    FlagDialogs(std::string_view flag, std::string_view neededBy,
                const std::optional<std::string>& answer)
        : mFlag(flag), mNeededBy(neededBy), mAnswer(answer) {}

    std::string promptText(std::string_view prompt, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        if (!mAnswer)
            throw UsageError(mNeededBy + " needs " + mFlag + ", the answer to the window's \"" +
                             std::string(prompt) + "\"");
        // The window asks again until the answer is a number; a flag cannot be asked again.
        if (mAsked++ > 0)
            throw UsageError("\"" + mFlag + "\": " + quoteForMessage(*mAnswer) +
                             " is not a number.");
        return *mAnswer;
    }
    // The text box's question is answered No: the command writes the text itself. The only
    // other question a run asks is whether to keep what the spacing let fit.
    bool askYesNo(std::string_view question) override {
        if (question == kOutputQuestion) return false;
        const std::size_t keep = question.find(" Keep the ");
        mShortfall = std::string(question.substr(0, keep));
        if (mKeepPartial) *mErr << "quillow: " << mShortfall << '\n';
        return mKeepPartial;
    }
    void showFailure(std::string_view) override {}

    void keepPartial(bool keep, std::ostream& err) {
        mKeepPartial = keep;
        mErr = &err;
    }
    // A run the spacing cut short and that was not kept ends with this.
    [[noreturn]] void refuseShortfall() const {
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

// The names given, in order, are the list: the first as "Change Object01" puts it, the
// others as "Add Object to Field" adds them.
ObjectNameList nameList(const RecordFlags& flags) {
    ObjectNameList names;
    for (std::size_t i = 0; i < flags.names.size(); ++i) {
        const std::string_view button = i == 0 ? "Change Object01" : "Add Object to Field";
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

std::int64_t recordsWanted(const std::string& text) {
    const auto refuse = [&] {
        throw UsageError("\"--records\": " + quoteForMessage(text) +
                         " is not a whole number from 0 up.");
    };
    if (text.empty() || text.size() > 19) refuse();
    std::int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') refuse();
        n = n * 10 + (c - '0');
    }
    return n;
}

double placementNumber(std::string_view label, const std::optional<std::string>& text) {
    return text ? inField(label, [&] { return toDouble(*text); }) : 0.0;
}

PlacementOptions placementOf(const PlacementFlags& flags) {
    PlacementOptions options;
    options.rotation = placementNumber(placementlabel::kRotation, flags.rotate);
    options.tilt = placementNumber(placementlabel::kTilt, flags.tilt);
    options.spacing = placementNumber(placementlabel::kSpacing, flags.spacing);
    if (flags.seed) options.seed = parseSeed(*flags.seed);
    if (!flags.band.empty()) {
        options.band = AltitudeBand{placementNumber(placementlabel::kBand, flags.band[0]),
                                    placementNumber(placementlabel::kBand, flags.band[1])};
    }
    checkPlacement(options);
    return options;
}

void writeInForm(std::string_view text, std::span<const std::size_t> ends, RecordForm form,
                 Output& out) {
    if (form == RecordForm::Joined) return out.write(text);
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
    out.write(piece);
}

// The map as "Update Map" makes it from the two sizes, or as an image gives it; the size
// texts are what the window's boxes then hold.
void makeGround(const GroundFlags& ground, HeightMap& map, MapSizeInputs& size,
                const Console& console) {
    if (ground.heightmap && !ground.size.empty())
        throw UsageError("Give either --heightmap or --size, not both.");
    if (ground.heightmap) {
        ImportedHeightMap imported = importHeightMap(*ground.heightmap);
        // Heights read other than grey level for grey level are worth a word.
        if (imported.source != ImageSource::Grey8)
            *console.err << "quillow: " << describeImport(imported, *ground.heightmap) << '\n';
        map = std::move(imported.map);
        size.fieldX = std::to_string(map.maxX());
        size.fieldY = std::to_string(map.maxY());
        return;
    }
    if (ground.size.size() != 2)
        throw UsageError("Give the map as --heightmap FILE or --size X Y.");
    size.fieldX = ground.size[0];
    size.fieldY = ground.size[1];
    updateMap(size, map);
}

double numberFlag(std::string_view flag, const std::optional<std::string>& text, double start) {
    return text ? inField(flag, [&] { return toDouble(*text); }) : start;
}

std::int32_t wholeFlag(std::string_view flag, const std::optional<std::string>& text,
                       std::int32_t start) {
    return text ? inField(flag, [&] { return toInt32(*text); }) : start;
}

std::uint64_t seedFlag(const std::optional<std::string>& text) {
    return text ? inField("--seed", [&] { return parseSeed(*text).value_or(0); }) : 0;
}

// --noise's options, checked before any cell changes; none without --noise.
std::optional<NoiseOptions> noiseOf(const TerrainToolFlags& flags) {
    if (!flags.noise) {
        if (flags.featureSize || flags.octaves || flags.persistence || flags.lacunarity ||
            !flags.range.empty())
            throw UsageError(
                "--feature-size, --octaves, --persistence, --lacunarity and --range are only "
                "read with --noise.");
        return std::nullopt;
    }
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
        return [o](HeightMap& map) { erodeThermal(map, o); };
    }
    if (hydraulic) {
        HydraulicOptions o;
        o.droplets = wholeFlag(erosionlabel::kDroplets, flags.droplets,
                               static_cast<std::int32_t>(o.droplets));
        o.seed = seedFlag(flags.seed);
        checkHydraulic(o);
        return [o](HeightMap& map) { erodeHydraulic(map, o); };
    }
    return {};
}

// A step flag as typed: 1 to 2^31 - 1.
std::int32_t stepFlag(std::string_view flag, const std::optional<std::string>& text) {
    if (!text) return 1;
    const std::int32_t step = inField(flag, [&] { return toInt32(*text); });
    std::string quoted(1, '"');
    quoted += flag;
    quoted += '"';
    return checkTerrainStep(step, quoted.c_str());
}

}  // namespace

RecordForm recordFormNamed(const std::string& name) {
    if (name == "text") return RecordForm::Joined;
    if (name == "quoted") return RecordForm::QuotedLines;
    if (name == "lines") return RecordForm::PlainLines;
    throw UsageError("\"--format\": " + quoteForMessage(name) +
                     " is none of text, quoted and lines.");
}

void runField(const FieldFlags& flags, const Console& console) {
    const RecordForm form = recordFormNamed(flags.output.format);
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
        const SurfaceName& surface = surfaceNamed(*flags.surface);
        inputs.useZPlane = true;
        inputs.altitudeCreation = true;
        inputs.surface = surface.surface;
        inputs.zSize.assign(1, '1');  // a literal assigned trips a false -Wrestrict of g++ 12
        if (flags.zSize && *flags.zSize != "1" && surface.surface != AltitudeSurface::ParabolicHill)
            throw UsageError("\"Field Z Size\": the window holds it at 1 with \"" +
                             std::string(surface.caption) + "\"; leave out --z-size.");
    } else if (flags.divisor) {
        throw UsageError("--divisor is only read with --surface.");
    }
    if (flags.zSize && (!flags.surface || inputs.surface == AltitudeSurface::ParabolicHill))
        inputs.zSize = *flags.zSize;
    inputs.multipleObjects = usesNames(flags.record);
    inputs.castShadows = flags.record.cast;
    inputs.receiveShadows = flags.record.receive;
    const ObjectNameList names = nameList(flags.record);

    // In the order of a window's run, so that of two bad values the same is named first.
    const PlacementOptions placement = placementOf(flags.placement);
    if (!placement.spaces() && flags.placement.keepPartial)
        throw UsageError("--keep-partial is only read with --spacing.");
    std::string divisorAnswer;
    if (inputs.surface != AltitudeSurface::None) {
        FlagDialogs dialogs("--divisor", "--surface " + *flags.surface, flags.divisor);
        divisorAnswer = askDivisorAnswer(inputs.surface, dialogs);
    }
    const std::int64_t count =
        flags.records ? recordsWanted(*flags.records) : countFieldRecords(inputs.count).records;
    FieldSettings settings;
    if (count > 0) {
        settings = readFieldSettings(inputs, divisorAnswer);
    }

    RandomSource program;
    if (placement.spaces()) {
        // Each record is placed clear of all before it: the run is held in memory, as the
        // window holds it, and is refused when it would not fit there.
        if (flags.records) inputs.count = std::to_string(count - 1);
        FlagDialogs dialogs("--divisor", "--surface", flags.divisor);
        dialogs.keepPartial(flags.placement.keepPartial, *console.err);
        AtomicFileWriter files;  // asked No, the run saves nothing itself
        FieldGenerator generator(inputs, dialogs, names, program, files);
        generator.setPlacement(placement);
        const FieldOutput run = generator.run();
        if (run.destination != FieldOutput::Destination::TextBox) dialogs.refuseShortfall();
        const std::unique_ptr<Output> out = openOutput(flags.output.path, console.out);
        writeInForm(run.scene.text, run.scene.recordEnds, form, *out);
        out->finish();
        return;
    }
    RunRandom random(placement, program);
    const std::unique_ptr<Output> out = openOutput(flags.output.path, console.out);
    streamFieldRecords(
        settings, count, names, random.source(), form,
        [&](std::string_view text) { out->write(text); }, {}, placement);
    out->finish();
}

void runMap(const MapFlags& flags, const Console& console) {
    const RecordForm form = recordFormNamed(flags.output.format);
    HeightMap map;
    MapSizeInputs size;
    makeGround(flags.ground, map, size, console);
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

    const PlacementOptions placement = placementOf(flags.placement);
    if (!placement.spaces() && flags.placement.keepPartial)
        throw UsageError("--keep-partial is only read with --spacing.");
    FlagDialogs dialogs("--multiplier", "A map run", flags.multiplier);
    dialogs.keepPartial(flags.placement.keepPartial, *console.err);
    RandomSource random;
    MapGenerator generator(inputs, dialogs, map, names, random);
    generator.setPlacement(placement);
    generator.setFollowTerrain(flags.followTerrain);
    if (flags.terrainStep && !flags.followTerrain)
        throw UsageError("--terrain-step is only read with --follow-terrain.");
    generator.setTerrainStep(stepFlag("--terrain-step", flags.terrainStep));
    // Every piece's blocks are mapped afresh and given back when freed. Left to itself the
    // allocator raises this bound after the first piece and keeps the later pieces' freed
    // blocks in its arenas, one set per writer thread, so a long run grew with its length.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Opened at the first piece, after every check a run makes first.
    std::unique_ptr<Output> out;
    generator.stream([&](const SceneText& piece) {
        if (!out) out = openOutput(flags.output.path, console.out);
        writeInForm(piece.text, piece.recordEnds, form, *out);
    });
    if (generator.cancelled()) dialogs.refuseShortfall();
    if (!out) out = openOutput(flags.output.path, console.out);
    out->finish();
}

void runDump(const DumpFlags& flags, const Console& console) {
    HeightMap map;
    MapSizeInputs size;
    makeGround(flags.ground, map, size, console);
    const DumpText text = pointDump(map, size);
    const std::unique_ptr<Output> out = openOutput(flags.output.path, console.out);
    out->write(text.view());
    out->finish();
}

void runHeightMap(const HeightMapFlags& flags, const Console& console) {
    if (flags.size.size() != 2 && !flags.heightmap)
        throw UsageError("Give the map's size as --size X Y, or an image as --heightmap FILE.");
    if (flags.size.size() == 2 && flags.heightmap)
        throw UsageError("Give either --heightmap or --size, not both.");
    if (flags.path.empty() || flags.path == "-")
        throw UsageError("Give the image file as -o FILE.png.");
    if (flags.presses.size() % 4 != 0)
        throw UsageError("Each --press takes four values: CELL_X CELL_Y ALTITUDE RADIUS.");
    const std::optional<NoiseOptions> noise = noiseOf(flags.tools);
    const std::function<void(HeightMap&)> erode = erosionOf(flags.tools);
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
        picture = updateMap(MapSizeInputs{flags.size[0], flags.size[1]}, map);
    }
    const std::uint8_t peaks =
        flags.peaks ? peaksFactorFor(*flags.peaks, kStartPeaksFactor) : kStartPeaksFactor;
    std::vector<CellPress> presses;
    for (std::size_t i = 0; i < flags.presses.size(); i += 4) {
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
    applyPresses(presses, picture, peaks, map);
    if (erode) erode(map);
    exportHeightMap(map, flags.path);
}

void runObjects(const ObjectsFlags& flags, const Console& console) {
    std::string lines;
    for (const std::string& name : scene::objectNames(flags.scenePath)) lines += name + '\n';
    const std::unique_ptr<Output> out = openOutput(flags.output.path, console.out);
    out->write(lines);
    out->finish();
}

void runInsert(const InsertFlags& flags, const Console& console) {
    // Removing by prefix could take the user's own elements: only an explicit one does.
    if (flags.replace && !flags.prefix)
        throw UsageError(
            "--replace removes the scene's elements named by a prefix; give it with "
            "--prefix (the records' own is eobject).");
    scene::InsertRequest request;
    request.scene = flags.scene;
    if (flags.prefix) {
        scene::checkPrefix(*flags.prefix);
        request.prefix = *flags.prefix;
    }
    request.replace = flags.replace;
    std::string records;
    if (flags.records.empty() || flags.records == "-") {
        records = readAll(console.in, "The standard input");
    } else {
        records = scene::readFile(flags.records);
    }
    AtomicFileWriter writer;
    const scene::SceneEdit edit =
        scene::insertIntoFile(flags.scenePath, std::move(records), request, writer);
    std::string summary = "Inserted " + std::to_string(edit.inserted) +
                          (edit.inserted == 1 ? " element, " : " elements, ") + request.prefix +
                          std::to_string(edit.firstNumber) + " on, into \"" + request.scene + "\"";
    if (request.replace) summary += "; removed " + std::to_string(edit.removed);
    DescriptorOutput(console.out).write(summary + ".\n");
}

void runTerrain(const TerrainFlags& flags, const Console& console) {
    if (!flags.heightmap && (flags.step || flags.maxVertices))
        throw UsageError("--step and --max-vertices are only read with --heightmap.");
    if (flags.heightmap && (flags.surface || flags.fieldX || flags.fieldY || flags.resolution))
        throw UsageError(
            "Give the ground as --heightmap FILE --multiplier M, or as the field's "
            "--surface, --field-x, --field-y and --resolution, not both.");
    if (flags.into.has_value() == !flags.objPath.empty())
        throw UsageError(
            "Give the ground's place as -o FILE.obj or as --into FILE.an8 --scene "
            "NAME.");
    if (flags.into && !flags.scene) throw UsageError("--into needs --scene NAME.");
    scene::TerrainGrid grid;
    if (flags.heightmap) {
        const ImportedHeightMap imported = importHeightMap(*flags.heightmap);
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
        grid = scene::mapTerrain(imported.map, multiplier, step);
    } else {
        // The main window's field: flat, or the surface its run follows, whose Field Z Size
        // the window holds at 1.
        AltitudeSurface surface = AltitudeSurface::None;
        double divisor = 0;
        if (flags.surface) {
            surface = surfaceNamed(*flags.surface).surface;
            FlagDialogs dialogs("--divisor", "--surface " + *flags.surface, flags.divisor);
            divisor = toDouble(askDivisorAnswer(surface, dialogs));
        } else if (flags.divisor) {
            throw UsageError("--divisor is only read with --surface.");
        }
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
        scene::TerrainRequest request;
        request.scene = *flags.scene;
        request.objectName = flags.objectName;
        request.replaceObject = flags.replace;
        AtomicFileWriter writer;
        scene::addTerrainToFile(*flags.into, grid, request, writer);
        return;
    }
    const std::unique_ptr<Output> out = openOutput(flags.objPath, console.out);
    out->write(scene::objText(grid, flags.objectName));
    out->finish();
}

}  // namespace quillow::cli
