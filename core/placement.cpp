// SPDX-License-Identifier: MIT
#include "core/placement.h"

#include "core/densitymask.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "core/parallel/team.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace quillow {
namespace {

// Holds a rotation with the vector part first and w last, the same order as Orientation, but in
// doubles so that products lose little before the final narrowing to float.
struct Quaternion {
    double x, y, z, w;
};

// The Hamilton product, which does not commute: a * b turns by b first and then by a.
// orientationFor relies on that order.
Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The bounds themselves are allowed. The test is written as a negated "inside" so that NaN, for
// which each comparison is false, is refused along with values outside.
void requireRange(std::string_view label, double value, double low, double high,
                  std::string_view unit) {
    if (!(value >= low && value <= high)) {
        throw ConversionError("\"" + std::string(label) + "\": " + describeNumber(value) +
                              " lies outside " + describeNumber(low) + " to " +
                              describeNumber(high) + std::string(unit) + ".");
    }
}

// Needs its own check for infinity, which would pass value >= 0; NaN already fails that
// comparison.
void requireDistance(std::string_view label, double value) {
    if (!(value >= 0 && std::isfinite(value))) {
        throw ConversionError("\"" + std::string(label) + "\": " + describeNumber(value) +
                              " is not a distance (0 or more, 0 for off).");
    }
}

std::string plural(std::size_t n, std::string_view one) {
    return std::to_string(n) + " " + std::string(one) + (n == 1 ? "" : "s");
}

}  // namespace

// Checks the options in turn and throws at the first one that fails, so a caller sees one message
// even when several values are wrong. Nothing is changed or corrected here.
void checkPlacement(const PlacementOptions& o) {
    requireRange(placementlabel::kRotation, o.rotation, 0, 360, " degrees");
    requireRange(placementlabel::kTilt, o.tilt, 0, 90, " degrees");
    requireDistance(placementlabel::kSpacing, o.spacing);
    // Equal heights pass and give a band of a single height. The negated comparison also refuses a
    // NaN at either end.
    if (o.band && !(o.band->low <= o.band->high)) {
        throw ConversionError("\"" + std::string(placementlabel::kBand) + "\": the low height " +
                              describeNumber(o.band->low) + " lies above the high height " +
                              describeNumber(o.band->high) + ".");
    }
    // Both ends are held to 0 to 90 before their order is compared, so the message about the order
    // only ever speaks of two valid slopes.
    if (o.slope) {
        requireRange(placementlabel::kSlope, o.slope->low, 0, 90, " degrees");
        requireRange(placementlabel::kSlope, o.slope->high, 0, 90, " degrees");
        if (!(o.slope->low <= o.slope->high)) {
            throw ConversionError("\"" + std::string(placementlabel::kSlope) +
                                  "\": the low slope " + describeNumber(o.slope->low) +
                                  " lies above the high slope " + describeNumber(o.slope->high) +
                                  ".");
        }
    }
    requireRange(placementlabel::kAlign, o.align, 0, 1, "");
    requireRange(placementlabel::kAlignMax, o.alignMax, 0, 90, " degrees");
    requireDistance(placementlabel::kClumps, o.clumpSize);
    requireRange(placementlabel::kClumpContrast, o.clumpContrast, 0, 1, "");
    for (const Clearing& c : o.clearings) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y))
            throw ConversionError("\"" + std::string(placementlabel::kClearing) +
                                  "\": the centre " + describeNumber(c.x) + " " +
                                  describeNumber(c.y) + " is not a point of the ground.");
        requireDistance(placementlabel::kClearing, c.radius);
    }
    requireDistance(placementlabel::kPathWidth, o.pathWidth);
    requireDistance(placementlabel::kClearElements, o.clearElements);
    // A null density means no map and passes; only a map that is present can be refused for
    // keeping nothing.
    if (o.density && o.density->keepsNothing()) {
        throw ConversionError("\"" + std::string(placementlabel::kDensity) +
                              "\": every pixel is black (0), so no object could be kept.");
    }
}

// Trims spaces and tabs only, then reads base ten digits. Blank text is a valid answer meaning no
// seed, which is not the same as "0", a seed like any other.
std::optional<std::uint64_t> parseSeed(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // Two ways to fail: from_chars reports an error for no digits, a minus sign or a value past 64
    // bits, while for "12ab" it succeeds and stops at "a", which only the comparison with the end
    // of the text catches.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw ConversionError("\"" + std::string(placementlabel::kSeed) +
                              "\": " + quoteForMessage(text) +
                              " is not a whole number from 0 to 18446744073709551615.");
    }
    return seed;
}

// Each quaternion takes the sine and cosine of half its angle. A heading of 90 with no tilt gives
// h = 45 degrees and so about (0, 0.7071, 0, 0.7071).
Orientation orientationFor(double headingDegrees, double tiltDegrees, double tiltAxisDegrees) {
    const double h = radians(headingDegrees) / 2;
    const Quaternion heading{0, std::sin(h), 0, std::cos(h)};
    const double t = radians(tiltDegrees) / 2;
    const double a = radians(tiltAxisDegrees);
    // The lean's axis (cos a, 0, sin a) has no y part, so it lies in the ground plane. With no
    // tilt sin(t) is 0 and the axis has no effect.
    const Quaternion lean{std::cos(a) * std::sin(t), 0, std::sin(a) * std::sin(t), std::cos(t)};
    // The heading turns the object about its own up axis; the lean then tips that axis.
    Quaternion q = lean * heading;
    // The factors have length 1 up to rounding; dividing by the length removes that drift before
    // the values are narrowed to float.
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {static_cast<float>(q.x / length), static_cast<float>(q.y / length),
            static_cast<float>(q.z / length), static_cast<float>(q.w / length)};
}

