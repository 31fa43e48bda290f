// SPDX-License-Identifier: MIT
// The 3-D view's frame on the platform QT_QPA_PLATFORM names (scripts/bench.sh gives Xvfb,
// where Mesa draws in software): a 2001 x 2001 painted map as ground, alone and with 10,000,
// 100,000 and 1,000,000 stand-ins in sight (the farther ones points beyond the trees the
// renderer draws in a sixtieth of a second), the first frame after a run of 1,000,000, and both
// views shown after a map run of 1,000,000 from the values the generator left. A frame
// is timed to its pixels read back, so that the renderer has finished it. Each figure is given with
// its target as the counter "of_target" (1 is the target); without OpenGL the benchmarks say so and
// skip.
#include "tests/support/fakes.h"
#include "core/objectelement.h"
#include "core/objectnamelist.h"
#include "core/runvalues.h"
#include "heightmap/mapgenerator.h"
#include "preview/nameorder.h"
#include "ui/previewcanvas.h"
#include "core/placement.h"
#include "core/randomsource.h"
#include "heightmap/heightmap.h"
#include "heightmap/terrainheight.h"
#include "paintwatch.h"
#include "core/parallel/team.h"
#include "core/parallel/threadcount.h"
#include "preview/runreader.h"
#include "preview/topview.h"
#include "scene/records.h"
#include "ui/view3dcanvas.h"
#include "ui/view3dwindow.h"
#include "view3d/ground.h"
#include "view3d/standins.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace quillow {
namespace {

using bench::Clock;
using bench::seconds;
using bench::settle;

// Rolling hills of heights 0 to 255 over 2001 x 2001 cells.
const HeightMap& hills() {
    static const HeightMap map = [] {
        HeightMap m;
        m.recreate(2000, 2000);
        for (const std::int32_t x : m.columns())
            for (const std::int32_t y : m.rows())
                m.setHeight(x, y,
                            static_cast<std::uint8_t>(127.5 + 127.5 * std::sin(x * 0.006) *
                                                                  std::cos(y * 0.005)));
        return m;
    }();
    return map;
}

// The text of a map run of `count` records over the hills, rotated and tilted, on the terrain.
std::string runText(std::size_t count) {
    RandomSource random = RandomSource::fromSeed(3);
    PlacementOptions options;
    options.rotation = 360;
    options.tilt = 10;
    const std::string_view names[] = {"oak", "pine", "birch", "fir", "ash"};
    std::string text;
    text.reserve(count * 170);
    for (std::size_t k = 0; k < count; ++k) {
        const double x = random.nextRandom() * 2001.0;
        const double y = random.nextRandom() * 2001.0;
        appendObjectElement(text, FieldElementValues{static_cast<std::int64_t>(k), names[k % 5], x,
                                                     mapTerrainHeight(hills(), 1, x, y), y,
                                                     random.nextRandom() * 1.5 + 0.5, false, false,
                                                     drawOrientation(options, random)});
    }
    return text;
}

const std::string& millionText() {
    static const std::string text = runText(1'000'000);
    return text;
}

// The run's values, as the views hold them.
const std::shared_ptr<const RunValues>& runOf(std::size_t count) {
    static std::map<std::size_t, std::shared_ptr<const RunValues>> runs;
    auto& values = runs[count];
    if (!values)
        values = std::make_shared<const RunValues>(
            readRunValues(count == 1'000'000 ? millionText() : runText(count), availableThreads()));
    return values;
}

bool openGLOrSkip(benchmark::State& state) {
    const QString problem = View3DWindow::openGLProblem();
    if (problem.isEmpty()) return true;
    state.SkipWithError(("no 3-D view here: " + problem).toStdString().c_str());
    return false;
}

// Frames until every stand-in is on the card.
void fillIn(View3DCanvas& canvas) {
    while (canvas.detailText().startsWith(QStringLiteral("Drawing"))) {
        canvas.grabFramebuffer();
        settle();
    }
}

void BM_View3DFrame(benchmark::State& state) {
    if (!openGLOrSkip(state)) return;
    const auto count = static_cast<std::size_t>(state.range(0));
    View3DCanvas canvas;
    canvas.resize(1000, 800);
    canvas.show();
    // The ground alone, from the same camera, drawn by turns with the full frame: on a
    // renderer that shares the machine the two move together.
    View3DCanvas groundAlone;
    groundAlone.resize(1000, 800);
    groundAlone.show();
    settle();
    canvas.setGround(view3d::mapGround(hills(), 1));
    groundAlone.setGround(view3d::mapGround(hills(), 1));
    if (count > 0) canvas.setRun(runOf(count));
    canvas.home();
    fillIn(canvas);
    // Seen from a third of the way in, as a user orbiting over the forest.
    view3d::Camera camera = canvas.camera();
    camera.setDistance(camera.distance() * 0.6);
    canvas.setCamera(camera);
    groundAlone.setCamera(camera);
    // The level of detail settles on what this renderer draws in time.
    for (int i = 0; i < 12; ++i) canvas.grabFramebuffer();
    groundAlone.grabFramebuffer();
    double total = 0;
    double ground = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(canvas.grabFramebuffer());
        total += seconds(start);
        state.PauseTiming();
        start = Clock::now();
        benchmark::DoNotOptimize(groundAlone.grabFramebuffer());
        ground += seconds(start);
        state.ResumeTiming();
    }
    state.counters["ground_ms"] = ground / static_cast<double>(state.iterations()) * 1e3;
    state.counters["vs_ground"] = total / ground;
    // 100,000 trees in 50 ms; beyond, with points for the far ones, 200 ms.
    bench::reportTarget(state, total, count > 100'000 ? 0.200 : 0.050);
    state.SetLabel(canvas.detailText().toStdString());
}
BENCHMARK(BM_View3DFrame)
    ->ArgName("objects")
    ->Arg(0)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// From a 1,000,000-record run's values to its first frame: the stand-ins made, sorted into
// cells and the first part on the card, ground included.
void BM_View3DFirstFrame1M(benchmark::State& state) {
    if (!openGLOrSkip(state)) return;
    const std::shared_ptr<const RunValues>& values = runOf(1'000'000);
    View3DCanvas canvas;
    canvas.resize(1000, 800);
    canvas.show();
    settle();
    canvas.setGround(view3d::mapGround(hills(), 1));
    canvas.grabFramebuffer();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        canvas.setRun(values);
        canvas.home();
        benchmark::DoNotOptimize(canvas.grabFramebuffer());
        total += seconds(start);
        state.PauseTiming();
        canvas.setStandIns(nullptr);
        state.ResumeTiming();
    }
    bench::reportTarget(state, total, 0.500);
}
BENCHMARK(BM_View3DFirstFrame1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// A map run of 1,000,000 objects over the hills, turned, tilted and on the terrain, as the map
// window makes it: with `sink`, the values for the views too.
SceneText mapRun(RunValuesSink* sink) {
    MapInputs inputs;
    inputs.objectCount = "1000000";
    inputs.fieldX = inputs.fieldY = "2000";
    testing::SteadyDialogs dialogs{"1"};
    ObjectNameList names;
    names.replaceFirstName("oak");
    names.addName("pine");
    names.addName("birch");
    inputs.multipleObjects = true;
    RandomSource random = RandomSource::fromSeed(4);
    PlacementOptions options;
    options.rotation = 360;
    options.tilt = 10;
    MapGenerator generator(inputs, dialogs, hills(), names, random);
    generator.setPlacement(options);
    generator.setFollowTerrain(true);
    if (sink) {
        sink->addName(kStartObjectName);
        for (const std::string& name : names.names()) sink->addName(name);
        generator.setValuesSink(sink);
    }
    return generator.run();
}

// Both views open through a run of 1,000,000 objects: from the values the generator left
// (read_back:0) or from its text read back on all cores, as a saved or pasted run is
// (read_back:1), to the preview drawn (preview_drawn_ms) and the 3-D view's first frame.
// held_ms: until both hold the values; bytes_per_object: what they hold once the stand-ins are on
// the card; the run's own time with and without the sink beside (sink_vs_run, in the same run).
void BM_ViewsShownAfterRun1M(benchmark::State& state) {
    if (!openGLOrSkip(state)) return;
    const bool readBack = state.range(0) != 0;
    View3DCanvas canvas;
    canvas.resize(1000, 800);
    canvas.show();
    PreviewCanvas preview;
    preview.resize(1000, 800);
    preview.show();
    settle();
    double total = 0, held = 0, drawn = 0, withSink = 0, without = 0;
    double bytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        SceneText plain = mapRun(nullptr);
        without += seconds(start);
        benchmark::DoNotOptimize(plain.text.data());
        plain = {};
        RunValuesSink sink;
        start = Clock::now();
        SceneText text = mapRun(&sink);
        withSink += seconds(start);
        const std::vector<std::string> species;

        start = Clock::now();
        std::optional<RunValues> taken;
        if (!readBack) taken = sink.take();
        // A text read back is first taken out of the box, as the program does.
        auto values = std::make_shared<RunValues>(
            taken ? std::move(*taken) : readRunValues(std::string(text.text), availableThreads()));
        putNamesFirst(*values, species);
        const std::shared_ptr<const RunValues> shared = values;
        auto view = std::make_shared<TopView>(shared, availableThreads());
        view->setGround(groundOfHeightMap(hills()));
        const double multiplier = view3d::multiplierOf(*shared, hills());
        canvas.setGround(view3d::mapGround(hills(), multiplier));
        canvas.setRun(shared);
        held += seconds(start);
        preview.setTopView(view);
        preview.repaint();
        drawn += seconds(start);
        canvas.home();
        benchmark::DoNotOptimize(canvas.grabFramebuffer());
        const double elapsed = seconds(start);
        total += elapsed;
        state.SetIterationTime(elapsed);

        fillIn(canvas);
        const view3d::StandIns& cells = *canvas.standIns();
        bytes = view->bytesPerObject() +
                static_cast<double>(cells.items.capacity() * sizeof(view3d::StandIn) +
                                    cells.cellStart.capacity() * sizeof(std::uint32_t) +
                                    cells.cellBounds.capacity() * sizeof(view3d::Box3)) /
                    static_cast<double>(shared->size());
        preview.setTopView(nullptr);
        canvas.setStandIns(nullptr);
        text = {};
    }
    const double n = static_cast<double>(state.iterations());
    bench::reportTarget(state, total, 0.150);
    state.counters["held_ms"] = held / n * 1e3;
    state.counters["preview_drawn_ms"] = drawn / n * 1e3;
    state.counters["bytes_per_object"] = bytes;
    state.counters["bytes_of_target"] = bytes / 32;
    state.counters["run_ms"] = withSink / n * 1e3;
    state.counters["sink_vs_run"] = withSink / without;
    state.counters["threads"] = availableThreads();
}
BENCHMARK(BM_ViewsShownAfterRun1M)
    ->ArgName("read_back")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace quillow

int main(int argc, char** argv) { return quillow::bench::runWindowBenchmarks(argc, argv); }
