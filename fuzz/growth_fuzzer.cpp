// SPDX-License-Identifier: MIT
// Arbitrary slope ranges, alignment, density masks, groves, clearings and paths over small
// painted maps: a run ends in text or a Failure, never anything else; every object it writes
// stands clear of the clearings and paths, in a cell its mask lets grow, with a unit
// orientation that leans no more than the limit; and a seeded run repeats itself.
#include "heightmap/mapgenerator.h"

#include "core/densitymask.h"
#include "core/failure.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/fuzzdialogs.h"
#include "heightmap/picture.h"
#include "scene/records.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace quillow {
namespace {

using fuzz::check;

// Projects the point onto the line through `a` and `b`, holds the projection between the two ends,
// and measures to the place it gets. With a = (0, 0), b = (4, 0) and the point (6, 3), t is 24 /
// 16 = 1.5, held to 1, so the distance is hypot(2, 3), about 3.61.
double distanceToSegment(double x, double y, GroundPoint a, GroundPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Two equal ends would divide by zero; t = 0 then gives the plain distance to `a`.
    double t = length2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length2 : 0;
    t = t > 1 ? 1 : t > 0 ? t : 0;
    return std::hypot(x - a.x - t * dx, y - a.y - t * dy);
}

// Dialogs, names and random source are built afresh here, so a second call inherits nothing from
// the first and must repeat it from the arguments alone.
SceneText runOnce(const MapInputs& inputs, const HeightMap& map, const PlacementOptions& options,
                  const std::string& multiplier) {
    fuzz::FuzzDialogs dialogs;
    dialogs.answers.push_back(multiplier);
    dialogs.yesNo.push_back(true);  // keep what fits
    const ObjectNameList names;
    RandomSource random;
    MapGenerator generator(inputs, dialogs, map, names, random);
    generator.setPlacement(options);
    return generator.run();
}

}  // namespace
}  // namespace quillow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    // Settings are decoded in call order, so moving or adding a Consume call changes what a saved
    // input means. Once the bytes run out, integers fall to the low end of their range and bools
    // to false.
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegralInRange(1, 24);
    const int height = input.ConsumeIntegralInRange(1, 24);
    HeightMap map;
    // The texts hold the highest index, not the size: a width of 1 is written "0" and gives one
    // column.
    updateMap({std::to_string(width - 1), std::to_string(height - 1)}, map);
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows())
            map.setHeight(x, y, input.ConsumeIntegral<std::uint8_t>());
    MapInputs inputs;
    inputs.fieldX = std::to_string(width - 1);
    inputs.fieldY = std::to_string(height - 1);
    inputs.objectCount = std::to_string(input.ConsumeIntegralInRange(0, 300));
    const std::string multiplier = std::to_string(input.ConsumeIntegralInRange(0, 20));

    PlacementOptions o;
    o.seed = input.ConsumeIntegral<std::uint32_t>();
    // The two ends are drawn apart, so they may come in the wrong order or lie outside 0 to 90
    // degrees.
    if (input.ConsumeBool())
        o.slope = SlopeRange{input.ConsumeFloatingPointInRange(-5.0, 95.0),
                             input.ConsumeFloatingPointInRange(-5.0, 95.0)};
    if (input.ConsumeBool()) o.align = input.ConsumeFloatingPointInRange(-0.5, 1.5);
    if (input.ConsumeBool()) o.alignMax = input.ConsumeFloatingPointInRange(-5.0, 95.0);
    if (input.ConsumeBool()) {
        o.clumpSize = input.ConsumeFloatingPointInRange(0.0, 50.0);
        o.clumpContrast = input.ConsumeProbability<double>();
    }
    // Centres range past the map, which ends at 24 at most, so a clearing may overlap an edge or
    // miss the map; the radius may be negative.
    for (int n = input.ConsumeIntegralInRange(0, 4); n > 0; --n)
        o.clearings.push_back({input.ConsumeFloatingPointInRange(-10.0, 40.0),
                               input.ConsumeFloatingPointInRange(-10.0, 40.0),
                               input.ConsumeFloatingPointInRange(-1.0, 10.0)});
    for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n) {
        GroundPath path;
        for (int k = input.ConsumeIntegralInRange(1, 5); k > 0; --k)
            path.points.push_back({input.ConsumeFloatingPointInRange(-10.0, 40.0),
                                   input.ConsumeFloatingPointInRange(-10.0, 40.0)});
        o.paths.push_back(std::move(path));
    }
    if (!o.paths.empty()) o.pathWidth = input.ConsumeFloatingPointInRange(0.0, 8.0);
    if (input.ConsumeBool()) {
        // Of the map's size, or of another to be refused.
        const int w = input.ConsumeBool() ? width : input.ConsumeIntegralInRange(1, 24);
        const int h = input.ConsumeBool() ? height : input.ConsumeIntegralInRange(1, 24);
        // The product is at most 24 * 24 = 576, well within an int.
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(w * h));
        for (std::uint8_t& g : grey) g = input.ConsumeIntegral<std::uint8_t>();
        o.density = std::make_shared<DensityMask>(w, h, std::move(grey));
    }

    SceneText text;
    try {
        text = runOnce(inputs, map, o, multiplier);
    } catch (const Failure&) {
        // A refusal is a valid end, with no text to check.
        return 0;
    } catch (const fuzz::ScriptEnded&) {
        fuzz::fail("a run asks only the multiplier and whether to keep what fits", "");
    }
    const scene::SceneRecords records = scene::readSceneRecords(text.text);
    for (const scene::SceneObject& r : records.objects) {
        // A radius of 0 or less clears nothing, so the distance is not tested. The 1e-4 leaves
        // room for rounding in positions read back from text.
        for (const Clearing& c : o.clearings)
            check(!(c.radius > 0) || std::hypot(r.x - c.x, r.y - c.y) >= c.radius - 1e-4,
                  "no object in a clearing", text.text);
        for (const GroundPath& p : o.paths)
            for (std::size_t k = 0; k < p.points.size(); ++k)
                check(distanceToSegment(r.x, r.y, p.points[k == 0 ? 0 : k - 1], p.points[k]) >=
                          o.pathWidth / 2 - 1e-4,
                      "no object on a path", text.text);
        if (o.density) {
            const auto X = static_cast<std::int32_t>(std::floor(r.x));
            const auto Y = static_cast<std::int32_t>(std::floor(r.y));
            // Positions off the mask or within 1e-4 of a cell's edge are skipped, since rounding
            // may have moved them into the neighbouring cell: 6.99995 floors to 6 but may have
            // been placed in 7.
            if (X >= 0 && Y >= 0 && X < o.density->width() && Y < o.density->height() &&
                r.x - X > 1e-4 && r.y - Y > 1e-4 && X + 1 - r.x > 1e-4 && Y + 1 - r.y > 1e-4)
                check(o.density->at(X, Y) > 0, "no object where the mask is black", text.text);
        }
        if (r.orientation) {
            const auto& q = *r.orientation;
            check(std::fabs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1) < 1e-4,
                  "a unit orientation", text.text);
            // The y part of the up axis (0, 1, 0) after the rotation, which is the cosine of the
            // lean. A turn of 30 degrees about x has q.x = 0.2588, so `up` is 0.866 and the lean
            // 30.
            const double up = 1 - 2 * (q.x * q.x + q.z * q.z);
            // The unit check lets x² + z² slightly exceed 1, which puts `up` just below -1;
            // without the clamp acos would give NaN and the check below would fail.
            const double lean = std::acos(std::fmax(-1.0, std::fmin(1.0, up))) * 180 / M_PI;
            check(lean <= o.alignMax + 1e-2, "no lean past the limit", text.text);
        }
    }
    // The seed is set on all inputs, so this comparison holds whichever options were drawn.
    check(runOnce(inputs, map, o, multiplier).text == text.text, "a seeded run repeats", text.text);
    return 0;
}
