// SPDX-License-Identifier: MIT
// The height map's heavy actions on a 2001 × 2001 grid, and the map generator's long runs.
// Where a result is text, copying as many bytes into fresh memory is timed beside it, on one
// thread and on all cores, and the ratios are the counters "vs_copy_1thread" and
// "vs_copy_allcores".
#include "tests/support/fakes.h"
#include "core/dialogs.h"
#include "core/objectnamelist.h"
#include "core/parallelwriter.h"
#include "core/randomsource.h"
#include "heightmap/circlebrush.h"
#include "heightmap/heightmap.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"
#include "heightmap/pointdump.h"
#include "copytiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace quillow {
namespace {

using Clock = std::chrono::steady_clock;

// A 2001 × 2001 grid of hills, as painting would leave it.
struct PaintedMap {
    HeightMap map;
    // The size updateMap returned for this map. Drawing and pressing take it together with the
    // map, so the two have to stay a pair.
    PictureSize picture;
    PaintedMap() {
        // Has to come before the loop, which walks the columns the map has after this call.
        picture = updateMap({"2000", "2000"}, map);
        RandomSource random;
        // The cast keeps the low 8 bits of each draw, so 0x1234 is stored as 0x34 and a height can
        // be anything from 0 to 255.
        for (const std::int32_t x : map.columns())
            for (std::uint8_t& h : map.column(x)) h = static_cast<std::uint8_t>(random.next32());
    }
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_ShowHeights2001(benchmark::State& state) {
    const PaintedMap painted;
    for (auto _ : state) {
        HeightImage image = showHeights(painted.map, painted.picture, 15);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    // 1,782,225, written out rather than read from the image, so it does not follow a change of
    // the grid or of the arguments above.
    state.counters["pixels"] = 1335.0 * 1335.0;
}
BENCHMARK(BM_ShowHeights2001)->Unit(benchmark::kMillisecond);

// The map is not const here, unlike in the other benchmarks, and one map serves all the presses,
// each at the same spot.
void BM_BrushPressRadius500(benchmark::State& state) {
    PaintedMap painted;
    const BrushInputs brush{"200", "5000"};
    for (auto _ : state) {
        const auto disc = pressPicture(brush, 10005, 10005, painted.picture, 3, painted.map, {});
        benchmark::DoNotOptimize(disc);
    }
}
BENCHMARK(BM_BrushPressRadius500)->Unit(benchmark::kMillisecond);

// Timed by hand: the clock is read before the text goes out of scope, so freeing it is not
// counted. The progress callback does nothing.
void BM_PointDump2001(benchmark::State& state) {
    const PaintedMap painted;
    double dumpTotal = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        DumpText text = pointDump(painted.map, {"2000", "2000"}, [](std::int64_t) {});
        benchmark::DoNotOptimize(text.data());
        const double dump = seconds(Clock::now() - start);
        state.SetIterationTime(dump);
        dumpTotal += dump;
        bytes = text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // Passes the mean time of one dump with its size, so the copy it is compared with moves as
    // many bytes. Three dumps in 0.6 s give 0.2 s.
    bench::setCopyCounters(state, dumpTotal / static_cast<double>(state.iterations()), bytes);
}
BENCHMARK(BM_PointDump2001)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MapGenerator(benchmark::State& state) {
    const PaintedMap painted;
    const auto records = state.range(0);
    MapInputs inputs;
    inputs.objectCount = std::to_string(records);
    inputs.fieldX = "2000";
    inputs.fieldY = "2000";
    testing::SteadyDialogs dialogs{"5"};
    const ObjectNameList names;
    // One random source serves all iterations and is not reset between them.
    RandomSource random;
    double runTotal = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The generator is a temporary, destroyed at the end of this statement and so within the
        // measured time. The text it returned lives on until the iteration ends, after the clock
        // is read.
        SceneText run = MapGenerator(inputs, dialogs, painted.map, names, random).run();
        benchmark::DoNotOptimize(run.text.data());
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        runTotal += elapsed;
        bytes = run.text.size();
    }
    const double perRun = runTotal / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    bench::setCopyCounters(state, perRun, bytes);
    // For example, 0.5 s for 1,000,000 records is 500 ns each.
    state.counters["ns/record"] = perRun / static_cast<double>(records) * 1e9;
    state.counters["writer_threads"] = writerThreads(static_cast<std::size_t>(records));
}
BENCHMARK(BM_MapGenerator)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
// The long run is held to three iterations, while the library chooses the number for the
// million-record one.
BENCHMARK(BM_MapGenerator)
    ->Arg(10'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
