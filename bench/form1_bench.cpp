// SPDX-License-Identifier: MIT
// The main window's Text1 on the offscreen platform: from the click of "Generate Field" for
// a 100,000-record run, answered No, to the end of Text1's first paint after it. The target
// is 1 s; the counter "of_target" gives the time as a share of it.
#include "tests/support/fakes.h"
#include "paintwatch.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "textbox/scenetextedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace quillow {
namespace {

using bench::Clock;
using bench::PaintWatch;
using bench::seconds;
using bench::settle;
using bench::untilPainted;

struct MainWindow {
    ObjectNameList names;
    RandomSource random;
    testing::SteadyDialogs dialogs;
    Form1 form{names, random};

    testing::WindowDriver driver{form};

    explicit MainWindow(const char* count) {
        form.setDialogs(&dialogs);
        driver.setText("Text2", QLatin1String(count));
        form.show();
        settle();
    }
    SceneTextEdit& text1() { return driver.control<SceneTextEdit>("Text1"); }
    // Without mouse events: the figure is the run and the painting, not the press.
    void generate() { driver.control<QAbstractButton>("Command1").click(); }
};

constexpr double kTargetSeconds = 1.0;

// Each iteration a fresh window, as after the program's start; then, in the same window, a
// second run replacing the first.
void BM_Form1Text1_Generate100000Records(benchmark::State& state) {
    const bool replacing = state.range(0) != 0;
    double total = 0;
    std::size_t characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>("99999");
        if (replacing) {
            window->generate();
            settle();
        }
        auto watch = std::make_unique<PaintWatch>(window->text1().viewport());
        state.ResumeTiming();
        const auto start = Clock::now();
        window->generate();
        untilPainted(*watch);
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        state.PauseTiming();
        if (!window->dialogs.failure.empty()) state.SkipWithError(window->dialogs.failure.c_str());
        characters = static_cast<std::size_t>(window->text1().joinedText().size());
        if (window->text1().blockCount() != 100000)
            state.SkipWithError("Text1 does not hold one block per record");
        watch.reset();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["of_target"] = total / static_cast<double>(state.iterations()) / kTargetSeconds;
    state.counters["target_s"] = kTargetSeconds;
    state.counters["chars"] = static_cast<double>(characters);
}
BENCHMARK(BM_Form1Text1_Generate100000Records)
    ->ArgName("replacing")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Once shown: scrolling to the end and typing a character there, each until painted.
void BM_Form1Text1_ScrollAndTypeIn100000Records(benchmark::State& state) {
    MainWindow window("99999");
    window.generate();
    settle();
    SceneTextEdit& box = window.text1();
    box.setFocus();
    settle();
    bool atEnd = false;
    for (auto _ : state) {
        PaintWatch watch(box.viewport());
        const auto start = Clock::now();
        if (state.range(0) == 0) {
            atEnd = !atEnd;
            box.verticalScrollBar()->setValue(atEnd ? box.verticalScrollBar()->maximum() : 0);
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QCoreApplication::sendEvent(&box, &press);
        }
        untilPainted(watch);
        state.SetIterationTime(seconds(start));
    }
}
BENCHMARK(BM_Form1Text1_ScrollAndTypeIn100000Records)
    ->ArgName("typing")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow

int main(int argc, char** argv) { return quillow::bench::runWindowBenchmarks(argc, argv); }
