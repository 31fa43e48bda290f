// SPDX-License-Identifier: MIT
// Where a field run's objects grow: slope range and standing on the surfaces, density masks
// stretched over the field, groves and clearings, each checked on the records read back.
#include "field/fieldgenerator.h"

#include "core/densitymask.h"
#include "core/failure.h"
#include "scene/records.h"
#include "scene/terrain.h"
#include "support/expectfailure.h"
#include "support/fakes.h"
#include "support/terrainreadback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quillow {
namespace {

using testing::TerrainReadBack;
using testing::Vector3;

// Draws fields whose objects may grow only in certain places, reads the written text back and
// measures each object against the rule. GrowthRun holds the inputs, options and scripted dialogs:
// a test fills these in, calling surface() for ground that is not flat, and then asks for text()
// or records(), which run the generator. Its random source lives on between calls, so tests that
// compare runs set a seed. Slopes are measured against normals worked out here from the altitudes,
// and the mask test against an expected distribution summed up separately.
struct GrowthRun {
    FieldInputs inputs;  // the window's start
    testing::ScriptedDialogs dialogs;
    testing::MemoryFileWriter files;
    ObjectNameList names;
    RandomSource random{[] { return std::uint64_t{7654321}; }};
    PlacementOptions options;

    scene::SceneRecords records(const std::string& divisor = "") {
        return scene::readSceneRecords(text(divisor));
    }
    std::string text(const std::string& divisor = "") {
        // Surface runs ask for the divisor and flat ones do not, so an answer is queued only when
        // one is given. The text box question gets a fresh answer on each call, which lets one
        // GrowthRun be run repeatedly.
        if (!divisor.empty()) dialogs.answers.push_back(divisor);
        dialogs.yesNo.push_back(false);
        FieldGenerator generator(inputs, dialogs, names, random, files);
        generator.setPlacement(options);
        return generator.run().scene.text;
    }
    void surface(AltitudeSurface s) {
        inputs.useZPlane = inputs.altitudeCreation = true;
        inputs.surface = s;
        // Height 1 has to agree with the 1 passed to surfaceAltitude and surfaceTerrain in the
        // checks; otherwise they would measure a different ground.
        inputs.zSize = "1";
    }
};

// The surface's normal by central differences of its altitudes: (-dh/dx, 1, -dh/dy).
Vector3 normalOf(AltitudeSurface s, double x, double y, double divisor) {
    // The step grows with the distance from the origin, where the coordinates have fewer digits to
    // spare, and never falls below 1e-5, so the division by 2e stays defined at the centre. At
    // distance 300 it is 0.003.
    const double e = 1e-5 * std::max(1.0, std::hypot(x, y));
    const double dx =
        (surfaceAltitude(s, x + e, y, divisor, 1) - surfaceAltitude(s, x - e, y, divisor, 1)) /
        (2 * e);
    const double dy =
        (surfaceAltitude(s, x, y + e, divisor, 1) - surfaceAltitude(s, x, y - e, divisor, 1)) /
        (2 * e);
    // The altitude is the middle component, so the field's y goes into the third.
    return {-dx, 1, -dy};
}

const struct SurfaceRow {
    const char* name;
    AltitudeSurface surface;
    const char* divisor;
    // Bounds of the slope in degrees from level ground, both included.
    double low, high;
} kSurfaces[] = {
    {"sine, gentle", AltitudeSurface::Sine, "20", 0, 1.5},
    {"pit, middle", AltitudeSurface::ParabolicPit, "200", 30, 60},
    {"cubic, steep", AltitudeSurface::Cubic, "20", 70, 90},
    {"hill, gentle", AltitudeSurface::ParabolicHill, "300", 0, 45},
};

TEST(GrowthField, OnEverySurfaceNoObjectStandsOnASlopeOutsideItsRange) {
    for (const SurfaceRow& row : kSurfaces) {
        SCOPED_TRACE(row.name);
        GrowthRun run;
        run.surface(row.surface);
        run.inputs.count = "1999";
        run.options.seed = 4;
        run.options.slope = SlopeRange{row.low, row.high};
        const scene::SceneRecords records = run.records(row.divisor);
        ASSERT_EQ(records.objects.size(), 2000u);
        const double divisor = std::stod(row.divisor);
        // The exported ground, fine enough that its triangles lean as the surface does.
        const TerrainReadBack ground(scene::objText(
            scene::surfaceTerrain(row.surface, divisor, 1, 500, 500, 500), "terrain"));
        for (const scene::SceneObject& o : records.objects) {
            // The slope is the angle between the normal and straight up. The 1e-4 degrees allowed
            // below cover the error of the difference quotient.
            const double exact =
                testing::degreesBetween(normalOf(row.surface, o.x, o.y, divisor), {0, 1, 0});
            ASSERT_GE(exact, row.low - 1e-4) << o.x << " " << o.y;
            ASSERT_LE(exact, row.high + 1e-4) << o.x << " " << o.y;
            // The exported ground is made of flat triangles, so its slope only comes near the
            // exact one and gets 2 degrees of room. at(0) takes the first normal found at the
            // point and throws if there is none.
            const double exported = TerrainReadBack::slopeOf(ground.normalsAt(o.x, o.y).at(0));
            ASSERT_GE(exported, row.low - 2);
            ASSERT_LE(exported, row.high + 2);
        }
    }
}

TEST(GrowthField, AlignedObjectsStandAlongTheSurfacesNormal) {
    for (const SurfaceRow& row : kSurfaces) {
        SCOPED_TRACE(row.name);
        GrowthRun run;
        run.surface(row.surface);
        run.inputs.count = "499";
        run.options.seed = 8;
        // A free turn around the object's own up axis must not tip that axis away from the normal,
        // so full rotation is combined with full alignment.
        run.options.rotation = 360;
        run.options.align = 1;
        const double divisor = std::stod(row.divisor);
        // Binding the loop to the member keeps the whole temporary result alive until the loop
        // ends.
        for (const scene::SceneObject& o : run.records(row.divisor).objects) {
            ASSERT_TRUE(o.orientation);
            const auto& q = *o.orientation;
            ASSERT_LE(testing::degreesBetween(testing::upAxisOf(q.x, q.y, q.z, q.w),
                                              normalOf(row.surface, o.x, o.y, divisor)),
                      0.5);
        }
    }
}

TEST(GrowthField, FlatGroundHasSlope0) {
    GrowthRun plain;
    plain.inputs.count = "300";
    plain.options.seed = 2;
    const std::string today = plain.text();
    GrowthRun ranged = GrowthRun{};
    ranged.inputs.count = "300";
    ranged.options.seed = 2;
    ranged.options.slope = SlopeRange{0, 10};
    EXPECT_EQ(ranged.text(), today);  // every candidate kept: the same draws, the same text
    // Flat ground has slope 0, so this range can never be met; the run has to say so instead of
    // searching for places.
    ranged.options.slope = SlopeRange{10, 30};
    EXPECT_THROW_MSG(ranged.text(), ConversionError,
                     "\"Slope range\": 10° to 30° leaves out the flat ground here (slope 0), so "
                     "no object could stand on it.");
}

TEST(GrowthField, AMaskIsStretchedOverTheField) {
    GrowthRun run;
    run.inputs.count = "99999";
    run.inputs.fieldX = "1000";
    run.inputs.fieldY = "300";
    run.options.seed = 31;
    std::vector<std::uint8_t> half(100);
    // Each of the 100 pixels covers 10 units of the 1000 wide field. The last black centre is at
    // -500 + 495 = -5 and the first white one at 5, so nothing may stand left of -5.
    for (std::size_t i = 50; i < 100; ++i) half[i] = 255;
    run.options.density = std::make_shared<DensityMask>(100, 1, half);
    // Between the last black and the first white centre the chance rises; before, none.
    for (const scene::SceneObject& o : run.records().objects) ASSERT_GE(o.x, -500 + 495) << o.x;

    std::vector<std::uint8_t> ramp(256);
    for (std::size_t i = 0; i < 256; ++i) ramp[i] = static_cast<std::uint8_t>(i);
    run.options.density = std::make_shared<DensityMask>(256, 1, ramp);
    const scene::SceneRecords records = run.records();
    ASSERT_EQ(records.objects.size(), 100000u);
    // Ten strips of 100 units each. An object exactly on the right edge, x = 500, would fall into
    // strip 10 and is counted in strip 9.
    std::array<double, 10> counts{};
    for (const scene::SceneObject& o : records.objects)
        counts[std::min<std::size_t>(static_cast<std::size_t>((o.x + 500) / 100), 9)] += 1;
    // Pixel i's centre at u = (i + 0.5) / 256 holds i / 255, linear between the centres.
    std::array<double, 10> expected{};
    double total = 0;
    // Sums the chance at 100,000 midpoints. The largest u is 0.999995, so u * 10 stays below 10
    // and needs no cap.
    for (int step = 0; step < 100000; ++step) {
        const double u = (step + 0.5) / 100000;
        // 256 * u - 0.5 is the position counted in pixel centres: u = 0.5 gives 127.5, a chance of
        // one half. Beyond the first and last centre the clamp holds the end value.
        const double chance = std::clamp(256 * u - 0.5, 0.0, 255.0) / 255;
        expected[static_cast<std::size_t>(u * 10)] += chance;
        total += chance;
    }
    for (std::size_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const double share = counts[k] / 100000;
        const double want = expected[k] / total;
        // Standard deviation of a share among 100,000 independent objects. Three of these are the
        // wider tolerance in the sparse first strip, where about 1% is expected; 3% of the share
        // is wider in the last, at about 19%.
        const double deviation = std::sqrt(want * (1 - want) / 100000);
        EXPECT_NEAR(share, want, std::max(0.03 * want, 3 * deviation));
    }
}

TEST(GrowthField, GrovesAndClearings) {
    GrowthRun run;
    run.inputs.count = "3999";
    run.inputs.fieldX = run.inputs.fieldY = "400";
    run.options.seed = 12;
    run.options.clumpSize = 40;
    std::vector<std::pair<double, double>> points;
    for (const scene::SceneObject& o : run.records().objects) points.emplace_back(o.x, o.y);
    // The Clark-Evans ratio compares the mean distance to the nearest neighbour with that of
    // random points: about 1 when scattered, lower in clumps. The area must match the field set
    // above.
    EXPECT_LE(testing::clarkEvans(points, 400.0 * 400), 0.7);

    // Drops the groves and the seed too, so the seed is set again.
    run.options = {};
    run.options.seed = 12;
    run.options.clearings = {{0, 0, 50}, {-150, 150, 30}};
    run.options.paths = {GroundPath{{{-200, -100}, {200, -90}}}};
    run.options.pathWidth = 10;
    for (const scene::SceneObject& o : run.records().objects) {
        ASSERT_GE(std::hypot(o.x, o.y), 50);
        ASSERT_GE(std::hypot(o.x + 150, o.y - 150), 30);
        // The path's line: y = -100 + (x + 200) / 40, cut off at its ends.
        const double dx = 400, dy = 10;
        // Projects the object onto the path, with t = 0 and 1 at its ends. For (0, -85), t = 80150
        // / 160100, about 0.5, and the distance is about 10.
        const double t =
            std::clamp(((o.x + 200) * dx + (o.y + 100) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        // The width is 10 across the whole path, so the distance from its middle line is at least
        // 5.
        ASSERT_GE(std::hypot(o.x + 200 - t * dx, o.y + 100 - t * dy), 5);
    }
}

}  // namespace
}  // namespace quillow
