// SPDX-License-Identifier: MIT
#pragma once

// Placement options beyond the windows' controls: a heading and a lean for every object, a
// least distance between objects, a band of heights for the map, and a seed that makes a run
// repeatable. Both generators take them beside their inputs; with every option off a run
// draws and writes exactly what it did without them.
//
// With name picks (which reseed from the clock), a map run with a band alone or a rotation
// alone, and a map run with rooms whose heights times the multiplier may leave 16 bits, a run
// stays one sequence of draws, record after record, on one thread:
//   with clumps, first one next32 value, the seed of the groves' noise; then per record its
//   candidates: the record's draws up to its position as without options (the map redraws
//   the cell while its height lies outside the band). A candidate is drawn again when it
//   lies in a clearing, within half the path width of a path or within the elements'
//   distance of a scene element; else when the ground's slope under it lies outside the
//   slope range; else, with a density map or clumps, when one more draw is not below its
//   chance (the mask's grey / 255 times the groves' chance); else when it stands closer than
//   the spacing to an object already placed. Drawn again, the field draws x and y, the map
//   the cell, the name and x and y; at most kSpacingTries candidates, and a record that finds
//   no room ends the run's placing. Then its remaining draws as without options, then the
//   heading (when rotation is on), then the lean's axis and its angle (when tilt is on).
// Every other run with options is drawn on the cores, and a seed gives the same text on any
// number of threads. Record k's first candidate is its position in the run without options,
// and its draws whose number varies come from its own stream (ownStream(base, k), base the
// source's state before the run), so that no record's values depend on the records before it:
//   - the groves' seed is the first next32 value of stream kGrovesRecord (a species row i's
//     of kGrovesRecord - i), not a value of the run's source;
//   - a candidate is checked as above (clearings and paths, slope, then a keep chance drawn
//     from the record's own stream where the rules draw one); one that fails is drawn again
//     from the same stream: the field x and y, the map the cell X (drawn until it lands, as
//     without options), Y, then x and y within the cell; at most kSpacingTries candidates.
// A field run takes, for record k, the values the run without options gives it, from value
// k * v on (v: four and the orientation's): x and y its first candidate, then the random
// altitude, the scale and the orientation there. Without spacing, the first record (in order)
// that finds no candidate its rules keep ends the placing, and the source stands n * v values
// on (n the records asked for). A map run takes record k of the run without options (its
// cell, x, y and scale as drawn there) and, from its own stream, first its species by weight
// (with several), its scale from the species' sizes (with a table), then its candidates until
// one lies on its ground (the band, a species' band, the growth rules), then its orientation
// draws; without rooms the first record whose ground held none ends the placing. The source
// stands where the run without options leaves it.
// With spacing (or a species' room), the ground's grid is cut into square tiles, drawn in
// four phases by the parity of their column and row, so that no two tiles drawn at once touch;
// a tile takes the records whose first candidate (on a map: the first on its ground) lies in
// it, in their order, and draws each again inside itself. The field draws those candidates
// from value n * v + 2 (kSpacingTries - 1) times the records of the tiles before it on, the
// rules' keep chances from the record's own stream; the map draws x and y uniformly over the
// tile from stream n + k, its keep chances after them. A record that finds no room in
// kSpacingTries candidates fills its tile (a map's, for its kind): it and the tile's later
// records (of that kind) are left over. Then the records left over, in their order, draw
// candidates anywhere: the field one after another from value n * (v + 2 (kSpacingTries -
// 1)) on, each record's keep chances from stream n + k; the map from stream 2n + k; at most
// kSpacingTries each, and the first that finds none ends the placing. The field's source then
// stands n * (v + 2 (2 kSpacingTries - 1)) values on. field/speciesfield.h gives a field run
// of species.
// A seed gives the run a source of its own (RunRandom); the draws are the same. Turning the
// orientation draws into quaternions is left to the writing, which may spread over threads;
// the alignment to the ground needs no draw: heading and lean first, then the turn toward
// the ground's normal at the position as written.

