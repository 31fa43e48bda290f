// SPDX-License-Identifier: MIT
// A whole "Generate Field" run into text, beside the cost of only copying its bytes.
#include "field/fieldgenerator.h"
#include "field/speciesfield.h"
#include "species/speciestable.h"
#include "core/parallelwriter.h"
#include "core/placement.h"
#include "core/parallel/threadcount.h"
#include "copytiming.h"
#include "defaultwindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace quillow {
namespace {

using bench::DefaultWindow;

using Clock = std::chrono::steady_clock;

void BM_FieldRunIntoText(benchmark::State& state) {
    const auto records = state.range(0);
    DefaultWindow window(std::to_string(records - 1));
    ObjectNameList names;
    std::size_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        RandomSource random;
        FieldGenerator generator(window.inputs, window.dialogs, names, random, window.files);
        const auto start = Clock::now();
        FieldOutput output = generator.run();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        bytes = output.scene.text.size();
        benchmark::DoNotOptimize(output.scene.text.data());
    }
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    bench::setCopyCounters(state, perRun, bytes);
    state.counters["writer_threads"] = writerThreads(static_cast<std::size_t>(records));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_FieldRunIntoText)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FieldRunIntoText)
    ->Arg(10'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The two phases on their own: the draws, then the writing a faster writer would replace.
FieldSettings benchSettings() {
    // These repeat in numbers the altitude and Z plane choices that DefaultWindow makes as text.
    // The record count is not a setting here; each caller passes it separately.
    FieldSettings s;
    s.fieldX = s.fieldY = 500;
    s.zSize = 100;
    s.useZPlane = true;
    s.lowSize = 0.5;
    s.highSize = 2;
    return s;
}

void BM_DrawFieldRecords(benchmark::State& state) {
    ObjectNameList names;
    for (auto _ : state) {
        RandomSource random;
        // The records are freed at the end of each iteration, inside the timed loop, so the figure
        // includes releasing them as well as drawing them.
        auto records = drawFieldRecords(benchSettings(), state.range(0), names, random);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_DrawFieldRecords)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteFieldText(benchmark::State& state) {
    ObjectNameList names;
    RandomSource random;
    // Drawn once before the loop and only read inside it, so the iterations time the writing alone
    // and all write the same records.
    const auto records = drawFieldRecords(benchSettings(), state.range(0), names, random);
    for (auto _ : state) {
        SceneText scene = writeFieldText(records, false, false);
        benchmark::DoNotOptimize(scene.text.data());
    }
    state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_WriteFieldText)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole run of a million records with rotation, tilt and spacing beside the same run with
// every option off, on a field of 10,000 x 10,000 that holds them 3 apart.
void BM_FieldRunPlaced1M(benchmark::State& state) {
    DefaultWindow window("999999");
    window.inputs.fieldX = window.inputs.fieldY = "10000";
    PlacementOptions placed;
    placed.rotation = 360;
    placed.tilt = 5;
    placed.spacing = 3;
    ObjectNameList names;
    const auto timed = [&](const PlacementOptions& options, std::size_t& bytes) {
        RandomSource random;
        FieldGenerator generator(window.inputs, window.dialogs, names, random, window.files);
        generator.setPlacement(options);
        const auto start = Clock::now();
        FieldOutput output = generator.run();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (output.scene.recordEnds.size() != 1'000'000)
            throw std::runtime_error("the field did not hold the records");
        bytes = output.scene.text.size();
        benchmark::DoNotOptimize(output.scene.text.data());
        return seconds;
    };
    double placedSeconds = 0;
    double offSeconds = 0;
    std::size_t placedBytes = 0;
    std::size_t offBytes = 0;
    for (auto _ : state) {
        placedSeconds += timed(placed, placedBytes);
        offSeconds += timed(PlacementOptions{}, offBytes);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["placed_ms"] = placedSeconds / n * 1e3;
    state.counters["off_ms"] = offSeconds / n * 1e3;
    state.counters["vs_off"] = placedSeconds / offSeconds;
    bench::setCopyCounters(state, placedSeconds / n, placedBytes);
    state.counters["off_MB"] = static_cast<double>(offBytes) / 1e6;
}
BENCHMARK(BM_FieldRunPlaced1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The resident size the process has reached at most since the last reset, in bytes; resets it
// to the present size. 0 where the system does not tell.
double peakResidentBytes(bool reset) {
    double kb = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtod(line + 6, nullptr);
        std::fclose(status);
    }
    if (reset) {
        if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
    }
    return kb * 1024;
}

double residentBytes() {
    double kb = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtod(line + 6, nullptr);
        std::fclose(status);
    }
    return kb * 1024;
}

struct TimedRun {
    double seconds = 0;
    std::size_t records = 0;
    std::size_t bytes = 0;
    double peakAbove = 0;  // the resident size the run added at its most
    double fit = 0;        // of a field that holds fewer: how many the run says fit
};

TimedRun timedFieldRun(const std::string& count, const std::string& field,
                       const PlacementOptions& options) {
    DefaultWindow window(count);
    window.inputs.fieldX = window.inputs.fieldY = field;
    ObjectNameList names;
    RandomSource random;
    FieldGenerator generator(window.inputs, window.dialogs, names, random, window.files);
    generator.setPlacement(options);
    peakResidentBytes(true);
    const double before = residentBytes();
    const auto start = Clock::now();
    FieldOutput output = generator.run();
    TimedRun run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakAbove = peakResidentBytes(false) - before;
    run.records = output.scene.recordEnds.size();
    run.bytes = output.scene.text.size();
    if (window.dialogs.lastQuestion.rfind("Only ", 0) == 0)
        run.fit = std::strtod(window.dialogs.lastQuestion.c_str() + 5, nullptr);
    benchmark::DoNotOptimize(output.scene.text.data());
    return run;
}

// Ten million records 3 apart on a field of 20,000 x 20,000 beside the same run without
// spacing; and the resident memory the spaced run adds at its most, beside its text.
void BM_FieldRunSpaced10M(benchmark::State& state) {
    PlacementOptions spaced;
    spaced.spacing = 3;
    double spacedSeconds = 0;
    double offSeconds = 0;
    double memory = 0;
    for (auto _ : state) {
        const TimedRun run = timedFieldRun("9999999", "20000", spaced);
        if (run.records != 10'000'000) throw std::runtime_error("the field did not hold them");
        spacedSeconds += run.seconds;
        memory = std::max(memory, run.peakAbove / static_cast<double>(run.bytes));
        offSeconds += timedFieldRun("9999999", "20000", PlacementOptions{}).seconds;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["spaced_ms"] = spacedSeconds / n * 1e3;
    state.counters["off_ms"] = offSeconds / n * 1e3;
    state.counters["vs_off"] = spacedSeconds / offSeconds;
    state.counters["memory_vs_text"] = memory;
    state.counters["threads"] = availableThreads();
}
BENCHMARK(BM_FieldRunSpaced10M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Ten million records asked 3 apart of a field of 9,000 x 9,000, which holds about 6.3
// million, until the run says how many fit; beside the run of ten million that fit on
// 20,000 x 20,000.
void BM_FieldRunSaturated(benchmark::State& state) {
    PlacementOptions spaced;
    spaced.spacing = 3;
    double fullSeconds = 0;
    double fitsSeconds = 0;
    double fit = 0;
    for (auto _ : state) {
        const TimedRun full = timedFieldRun("9999999", "9000", spaced);
        if (full.records != 0) throw std::runtime_error("the field held them all");
        fullSeconds += full.seconds;
        fit = full.fit;
        fitsSeconds += timedFieldRun("9999999", "20000", spaced).seconds;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["full_ms"] = fullSeconds / n * 1e3;
    state.counters["fits_ms"] = fitsSeconds / n * 1e3;
    state.counters["vs_fits"] = fullSeconds / fitsSeconds;
    state.counters["fit"] = fit;
}
BENCHMARK(BM_FieldRunSaturated)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A species table of five rows, each with its band of heights, its slopes and its room.
constexpr std::string_view kFiveSpecies = R"({
  "version": 1,
  "species": [
    {"name": "fir", "weight": 2, "scale": [0.5, 2], "altitude": [0, 100], "slope": [0, 35],
     "radius": 4},
    {"name": "birch", "weight": 1, "scale": [0.5, 1.5], "altitude": [-100, 20], "radius": 3},
    {"name": "bush", "weight": 3, "scale": [0.2, 0.5], "slope": [0, 60], "radius": 1},
    {"name": "pine", "weight": 2, "scale": [0.8, 2], "altitude": [-50, 80], "slope": [5, 45],
     "radius": 3.5},
    {"name": "fern", "weight": 4, "scale": [0.1, 0.3], "altitude": [-100, 60], "radius": 0.5}
  ]
})";

// A million records of those five species on a rolling surface of 10,000 x 10,000, beside a
// million of one species without rules on the same ground.
void BM_SpeciesField1M(benchmark::State& state) {
    FieldSettings s = benchSettings();
    s.fieldX = s.fieldY = 10000;
    s.altitudeCreation = true;
    s.surface = AltitudeSurface::Sine;
    s.divisor = 500;
    const SpeciesTable five = readSpeciesTable(kFiveSpecies, "bench");
    SpeciesTable one;
    Species tree;
    tree.name = "tree";
    one.rows.push_back(tree);
    const auto timed = [&](const SpeciesTable& table) {
        RandomSource random;
        const auto start = Clock::now();
        const PlacedFieldRecords placed =
            drawSpeciesFieldRecords(s, 1'000'000, table, random, PlacementOptions{});
        if (placed.records.size() != 1'000'000)
            throw std::runtime_error("the field did not hold the records");
        SceneText scene = writeFieldText(placed.records, s.castShadow, s.receiveShadows);
        benchmark::DoNotOptimize(scene.text.data());
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // The best of each, interleaved: on a shared machine the others' load comes and goes.
    double fiveSeconds = 1e300;
    double oneSeconds = 1e300;
    for (auto _ : state) {
        fiveSeconds = std::min(fiveSeconds, timed(five));
        oneSeconds = std::min(oneSeconds, timed(one));
    }
    state.counters["five_ms"] = fiveSeconds * 1e3;
    state.counters["one_ms"] = oneSeconds * 1e3;
    state.counters["vs_one"] = fiveSeconds / oneSeconds;
}
BENCHMARK(BM_SpeciesField1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The five rows' table read from its text and checked.
void BM_SpeciesTableRead(benchmark::State& state) {
    for (auto _ : state) {
        SpeciesTable table = readSpeciesTable(kFiveSpecies, "bench");
        benchmark::DoNotOptimize(table.rows.data());
    }
}
BENCHMARK(BM_SpeciesTableRead)->Unit(benchmark::kMillisecond);

// A million records with rotation and tilt but no spacing: drawn where they are written, as a
// run with every option off is.
void BM_FieldRunOriented1M(benchmark::State& state) {
    DefaultWindow window("999999");
    PlacementOptions oriented;
    oriented.rotation = 360;
    oriented.tilt = 5;
    ObjectNameList names;
    double seconds = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        RandomSource random;
        FieldGenerator generator(window.inputs, window.dialogs, names, random, window.files);
        generator.setPlacement(oriented);
        const auto start = Clock::now();
        FieldOutput output = generator.run();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        bytes = output.scene.text.size();
        benchmark::DoNotOptimize(output.scene.text.data());
    }
    bench::setCopyCounters(state, seconds / static_cast<double>(state.iterations()), bytes);
}
BENCHMARK(BM_FieldRunOriented1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
