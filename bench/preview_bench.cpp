// SPDX-License-Identifier: MIT
// The preview's frame with a million dots on the offscreen platform: one repaint of the
// canvas, ground included (made once, as after a run). The figure is given with its target
// as the counter "of_target" (1 is the target).
#include "tests/support/fakes.h"
#include "core/objectelement.h"
#include "core/runvalues.h"
#include "field/fieldgenerator.h"
#include "preview/nameorder.h"
#include "core/placement.h"
#include "core/randomsource.h"
#include "scene/records.h"
#include "paintwatch.h"
#include "core/parallel/team.h"
#include "core/parallel/threadcount.h"
#include "preview/runreader.h"
#include "preview/topview.h"
#include "ui/previewcanvas.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace quillow {
namespace {

using bench::Clock;
using bench::seconds;
using bench::settle;

constexpr double kTargetSeconds = 0.050;

// A rotated, tilted run of `count` records over a field of 2000 x 2000, five names.
std::shared_ptr<TopView> runOf(std::size_t count) {
    RandomSource random = RandomSource::fromSeed(1);
    PlacementOptions options;
    options.rotation = 360;
    options.tilt = 5;
    const std::string_view names[] = {"oak", "pine", "birch", "fir", "ash"};
    std::string text;
    text.reserve(count * 160);
    for (std::size_t k = 0; k < count; ++k) {
        const double x = random.nextRandom() * 2000.0 - 1000;
        const double y = random.nextRandom() * 2000.0 - 1000;
        appendObjectElement(
            text, FieldElementValues{static_cast<std::int64_t>(k), names[k % 5], x,
                                     x * 0.01 + y * 0.02, y, random.nextRandom() * 2.0 + 0.5, false,
                                     false, drawOrientation(options, random)});
    }
    auto view = std::make_shared<TopView>(scene::readSceneRecords(text));
    view->setGround(groundOfAltitudes(view->records(), view->bounds()));
    return view;
}

const std::shared_ptr<TopView>& millionDots() {
    static const std::shared_ptr<TopView> view = runOf(1'000'000);
    return view;
}

void report(benchmark::State& state, double total) {
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["of_target"] = mean / kTargetSeconds;
    state.counters["target_ms"] = kTargetSeconds * 1e3;
}

// The whole view in sight: every dot drawn.
void BM_PreviewFrame1M(benchmark::State& state) {
    PreviewCanvas canvas;
    canvas.resize(1000, 800);
    canvas.show();
    canvas.setTopView(millionDots());
    settle();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        canvas.repaint();
        total += seconds(start);
    }
    report(state, total);
    state.counters["dots"] = static_cast<double>(millionDots()->size());
}
BENCHMARK(BM_PreviewFrame1M)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Zoomed in eight times around the middle: most dots are culled, the visible ones larger.
void BM_PreviewFrame1MZoomed(benchmark::State& state) {
    PreviewCanvas canvas;
    canvas.resize(1000, 800);
    canvas.show();
    canvas.setTopView(millionDots());
    canvas.zoomBy(8);
    settle();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        canvas.repaint();
        total += seconds(start);
    }
    report(state, total);
}
BENCHMARK(BM_PreviewFrame1MZoomed)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a run's end costs the preview: reading the records back and sorting them for hits.
void BM_PreviewReadRun1M(benchmark::State& state) {
    RandomSource random = RandomSource::fromSeed(2);
    std::string text;
    for (std::int64_t k = 0; k < 1'000'000; ++k) {
        appendObjectElement(
            text, FieldElementValues{k, "oak", random.nextRandom() * 500.0, 0.0,
                                     random.nextRandom() * 500.0, 1.5, false, false, std::nullopt});
    }
    for (auto _ : state) {
        TopView view(scene::readSceneRecords(text));
        benchmark::DoNotOptimize(view.size());
    }
}
BENCHMARK(BM_PreviewReadRun1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on all cores, as the program reads a run (vs_one_thread: the share of the time of
// the reading above, measured here too).
void BM_PreviewReadRun1MOnAllCores(benchmark::State& state) {
    RandomSource random = RandomSource::fromSeed(2);
    std::string text;
    for (std::int64_t k = 0; k < 1'000'000; ++k) {
        appendObjectElement(
            text, FieldElementValues{k, "oak", random.nextRandom() * 500.0, 0.0,
                                     random.nextRandom() * 500.0, 1.5, false, false, std::nullopt});
    }
    auto start = Clock::now();
    benchmark::DoNotOptimize(scene::readSceneRecords(text).objects.size());
    const double oneThread = seconds(start);
    double total = 0;
    for (auto _ : state) {
        start = Clock::now();
        TopView view(readRunRecords(text, availableThreads()));
        benchmark::DoNotOptimize(view.size());
        total += seconds(start);
    }
    state.counters["vs_one_thread"] = total / static_cast<double>(state.iterations()) / oneThread;
    state.counters["threads"] = availableThreads();
}
BENCHMARK(BM_PreviewReadRun1MOnAllCores)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview through a field run of 1,000,000 records, turned and tilted, from the values the
// generator left to the view drawn (held_ms: until it holds them; bytes_per_object: what it
// holds, against 32 in bytes_of_target). threads:1 builds the view on one thread.
void BM_PreviewShownAfterRun1M(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0) == 0 ? availableThreads() : 1);
    FieldInputs inputs;
    inputs.count = "999999";
    inputs.fieldX = inputs.fieldY = "2000";
    ObjectNameList names;
    PlacementOptions options;
    options.rotation = 360;
    options.tilt = 5;
    PreviewCanvas canvas;
    canvas.resize(1000, 800);
    canvas.show();
    settle();
    double total = 0, held = 0, bytes = 0;
    for (auto _ : state) {
        RunValuesSink sink;
        sink.addName(kStartObjectName);
        testing::SteadyDialogs dialogs;
        testing::DiscardingFileWriter files;
        RandomSource random = RandomSource::fromSeed(6);
        FieldGenerator generator(inputs, dialogs, names, random, files);
        generator.setPlacement(options);
        generator.setValuesSink(&sink);
        FieldOutput output = generator.run();
        benchmark::DoNotOptimize(output.scene.text.data());
        const auto start = Clock::now();
        auto values = std::make_shared<RunValues>(std::move(*sink.take()));
        putNamesFirst(*values, {});
        auto view = std::make_shared<TopView>(std::shared_ptr<const RunValues>(values), threads);
        view->setGround(groundOfAltitudes(view->records(), view->bounds()));
        held += seconds(start);
        canvas.setTopView(view);
        canvas.repaint();
        const double elapsed = seconds(start);
        total += elapsed;
        state.SetIterationTime(elapsed);
        bytes = view->bytesPerObject();
        canvas.setTopView(nullptr);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["of_target"] = total / n / 0.150;
    state.counters["target_ms"] = 150;
    state.counters["held_ms"] = held / n * 1e3;
    state.counters["bytes_per_object"] = bytes;
    state.counters["bytes_of_target"] = bytes / 32;
}
BENCHMARK(BM_PreviewShownAfterRun1M)
    ->ArgName("one_thread")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

}  // namespace
}  // namespace quillow

int main(int argc, char** argv) { return quillow::bench::runWindowBenchmarks(argc, argv); }