#include "core/clearings.h"
#include "core/randomsource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

// The cells of the height map that receive objects: those with a height from low to high.
struct AltitudeBand {
    double low = 0;
    double high = 255;
};

// The ground's slopes that receive objects, in degrees from the horizontal.
struct SlopeRange {
    double low = 0;
    double high = 90;
};

class DensityMask;

struct PlacementOptions {
    double rotation = 0;                  // degrees of heading range: 0 off, 360 any heading
    double tilt = 0;                      // largest lean from the vertical, in degrees: 0 off
    double spacing = 0;                   // least distance on the ground plane: 0 off
    std::optional<std::uint64_t> seed{};  // none: the program's random source
    std::optional<AltitudeBand> band{};   // map runs only
    std::optional<SlopeRange> slope{};    // none: any slope
    double align = 0;                     // 0 upright, 1 along the ground's normal, between blended
    double alignMax = 90;                 // the most the alignment leans an object, in degrees
    std::shared_ptr<const DensityMask> density{};  // none: every candidate may be kept
    double clumpSize = 0;                          // the groves' size across: 0 off
    double clumpContrast = 1;                      // 0 no groves, 1 nothing between them
    std::vector<Clearing> clearings{};
    std::vector<GroundPath> paths{};
    double pathWidth = 0;
    double clearElements = 0;             // the least distance from the scene's elements: 0 off
    std::vector<GroundPoint> elements{};  // those elements' places on the ground plane

    bool aligns() const { return align > 0; }
    bool orients() const { return rotation > 0 || tilt > 0 || aligns(); }
    bool spaces() const { return spacing > 0; }
    bool clumps() const { return clumpSize > 0; }
    bool clears() const {
        return !clearings.empty() || !paths.empty() || (clearElements > 0 && !elements.empty());
    }
    // Whether a candidate may be drawn again for the ground's shape, the density or a clearing.
    bool filters() const { return slope || density || clumps() || clears(); }
    // Whether every record is placed as it is drawn, in order, and the run held in memory.
    bool placesEach() const { return spaces() || filters() || aligns(); }
    bool isOff() const { return !orients() && !spaces() && !seed && !band && !filters(); }
};

// The labels the options dialog and the command line give each option; messages name them.
namespace placementlabel {
inline constexpr std::string_view kRotation = "Rotation";
inline constexpr std::string_view kTilt = "Tilt";
inline constexpr std::string_view kSpacing = "Spacing";
inline constexpr std::string_view kSeed = "Seed";
inline constexpr std::string_view kBand = "Altitude band";
inline constexpr std::string_view kSlope = "Slope range";
inline constexpr std::string_view kAlign = "Align";
inline constexpr std::string_view kAlignMax = "Align max";
inline constexpr std::string_view kDensity = "Density map";
inline constexpr std::string_view kClumps = "Clumps";
inline constexpr std::string_view kClumpContrast = "Clump contrast";
inline constexpr std::string_view kClearing = "Clearing";
inline constexpr std::string_view kPath = "Path";
inline constexpr std::string_view kPathWidth = "Path width";
inline constexpr std::string_view kClearElements = "Clear elements";
}  // namespace placementlabel

// ConversionError naming the option when a value is out of its range: rotation 0 to 360,
// tilt 0 to 90, spacing finite and not negative, a band with low <= high, a slope range
// within 0 to 90 with low <= high, align 0 to 1, align max 0 to 90, clump size, path width
// and the elements' distance finite and not negative, a clump contrast 0 to 1, clearings
// with finite centres and radii not negative; and, before any draw, a density map that keeps
// nothing (every pixel black).
void checkPlacement(const PlacementOptions& options);

// A seed as typed: blank gives none; else a whole number from 0 to 18446744073709551615,
// or a ConversionError naming "Seed".
std::optional<std::uint64_t> parseSeed(std::string_view text);

// A unit quaternion as the format writes it, w last. The scene's up axis is y, the middle
// coordinate of `loc`.
struct Orientation {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;
};

