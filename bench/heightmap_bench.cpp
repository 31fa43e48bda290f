// SPDX-License-Identifier: MIT
// The height map's heavy actions on a 2001 × 2001 grid, and the map generator's long run.
// Where a result is text, the same bytes copied into a fresh buffer are timed beside it and
// the ratio is given as the counter "vs_copy".
#include "core/controls.h"
#include "core/dialogs.h"
#include "core/objectnamelist.h"
#include "core/parallelwriter.h"
#include "core/randomsource.h"
#include "heightmap/circlebrush.h"
#include "heightmap/heightmap.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"
#include "heightmap/pointdump.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace quillow {
namespace {

using Clock = std::chrono::steady_clock;

class BenchControls : public Controls {
  public:
    std::map<std::string, std::string, std::less<>> texts;
    std::string text(std::string_view control) const override {
        const auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }
    CheckState checkState(std::string_view) const override { return CheckState::Unchecked; }
    bool isSelected(std::string_view) const override { return false; }
};

class BenchDialogs : public Dialogs {
  public:
    std::string promptText(std::string_view, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        return "5";
    }
    bool askYesNo(std::string_view) override { return false; }
    void showFailure(std::string_view) override {}
};

// A 2001 × 2001 grid of hills, as painting would leave it.
struct PaintedMap {
    HeightMap map;
    PictureSize picture;
    PaintedMap() {
        picture = updateMap("2000", "2000", map);
        RandomSource random;
        for (const std::int32_t x : map.columns())
            for (std::uint8_t& h : map.column(x)) h = static_cast<std::uint8_t>(random.next32());
    }
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Copies `text` into a fresh buffer, as the cheapest way to come by the same bytes.
double copySeconds(std::string_view text) {
    const auto start = Clock::now();
    std::unique_ptr<char[]> copy(new char[text.size()]);
    std::memcpy(copy.get(), text.data(), text.size());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
    return seconds(Clock::now() - start);
}

void BM_ShowHeights2001(benchmark::State& state) {
    const PaintedMap painted;
    for (auto _ : state) {
        HeightImage image = showHeights(painted.map, painted.picture, 15);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["pixels"] = 1335.0 * 1335.0;
}
BENCHMARK(BM_ShowHeights2001)->Unit(benchmark::kMillisecond);

void BM_BrushPressRadius500(benchmark::State& state) {
    PaintedMap painted;
    BenchControls controls;
    controls.texts["txtAlt"] = "200";
    controls.texts["txtRad"] = "5000";
    for (auto _ : state) {
        const auto disc = pressPicture(controls, 10005, 10005, painted.picture, 3, painted.map, {});
        benchmark::DoNotOptimize(disc);
    }
}
BENCHMARK(BM_BrushPressRadius500)->Unit(benchmark::kMillisecond);

void BM_PointDump2001(benchmark::State& state) {
    const PaintedMap painted;
    double dumpTotal = 0;
    double copyTotal = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        DumpText text = pointDump(painted.map, "2000", "2000", [](std::string_view) {});
        benchmark::DoNotOptimize(text.data());
        const double dump = seconds(Clock::now() - start);
        state.SetIterationTime(dump);
        dumpTotal += dump;
        copyTotal += copySeconds(text.view());
        bytes = text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["vs_copy"] = dumpTotal / copyTotal;
    state.counters["copy_MB/s"] =
        static_cast<double>(bytes) * static_cast<double>(state.iterations()) / copyTotal / 1e6;
}
BENCHMARK(BM_PointDump2001)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MapGenerator1M(benchmark::State& state) {
    const PaintedMap painted;
    BenchControls controls;
    controls.texts = {{"txtMax", "1000000"},
                      {"Text5", "2000"},
                      {"Text6", "2000"},
                      {"Text4", "2"},
                      {"Text3", "0.5"}};
    BenchDialogs dialogs;
    const ObjectNameList names;
    RandomSource random;
    double runTotal = 0;
    double copyTotal = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        MapRun run = MapGenerator(controls, dialogs, painted.map, names, random).run();
        benchmark::DoNotOptimize(run.text.data());
        const double elapsed = seconds(Clock::now() - start);
        state.SetIterationTime(elapsed);
        runTotal += elapsed;
        copyTotal += copySeconds(run.text);
        bytes = run.text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["vs_copy"] = runTotal / copyTotal;
    state.counters["ns/record"] = runTotal / static_cast<double>(state.iterations()) / 1e6 * 1e9;
    state.counters["writer_threads"] = writerThreads(1'000'000);
}
BENCHMARK(BM_MapGenerator1M)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
