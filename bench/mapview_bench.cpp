// SPDX-License-Identifier: MIT
// The map view and undo on the offscreen platform: one frame of the map view scrolled over a
// 30,000 × 30,000 map whose heights are all shown, at several zooms, and the undo of a large
// press. Each figure is given with its target as the counter "of_target" (1 is the target).
#include "tests/support/fakes.h"
#include "core/dialogs.h"
#include "paintwatch.h"
#include "support/windowdriver.h"
#include "ui/form2.h"
#include "ui/mapactions.h"
#include "ui/maphistory.h"
#include "ui/mapview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <memory>

namespace quillow {
namespace {

using bench::Clock;
using bench::seconds;
using bench::settle;

struct MapWindow {
    ObjectNameList names;
    RandomSource random;
    testing::SteadyDialogs dialogs{std::string()};
    Form2 form{names, random};

    explicit MapWindow(const char* size) {
        form.setDialogs(&dialogs);
        form.show();
        settle();
        text("Text5").setText(QString::fromLatin1(size));
        text("Text6").setText(QString::fromLatin1(size));
        click("Command3");
    }
    testing::WindowDriver driver{form};

    QLineEdit& text(const char* name) { return driver.control<QLineEdit>(name); }
    // Without mouse events: the figure is the drawing, not the press.
    void click(const char* name) { driver.control<QAbstractButton>(name).click(); }
};

// One window for every zoom: a 30,000² map takes seconds to set up and 2.5 GB to hold. It is
// never destroyed: static destructors run after the application object is gone.
MapWindow& largeMap() {
    static MapWindow* const window = [] {
        auto* made = new MapWindow("29999");
        made->text("txtAlt").setText(QStringLiteral("200"));
        made->text("txtRad").setText(QStringLiteral("100000"));
        made->form.pressPicture(150000, 150000);
        made->click("Command1");  // every tile of the drawing holds pixels
        return made;
    }();
    return *window;
}

void BM_MapViewFrame30000(benchmark::State& state) {
    MapWindow& window = largeMap();
    if (!window.dialogs.failure.empty()) {
        state.SkipWithError(window.dialogs.failure.c_str());
        return;
    }
    MapView& view = window.form.mapActions().showMapView();
    view.resize(1280, 800);
    settle();
    MapViewArea& area = view.area();
    area.setZoom(static_cast<double>(state.range(0)) / 64);
    QScrollBar& across = *area.horizontalScrollBar();
    QScrollBar& down = *area.verticalScrollBar();
    double total = 0;
    int step = 0;
    for (auto _ : state) {
        // A scroll of a tenth of the view each frame, wrapping at the far side.
        ++step;
        across.setValue(
            across.maximum() == 0 ? 0 : (step * area.viewport()->width() / 10) % across.maximum());
        down.setValue(
            down.maximum() == 0 ? 0 : (step * area.viewport()->height() / 7) % down.maximum());
        const auto start = Clock::now();
        area.viewport()->repaint();
        const double s = seconds(start);
        state.SetIterationTime(s);
        total += s;
    }
    state.counters["of_target"] = total / static_cast<double>(state.iterations()) / 0.016;
    state.counters["zoom"] = area.zoom();
}
// Zooms of 1/64, 1/16, 1/4, 1, 4 and 32.
BENCHMARK(BM_MapViewFrame30000)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Arg(2048)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_UndoPressRadius5000(benchmark::State& state) {
    MapWindow window("2000");
    window.text("txtAlt").setText(QStringLiteral("180"));
    window.text("txtRad").setText(QStringLiteral("5000"));
    window.click("Command1");
    window.form.pressPicture(9000, 9500);
    QUndoStack& stack = window.form.history().stack();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        stack.undo();
        const double s = seconds(start);
        state.SetIterationTime(s);
        total += s;
        state.PauseTiming();
        stack.redo();
        state.ResumeTiming();
    }
    state.counters["of_target"] = total / static_cast<double>(state.iterations()) / 0.010;
    state.counters["kept_bytes"] = static_cast<double>(window.form.history().bytes());
}
BENCHMARK(BM_UndoPressRadius5000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window's press with what undo keeps of it: the changed cells and the pixels under its
// disc.
void BM_WindowPressRadius5000(benchmark::State& state) {
    MapWindow window("2000");
    window.text("txtAlt").setText(QStringLiteral("180"));
    window.text("txtRad").setText(QStringLiteral("5000"));
    window.click("Command1");
    QUndoStack& stack = window.form.history().stack();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        window.form.pressPicture(9000, 9500);
        const double s = seconds(start);
        state.SetIterationTime(s);
        total += s;
        state.PauseTiming();
        stack.undo();
        state.ResumeTiming();
    }
    state.counters["of_target"] = total / static_cast<double>(state.iterations()) / 0.010;
}
BENCHMARK(BM_WindowPressRadius5000)->UseManualTime()->Unit(benchmark::kMillisecond);

// "Show Heights" now draws the whole picture, not only the part Picture1's window shows.
void BM_WindowShowHeights2001(benchmark::State& state) {
    MapWindow window("2000");
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        window.click("Command1");
        const double s = seconds(start);
        state.SetIterationTime(s);
        total += s;
    }
    state.counters["of_target"] = total / static_cast<double>(state.iterations()) / 0.020;
}
BENCHMARK(BM_WindowShowHeights2001)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow

int main(int argc, char** argv) { return quillow::bench::runWindowBenchmarks(argc, argv); }
