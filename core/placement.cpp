// SPDX-License-Identifier: MIT
#include "core/placement.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/parallel/team.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace quillow {
namespace {

struct Quaternion {
    double x, y, z, w;
};

Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

void requireRange(std::string_view label, double value, double low, double high,
                  std::string_view unit) {
    if (!(value >= low && value <= high)) {
        throw ConversionError("\"" + std::string(label) + "\": " + describeNumber(value) +
                              " lies outside " + describeNumber(low) + " to " +
                              describeNumber(high) + std::string(unit) + ".");
    }
}

}  // namespace

void checkPlacement(const PlacementOptions& o) {
    requireRange(placementlabel::kRotation, o.rotation, 0, 360, " degrees");
    requireRange(placementlabel::kTilt, o.tilt, 0, 90, " degrees");
    if (!(o.spacing >= 0 && std::isfinite(o.spacing))) {
        throw ConversionError("\"" + std::string(placementlabel::kSpacing) +
                              "\": " + describeNumber(o.spacing) +
                              " is not a distance (0 or more, 0 for off).");
    }
    if (o.band && !(o.band->low <= o.band->high)) {
        throw ConversionError("\"" + std::string(placementlabel::kBand) + "\": the low height " +
                              describeNumber(o.band->low) + " lies above the high height " +
                              describeNumber(o.band->high) + ".");
    }
}

std::optional<std::uint64_t> parseSeed(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw ConversionError("\"" + std::string(placementlabel::kSeed) +
                              "\": " + quoteForMessage(text) +
                              " is not a whole number from 0 to 18446744073709551615.");
    }
    return seed;
}

Orientation orientationFor(double headingDegrees, double tiltDegrees, double tiltAxisDegrees) {
    const double h = radians(headingDegrees) / 2;
    const Quaternion heading{0, std::sin(h), 0, std::cos(h)};
    const double t = radians(tiltDegrees) / 2;
    const double a = radians(tiltAxisDegrees);
    const Quaternion lean{std::cos(a) * std::sin(t), 0, std::sin(a) * std::sin(t), std::cos(t)};
    // The heading turns the object about its own up axis; the lean then tips that axis.
    Quaternion q = lean * heading;
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {static_cast<float>(q.x / length), static_cast<float>(q.y / length),
            static_cast<float>(q.z / length), static_cast<float>(q.w / length)};
}

Orientation orientationOf(const OrientationDraws& d, const PlacementOptions& o) {
    const double heading = o.rotation > 0 ? (static_cast<double>(d.heading) - 0.5) * o.rotation : 0;
    const double axis = static_cast<double>(d.axis) * 360.0;
    // nextRandom never gives 1; the scale by the largest draw lets a lean reach the limit.
    const double tilt = o.tilt > 0 ? static_cast<double>(d.lean) / (1.0 - 0x1p-24) * o.tilt : 0;
    return orientationFor(heading, tilt, axis);
}

std::vector<Orientation> orientationsOf(std::span<const OrientationDraws> draws,
                                        const PlacementOptions& options, unsigned threads) {
    std::vector<Orientation> out(draws.size());
    const auto turn = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) out[k] = orientationOf(draws[k], options);
    };
    threads =
        std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(draws.size() / 4096 + 1)));
    runParts(threads, threads, [&](std::size_t i) {
        turn(draws.size() * i / threads, draws.size() * (i + 1) / threads);
    });
    return out;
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

RunRandom::RunRandom(const PlacementOptions& options, RandomSource& program) : mProgram(program) {
    if (options.seed) mSeeded.emplace(RandomSource::fromSeed(*options.seed));
}

}  // namespace quillow
