// SPDX-License-Identifier: MIT
// Each option of where objects grow beside the same map run without it, a million objects in
// one benchmark run: the slope range, a density mask, clumps, and 100 clearings with 20 paths
// of 100 points. The counters give both times (the best of the runs), their ratio and the
// candidates drawn per object kept (the redraws).
#include "core/densitymask.h"
#include "core/placement.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace quillow {
namespace {

using Clock = std::chrono::steady_clock;

// Answers for the user so that a run never waits: every prompt gets "1" and every question yes. A
// failure message becomes an exception, so a run that reports one cannot pass for a fast result.
class OneAnswer : public Dialogs {
  public:
    std::string promptText(std::string_view, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        return "1";
    }
    bool askYesNo(std::string_view) override { return true; }
    void showFailure(std::string_view message) override {
        throw std::runtime_error(std::string(message));
    }
};

// 2001 x 2001 cells of rolling hills, smooth enough that a slope range keeps about half.
const HeightMap& hills() {
    // Built once, on the first call, and then shared by reference. Both timed lambdas call hills()
    // while constructing the generator, before they read the clock, so building the map is not
    // part of a measured run.
    static const HeightMap map = [] {
        HeightMap m;
        updateMap({"2000", "2000"}, m);
        // Sine times cosine stays within -1 to 1, so the heights run from 0.5 to 254.5 before the
        // cast drops the fraction, and fit a byte. At x = 0 the sine is 0 and the whole column is
        // 127.
        for (const std::int32_t x : m.columns())
            for (const std::int32_t y : m.rows())
                m.setHeight(x, y,
                            static_cast<std::uint8_t>(127.5 + 127 * std::sin(x / 90.0) *
                                                                  std::cos(y / 70.0)));
        return m;
    }();
    return map;
}

// The values travel as benchmark arguments and are cast back from state.range(0).
enum Option { kSlope, kDensity, kClumps, kClearings };

// Sets only the fields of the one option, on top of the defaults and seed 1. The baseline uses the
// same seed, so the option itself is what differs.
PlacementOptions withOption(Option option) {
    PlacementOptions o;
    o.seed = 1;
    switch (option) {
        case kSlope:
            o.slope = SlopeRange{0, 60};
            break;
        case kDensity: {
            std::vector<std::uint8_t> grey(2001 * 2001);
            // A ramp repeated every 2001 cells: 128 at remainder 0, 128 + 1000 * 127 / 2000 = 191
            // at 1000, and 255 at 2000. The product is taken before the division, as 127 / 2000
            // alone would be 0 in integers.
            for (std::size_t k = 0; k < grey.size(); ++k)
                grey[k] = static_cast<std::uint8_t>(128 + (k % 2001) * 127 / 2000);
            o.density = std::make_shared<DensityMask>(2001, 2001, std::move(grey));
            break;
        }
        case kClumps:
            o.clumpSize = 200;
            o.clumpContrast = 0.5;
            break;
        case kClearings: {
            // A fixed seed, so repeated runs of the same build get the same clearings and paths.
            std::mt19937 random(3);
            std::uniform_real_distribution<double> place(0, 2001);
            for (int i = 0; i < 100; ++i) o.clearings.push_back({place(random), place(random), 15});
            for (int p = 0; p < 20; ++p) {
                GroundPath path;
                double x = place(random), y = place(random);
                for (int i = 0; i < 100; ++i) {
                    path.points.push_back({x, y});
                    // A draw from 0 to 2001 divided by 40, less 25, is a step between -25 and
                    // about 25. A draw of 400 gives 10 - 25 = -15. The clamp keeps a path that
                    // reaches the edge on the map. The point is stored before the step, so the
                    // first one is the random start.
                    x = std::clamp(x + place(random) / 40 - 25, 0.0, 2001.0);
                    y = std::clamp(y + place(random) / 40 - 25, 0.0, 2001.0);
                }
                o.paths.push_back(std::move(path));
            }
            o.pathWidth = 4;
            break;
        }
    }
    return o;
}

void BM_MapGrowth1M(benchmark::State& state) {
    const auto option = static_cast<Option>(state.range(0));
    // With the second argument at 1, both sides also get rotation 360, so the ratio still shows
    // the cost of the option alone. At 0 the baseline has nothing set but its seed.
    const bool placedBaseline = state.range(1) != 0;
    MapInputs inputs;
    inputs.objectCount = "1000000";
    inputs.fieldX = inputs.fieldY = "2000";
    OneAnswer dialogs;
    const ObjectNameList names;
    const PlacementOptions on = withOption(option);
    PlacementOptions off;
    off.seed = 1;
    if (placedBaseline) off.rotation = 360;
    PlacementOptions onPlaced = on;
    if (placedBaseline) onPlaced.rotation = 360;
    // Runs once and returns the seconds of run() alone. The random source and the generator are
    // made anew on each call, so no state passes from one run to the next.
    const auto timed = [&](const PlacementOptions& options, std::int64_t& candidates) {
        RandomSource random;
        MapGenerator generator(inputs, dialogs, hills(), names, random);
        generator.setPlacement(options);
        const auto start = Clock::now();
        const SceneText text = generator.run();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A run that placed fewer objects did less work, and its time could not be set beside the
        // other's.
        if (text.recordEnds.size() != 1'000'000) throw std::runtime_error("too few objects fit");
        benchmark::DoNotOptimize(text.text.data());
        // Draws the records a second time just to count candidates. The clock has already been
        // read, so the on and off times leave this out, though the time the library reports for
        // the iteration includes it.
        const MapDraws draws = drawPlacedMapRecords(inputs, hills(), 1, names, random, options);
        candidates = draws.candidates;
        return seconds;
    };
    // The best of each, interleaved: on a shared machine the others' load comes and goes.
    double onSeconds = 1e300, offSeconds = 1e300;
    std::int64_t candidates = 0, unused = 0;
    for (auto _ : state) {
        onSeconds = std::min(onSeconds, timed(onPlaced, candidates));
        offSeconds = std::min(offSeconds, timed(off, unused));
    }
    state.counters["on_ms"] = onSeconds * 1e3;
    state.counters["off_ms"] = offSeconds * 1e3;
    state.counters["vs_off"] = onSeconds / offSeconds;
    // Dividing by 1e6 is right because timed() throws unless exactly a million records came out.
    // 2,500,000 candidates would give 2.5.
    state.counters["candidates_per_object"] = static_cast<double>(candidates) / 1e6;
}
// A million objects 1 apart on the same map, and a million of five species with bands,
// slopes and rooms, each beside the same run without spacing or species.
void BM_MapSpacedAndSpecies1M(benchmark::State& state) {
    const bool kinds = state.range(0) != 0;
    MapInputs inputs;
    inputs.objectCount = "1000000";
    inputs.fieldX = inputs.fieldY = "2000";
    OneAnswer dialogs;
    const ObjectNameList names;
    PlacementOptions off;
    off.seed = 1;
    // A copy of the baseline, so the two sides differ only in the spacing set below or in the
    // species table passed to timed().
    PlacementOptions on = off;
    SpeciesTable table;
    const auto row = [](const char* name, double weight, double radius) {
        Species s;
        s.name = name;
        s.weight = weight;
        s.radius = radius;
        return s;
    };
    if (kinds) {
        table.rows = {row("fir", 2, 0.8), row("birch", 1, 0.6), row("bush", 3, 0.3),
                      row("pine", 2, 0.7), row("fern", 4, 0)};
        // The indexes follow the order of the list above: 0 is fir, 1 birch, 3 pine. Reordering
        // the rows would move these limits to other species. Bush and fern get none.
        table.rows[0].altitude = AltitudeBand{60, 255};
        table.rows[0].slope = DegreeRange{0, 60};
        table.rows[1].altitude = AltitudeBand{0, 200};
        table.rows[3].slope = DegreeRange{0, 70};
    } else {
        on.spacing = 1;
    }
    // A null species pointer gives the run without species. The table is handed over by address,
    // and it is declared outside the lambda so that it outlives each generator.
    const auto timed = [&](const PlacementOptions& options, const SpeciesTable* species) {
        RandomSource random;
        MapGenerator generator(inputs, dialogs, hills(), names, random);
        generator.setPlacement(options);
        generator.setSpecies(species);
        const auto start = Clock::now();
        const SceneText text = generator.run();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (text.recordEnds.size() != 1'000'000) throw std::runtime_error("too few objects fit");
        benchmark::DoNotOptimize(text.text.data());
        return seconds;
    };
    // Larger than any real time, so the first measurement always replaces it.
    double onSeconds = 1e300, offSeconds = 1e300;
    for (auto _ : state) {
        onSeconds = std::min(onSeconds, timed(on, kinds ? &table : nullptr));
        offSeconds = std::min(offSeconds, timed(off, nullptr));
    }
    state.counters["on_ms"] = onSeconds * 1e3;
    state.counters["off_ms"] = offSeconds * 1e3;
    state.counters["vs_off"] = onSeconds / offSeconds;
}
// Argument 0 times the spacing and 1 the species. Each iteration makes one run of either side, so
// the counters hold the best of five.
BENCHMARK(BM_MapSpacedAndSpecies1M)
    ->ArgName("species")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The product of four options and two baselines registers eight benchmarks.
BENCHMARK(BM_MapGrowth1M)
    ->ArgNames({"option", "placed"})
    ->ArgsProduct({{kSlope, kDensity, kClumps, kClearings}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