// A heading about the up axis, then a lean of `tiltDegrees` about the horizontal axis at
// `tiltAxisDegrees` from x towards z.
Orientation orientationFor(double headingDegrees, double tiltDegrees, double tiltAxisDegrees);

// One record's orientation draws, as drawn: the heading's when rotation is on, then the lean
// axis's and the lean's when tilt is on. Kept as drawn, they become the orientation where
// the record is written, off the drawing's one thread.
struct OrientationDraws {
    float heading = 0;
    float axis = 0;
    float lean = 0;
};
// From the program's source or a stream of it.
template <class Random>
OrientationDraws drawOrientationDraws(const PlacementOptions& options, Random& random) {
    OrientationDraws d;
    if (options.rotation > 0) d.heading = random.nextRandom();
    if (options.tilt > 0) {
        d.axis = random.nextRandom();
        d.lean = random.nextRandom();
    }
    return d;
}
// The values drawOrientationDraws takes.
inline unsigned orientationValues(const PlacementOptions& options) {
    return (options.rotation > 0 ? 1 : 0) + (options.tilt > 0 ? 2 : 0);
}
// The heading uniform over [-rotation/2, rotation/2), the lean's axis uniform over the circle
// and its angle uniform over [0, tilt].
Orientation orientationOf(const OrientationDraws& draws, const PlacementOptions& options);
// orientationOf for every one of `draws`, on up to `threads` threads.
std::vector<Orientation> orientationsOf(std::span<const OrientationDraws> draws,
                                        const PlacementOptions& options, unsigned threads);
inline Orientation drawOrientation(const PlacementOptions& options, RandomSource& random) {
    return orientationOf(drawOrientationDraws(options, random), options);
}

// How many candidate positions a record gets before the run counts the ground as full.
inline constexpr int kSpacingTries = 1000;

// The values of record `record` that the records before it cannot move: a stream of its own,
// a hash of the run's first state `base` and the record's number, for the draws whose count
// varies from record to record (keep chances, candidates drawn again). kGrovesRecord's
// stream gives the groves' seed.
Pcg32 ownStream(std::uint64_t base, std::uint64_t record);
inline constexpr std::uint64_t kGrovesRecord = ~std::uint64_t{0};

// What keeps candidates off the ground, for messages: "spacing 5, slopes 0° to 30°, the
// density map, clumps 40, 1 clearing, 2 paths 6 wide".
std::string describeLimits(const PlacementOptions& options);
// `Only 812 of 1001 objects fit 5 apart on a 500 × 500 field.` with the spacing alone; with
// other limits `Only 812 of 1001 objects fit on a 500 × 500 field with spacing 5, slopes 0°
// to 30°.`; the question that follows it as spacingQuestion's.
std::string placementShortfall(std::int64_t placed, std::int64_t wanted,
                               const PlacementOptions& options, std::string_view ground);
std::string placementQuestion(std::int64_t placed, std::int64_t wanted,
                              const PlacementOptions& options, std::string_view ground);

// `Only 812 of 1001 objects fit 5 apart on a 500 × 500 field.`: `ground` is what follows "on".
std::string spacingShortfall(std::int64_t placed, std::int64_t wanted, double spacing,
                             std::string_view ground);
// The question that follows it: Yes keeps the objects that fit, No cancels the run.
std::string spacingQuestion(std::int64_t placed, std::int64_t wanted, double spacing,
                            std::string_view ground);

// The random source a run draws from: the program's own, or with a seed a fresh one that
// gives the same draws on every start and machine, name picks included.
class RunRandom {
  public:
    RunRandom(const PlacementOptions& options, RandomSource& program);
    RunRandom(const RunRandom&) = delete;
    RunRandom& operator=(const RunRandom&) = delete;

    RandomSource& source() { return mSeeded ? *mSeeded : mProgram; }

  private:
    RandomSource& mProgram;
    std::optional<RandomSource> mSeeded;
};

}  // namespace quillow