Orientation orientationOf(const OrientationDraws& d, const PlacementOptions& o) {
    // Subtracting 0.5 centres the range on zero: with a rotation of 180, a draw of 0.75 gives 45
    // degrees and a draw of 0 gives -90.
    const double heading = o.rotation > 0 ? (static_cast<double>(d.heading) - 0.5) * o.rotation : 0;
    const double axis = static_cast<double>(d.axis) * 360.0;
    // nextRandom never gives 1; the scale by the largest draw lets a lean reach the limit.
    const double tilt = o.tilt > 0 ? static_cast<double>(d.lean) / (1.0 - 0x1p-24) * o.tilt : 0;
    return orientationFor(heading, tilt, axis);
}

// Each result depends only on its own draws and the options, so the output is the same for any
// number of threads.
std::vector<Orientation> orientationsOf(std::span<const OrientationDraws> draws,
                                        const PlacementOptions& options, unsigned threads) {
    std::vector<Orientation> out(draws.size());
    const auto turn = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) out[k] = orientationOf(draws[k], options);
    };
    // Allows one thread for each 4096 draws begun, so that small runs are not split: 10000 draws
    // give 10000 / 4096 + 1 = 3 at most. A request for 0 threads becomes 1.
    threads =
        std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(draws.size() / 4096 + 1)));
    // The end of part i is computed just as the start of part i + 1, so the parts meet without gap
    // or overlap and write to separate elements. 10000 draws in 3 parts split at 3333 and 6666.
    runParts(threads, threads, [&](std::size_t i) {
        turn(draws.size() * i / threads, draws.size() * (i + 1) / threads);
    });
    return out;
}

// Lists the limits that are on, in a fixed order, and gives an empty text when none is. Rotation,
// tilt, alignment and the altitude band are not listed.
std::string describeLimits(const PlacementOptions& o) {
    std::vector<std::string> on;
    if (o.spaces()) on.push_back("spacing " + formatNumber(o.spacing));
    if (o.slope)
        on.push_back("slopes " + formatNumber(o.slope->low) + "\u00B0 to " +
                     formatNumber(o.slope->high) + "\u00B0");
    if (o.density) on.push_back("the density map");
    if (o.clumps()) on.push_back("clumps " + formatNumber(o.clumpSize));
    if (!o.clearings.empty()) on.push_back(plural(o.clearings.size(), "clearing"));
    if (!o.paths.empty())
        on.push_back(plural(o.paths.size(), "path") + " " + formatNumber(o.pathWidth) + " wide");
    // Needs both a distance and at least one element, the same condition as in clears().
    if (o.clearElements > 0 && !o.elements.empty())
        on.push_back(formatNumber(o.clearElements) + " from " +
                     plural(o.elements.size(), "element"));
    std::string text;
    for (std::size_t k = 0; k < on.size(); ++k) {
        if (k > 0) text += ", ";
        text += on[k];
    }
    return text;
}

// The limits are named only when filters() is true. Each condition that makes it true also adds an
// entry in describeLimits, so the text after "with" is never empty.
std::string placementShortfall(std::int64_t placed, std::int64_t wanted,
                               const PlacementOptions& options, std::string_view ground) {
    if (!options.filters()) return spacingShortfall(placed, wanted, options.spacing, ground);
    return "Only " + std::to_string(placed) + " of " + std::to_string(wanted) + " objects fit on " +
           std::string(ground) + " with " + describeLimits(options) + ".";
}

std::string placementQuestion(std::int64_t placed, std::int64_t wanted,
                              const PlacementOptions& options, std::string_view ground) {
    return placementShortfall(placed, wanted, options, ground) + " Keep the " +
           std::to_string(placed) + " that fit? No cancels the run.";
}

std::string spacingShortfall(std::int64_t placed, std::int64_t wanted, double spacing,
                             std::string_view ground) {
    return "Only " + std::to_string(placed) + " of " + std::to_string(wanted) + " objects fit " +
           formatNumber(spacing) + " apart on " + std::string(ground) + ".";
}

std::string spacingQuestion(std::int64_t placed, std::int64_t wanted, double spacing,
                            std::string_view ground) {
    return spacingShortfall(placed, wanted, spacing, ground) + " Keep the " +
           std::to_string(placed) + " that fit? No cancels the run.";
}

// For one base, different records give different values of z: the multiplier is odd and each later
// step can be undone, so no two records meet. All arithmetic wraps modulo 2^64; for kGrovesRecord,
// record + 1 wraps to 0 and z starts as base itself.
Pcg32 ownStream(std::uint64_t base, std::uint64_t record) {
    // SplitMix64's finaliser: neighbouring records get unrelated states.
    std::uint64_t z = base + (record + 1) * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return Pcg32(z ^ (z >> 31));
}

// Keeps a reference to the program's source, which must outlive this object. With a seed, even 0,
// source() hands out the seeded one instead, and draws made through it leave the program's source
// where it was.
RunRandom::RunRandom(const PlacementOptions& options, RandomSource& program) : mProgram(program) {
    if (options.seed) mSeeded.emplace(RandomSource::fromSeed(*options.seed));
}

}  // namespace quillow
