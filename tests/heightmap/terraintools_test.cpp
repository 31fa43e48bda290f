// SPDX-License-Identifier: MIT
// The noise generator and the two erosions.
#include "core/failure.h"
#include "heightmap/erosion.h"
#include "heightmap/noise.h"
#include "tests/support/expectfailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>

namespace quillow {
namespace {

// Generates noise maps and erodes a set of hard maps, then checks the resulting levels. A level is
// a 16-bit value with 257 levels to one unit of height, so 255 becomes 65535; the byte height is
// kept beside it. Results are compared in two ways: with another run of the same options through
// sameLevels, and with pinned hashes or numbers that catch a change which alters every run alike.
// Erosion changes a map in place, so those tests work on copies and keep the source for
// comparison. Refused options must leave the map without fine levels.
HeightMap noiseMap(std::int32_t maxX, std::int32_t maxY, const NoiseOptions& options,
                   unsigned threads) {
    HeightMap map;
    map.recreate(maxX, maxY);
    generateNoise(map, options, threads);
    return map;
}

// Walks the columns and rows of `a` only, so `b` must be the same size. Levels and byte heights
// are both compared, since a map holds the two side by side.
bool sameLevels(const HeightMap& a, const HeightMap& b) {
    for (const std::int32_t x : a.columns())
        for (const std::int32_t y : a.rows())
            if (a.levelAt(x, y) != b.levelAt(x, y) || a.heightAt(x, y) != b.heightAt(x, y))
                return false;
    return true;
}

TEST(Noise, TheSameSeedGivesTheSameLevelsOnAnyNumberOfThreads) {
    for (const NoiseKind kind : {NoiseKind::Fbm, NoiseKind::Ridged, NoiseKind::Billow}) {
        SCOPED_TRACE(std::string(noiseKindName(kind)));
        NoiseOptions options;
        options.kind = kind;
        options.seed = 7;
        options.featureSize = 20;
        const HeightMap one = noiseMap(130, 77, options, 1);
        EXPECT_TRUE(one.isFine());
        for (const unsigned threads : {2u, 5u, 15u})
            EXPECT_TRUE(sameLevels(one, noiseMap(130, 77, options, threads)));
        // Another seed must give other levels. Without this check, a generator that ignored its
        // options would pass the comparisons above.
        options.seed = 8;
        EXPECT_FALSE(sameLevels(one, noiseMap(130, 77, options, 3)));
    }
}

// A map's levels and bytes, as a 64-bit FNV-1a hash (each level twice: whole, then its high
// byte), column by column.
std::uint64_t levelsHash(const HeightMap& map) {
    // The sums wrap at 64 bits, as unsigned arithmetic does. `add` takes a level whole: 0x1234
    // goes in as 0x1234 and then as 0x12. The pinned hashes below depend on this and on the order
    // of the loops, so any change here means new pins.
    std::uint64_t h = 1469598103934665603ull;
    const auto add = [&h](std::uint64_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    for (const std::int32_t x : map.columns())
        for (const std::uint16_t level : map.levels(x)) {
            add(level);
            add(level >> 8);
        }
    // The byte heights follow in a pass of their own, so a change in how levels round to bytes
    // shows even when the levels stay the same.
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows()) add(map.heightAt(x, y));
    return h;
}

// A map much taller than the rows worked out at a time, whole: its levels and bytes are
// pinned, the same on one thread and on many.
TEST(Noise, AWholeMapsLevelsArePinned) {
    struct Row {
        NoiseKind kind;
        std::uint64_t hash;
    };
    for (const Row row :
         {Row{NoiseKind::Fbm, 0xdd9d93f66a1fce99ull}, Row{NoiseKind::Ridged, 0x54f507129e11995dull},
          Row{NoiseKind::Billow, 0x0b9cda72b06120d3ull}}) {
        SCOPED_TRACE(std::string(noiseKindName(row.kind)));
        NoiseOptions options;
        options.kind = row.kind;
        options.seed = 7;
        options.featureSize = 20;
        // Ends inside the full range: the levels run from 3 * 257 = 771 to 250 * 257 = 64250, so
        // the pins cover the scaling too.
        options.low = 3;
        options.high = 250;
        for (const unsigned threads : {1u, 15u})
            EXPECT_EQ(levelsHash(noiseMap(40, 600, options, threads)), row.hash) << threads;
    }
}

// Integers from end to end: these values hold on every machine, and a change to the noise
// shows here.
TEST(Noise, RawValuesArePinned) {
    NoiseOptions options;
    options.seed = 7;
    options.octaves = 4;
    options.featureSize = 16;
    // noiseAt takes no map, so a position may lie far beyond the size of one, as the last does.
    const std::int32_t fbm[] = {noiseAt(options, 0, 0), noiseAt(options, 5, 9),
                                noiseAt(options, 1000, 3), noiseAt(options, 123456, 654321)};
    // Only the kind changes; seed, octaves and feature size stay, so this value can be set against
    // the second one above.
    options.kind = NoiseKind::Ridged;
    const std::int32_t ridged = noiseAt(options, 5, 9);
    // Joined into one string so that a failure shows all five values at once.
    const std::string pinned = std::to_string(fbm[0]) + " " + std::to_string(fbm[1]) + " " +
                               std::to_string(fbm[2]) + " " + std::to_string(fbm[3]) + " " +
                               std::to_string(ridged);
    EXPECT_EQ(pinned, "10902 -2067 10559 19090 52716");
}

TEST(Noise, FillsTheRangeFromItsLowToItsHigh) {
    struct Row {
        double low;
        double high;
    };
    // The full range, one with a fractional end, and one with no width, where every cell must hold
    // the same level.
    for (const Row row : {Row{0, 255}, Row{10, 20.5}, Row{100, 100}}) {
        SCOPED_TRACE(row.low);
        NoiseOptions options;
        options.low = row.low;
        options.high = row.high;
        options.featureSize = 8;
        const HeightMap map = noiseMap(60, 60, options, 4);
        // Each starts at the far end, so the first cell replaces both.
        std::uint16_t low = kTopLevel;
        std::uint16_t high = 0;
        std::set<std::uint16_t> levels;
        for (const std::int32_t x : map.columns())
            for (const std::int32_t y : map.rows()) {
                low = std::min(low, map.levelAt(x, y));
                high = std::max(high, map.levelAt(x, y));
                levels.insert(map.levelAt(x, y));
            }
        // The lowest and highest cells must hit the ends exactly: 10 gives 2570 and 255 gives
        // 65535. 20.5 * 257 is 5268.5, a tie that nearbyint rounds to the even 5268 in the default
        // rounding mode.
        EXPECT_EQ(low, std::nearbyint(row.low * 257));
        EXPECT_EQ(high, std::nearbyint(row.high * 257));
        // Finer than a byte: far more levels than the range has whole heights.
        if (row.high - row.low > 100) {
            // 61 * 61 = 3721 cells could show at most 256 values if the heights were whole.
            EXPECT_GT(levels.size(), 1500u);
        }
    }
}

TEST(Noise, RefusesOptionsOutsideTheirRanges) {
    struct Row {
        const char* name;
        NoiseOptions options;
        const char* message;
    };
    // Starts from the default options and lets `change` alter some, so every row is wrong only in
    // what it names.
    const auto with = [](auto change) {
        NoiseOptions o;
        change(o);
        return o;
    };
    const Row rows[] = {
        {"feature size 0.5", with([](NoiseOptions& o) { o.featureSize = 0.5; }),
         "\"--feature-size\": 0.5 is outside 1 to 1073741824 cells."},
        {"no octave", with([](NoiseOptions& o) { o.octaves = 0; }),
         "\"--octaves\": 0 is outside 1 to 16."},
        {"persistence 0", with([](NoiseOptions& o) { o.persistence = 0; }),
         "\"--persistence\": 0 is outside 0 (not included) to 1."},
        {"lacunarity nan", with([](NoiseOptions& o) { o.lacunarity = std::nan(""); }),
         "\"--lacunarity\": NaN is outside 1 to 16."},
        {"finest octave", with([](NoiseOptions& o) {
             // Each value is within its own range; only together do they fail. The frequency grows
             // sixteenfold with each octave, so after 15 steps from one cycle a cell it is 16^15 =
             // 2^60.
             o.featureSize = 1;
             o.octaves = 16;
             o.lacunarity = 16;
         }),
         "\"--octaves\": 16 octaves with the lacunarity 16 and the feature size 1 make the "
         "finest octave more than 65536 cycles a cell."},
        {"range above 255", with([](NoiseOptions& o) { o.high = 256; }),
         "\"--range\": 256 is outside 0 to 255."},
        {"range turned round", with([](NoiseOptions& o) {
             o.low = 30;
             o.high = 20;
         }),
         "\"--range\": the low end 30 lies above the high end 20."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HeightMap map;
        map.recreate(3, 3);
        EXPECT_THROW_MSG(generateNoise(map, row.options), ConversionError, row.message);
        // A recreated map has no fine levels until something writes them, so this shows that the
        // options were refused before the first write.
        EXPECT_FALSE(map.isFine());
    }
    EXPECT_THROW_MSG(noiseKindNamed("perlin"), ConversionError,
                     "\"--noise\": \"perlin\" is none of fbm, ridged and billow.");
}

// Maps to erode, each named by what makes it hard.
struct ErosionMap {
    const char* name;
    HeightMap map;
};

std::vector<ErosionMap> erosionMaps() {
    std::vector<ErosionMap> maps;
    // Calls `level` for every cell while the map is built, so a lambda that captures locals by
    // reference is not used after `add` returns.
    const auto add = [&](const char* name, std::int32_t maxX, std::int32_t maxY,
                         const std::function<std::uint16_t(std::int32_t, std::int32_t)>& level) {
        HeightMap map;
        map.recreate(maxX, maxY);
        for (const std::int32_t x : map.columns())
            for (const std::int32_t y : map.rows()) map.setLevel(x, y, level(x, y));
        maps.push_back({name, std::move(map)});
    };
    add("a single spike", 40, 40, [](std::int32_t x, std::int32_t y) {
        return static_cast<std::uint16_t>(x == 20 && y == 20 ? 65535 : 0);
    });
    add("a cliff", 50, 20, [](std::int32_t x, std::int32_t) {
        // The drop lies between columns 24 and 25: 59000 levels, about 230 units of height over
        // one cell.
        return static_cast<std::uint16_t>(x < 25 ? 60000 : 1000);
    });
    std::mt19937 random(11);
    // 61 columns of 31 rows, indexed column by column: the last cell is 60 * 31 + 30 = 1890, the
    // last of 1891 values. The sequence of mt19937 is fixed by the standard, so the map is the
    // same everywhere.
    std::vector<std::uint16_t> white(61 * 31);
    for (auto& v : white) v = static_cast<std::uint16_t>(random());
    add("white noise", 60, 30, [&](std::int32_t x, std::int32_t y) {
        return white[static_cast<std::size_t>(x * 31 + y)];
    });
    NoiseOptions options;
    options.kind = NoiseKind::Ridged;
    options.featureSize = 24;
    options.seed = 3;
    HeightMap ridged;
    ridged.recreate(90, 70);
    generateNoise(ridged, options, 2);
    maps.push_back({"ridged noise", std::move(ridged)});
    add("a gentle slope", 40, 40, [](std::int32_t x, std::int32_t y) {
        // At most 40 * 137 = 5480, well within 16 bits. The slope is about 22.5 degrees, already
        // below the talus of 35 used in the thermal test.
        return static_cast<std::uint16_t>(x * 100 + y * 37);
    });
    return maps;
}

TEST(ThermalErosion, LeavesNoSlopeSteeperThanADegreeAboveTheTalus) {
    for (ErosionMap& row : erosionMaps())
        for (const std::int32_t iterations : {0, 3, 40}) {
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(iterations));
            // Erosion works in place; a copy lets each iteration count start from the same
            // uneroded map.
            HeightMap map = row.map.copied();
            erodeThermal(map, {35, iterations}, 3);
            EXPECT_LE(steepestSlope(map), 36.0);
            HeightMap one = row.map.copied();
            erodeThermal(one, {35, iterations}, 1);
            EXPECT_TRUE(sameLevels(map, one));
        }
}

TEST(ThermalErosion, MovesSoilDownhillAndKeepsItWhileNothingIsCut) {
    // Slopes of 45 degrees ease to the talus within the iterations, so nothing is cut at the
    // end and the soil only moves.
    HeightMap map;
    map.recreate(30, 4);
    // A ridge along y: height 20 at x = 0, 35 at x = 15 and 20 again at x = 30. One unit of height
    // per cell is 45 degrees.
    for (const std::int32_t x : map.columns())
        for (const std::int32_t y : map.rows())
            map.setLevel(x, y, static_cast<std::uint16_t>(257 * (x < 15 ? x : 30 - x) + 20 * 257));
    const double before = totalHeight(map);
    erodeThermal(map, {30, 400}, 2);
    EXPECT_NEAR(totalHeight(map), before, before * 1e-3);
    // The crest began at exactly 35, so this proves that soil left it. An erosion that did nothing
    // would still pass the check of the total.
    EXPECT_LT(map.preciseHeightAt(15, 2), 35.0);
    EXPECT_LE(steepestSlope(map), 31.0);
}

TEST(HydraulicErosion, KeepsTheMassAndCarves) {
    for (ErosionMap& row : erosionMaps()) {
        SCOPED_TRACE(row.name);
        const double before = totalHeight(row.map);
        HeightMap map = row.map.copied();
        erodeHydraulic(map, {3000, 5});
        EXPECT_NEAR(totalHeight(map), before, before * 1e-3);
        // Somewhere soil was taken away by more than a level's rounding.
        double deepest = 0;
        for (const std::int32_t x : map.columns())
            for (const std::int32_t y : map.rows())
                deepest =
                    std::max(deepest, row.map.preciseHeightAt(x, y) - map.preciseHeightAt(x, y));
        // The spike is excused from the carving check only; its mass and its repeatability are
        // still tested. The name is made a std::string because == on two char pointers would
        // compare addresses.
        if (std::string(row.name) != "a single spike") {
            EXPECT_GT(deepest, 0.05);
        }
        // Same source, same options, so the droplets must take the same paths and leave the same
        // levels.
        HeightMap again = row.map.copied();
        erodeHydraulic(again, {3000, 5});
        EXPECT_TRUE(sameLevels(map, again));
    }
}

TEST(Erosion, RefusesOptionsOutsideTheirRanges) {
    HeightMap map;
    map.recreate(2, 2);
    EXPECT_THROW_MSG(erodeThermal(map, {90, 5}), ConversionError,
                     "\"--talus\": 90 is outside 0 to 89 degrees.");
    EXPECT_THROW_MSG(erodeThermal(map, {30, -1}), ConversionError,
                     "\"--iterations\": -1 is outside 0 to 100000.");
    EXPECT_THROW_MSG(erodeHydraulic(map, {-5, 0}), ConversionError,
                     "\"--droplets\": -5 is outside 0 to 1000000000.");
    // The three refused calls share one map, so this one check covers them all.
    EXPECT_FALSE(map.isFine());
}

}  // namespace
}  // namespace quillow
