// SPDX-License-Identifier: MIT
// The map window's text boxes with the texts they are made for, on the offscreen platform:
// the time from the handler to the end of the first paint of the box after it. Each figure
// is given with its target as the counter "of_target" (1 is the target). The plain Qt boxes
// holding the same text as one line or paragraph are timed once each for comparison.
#include "tests/support/fakes.h"
#include "core/dialogs.h"
#include "paintwatch.h"
#include "support/windowdriver.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"
#include "ui/form2.h"
#include "textbox/longlineedit.h"
#include "textbox/richtextbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <memory>

namespace quillow {
namespace {

using bench::Clock;
using bench::PaintWatch;
using bench::reportTarget;
using bench::seconds;
using bench::settle;
using bench::untilPainted;

// A shown map window with a 500 × 500 map.
struct MapWindow {
    ObjectNameList names;
    RandomSource random;
    testing::SteadyDialogs dialogs{"1"};
    Form2 form{names, random};
    testing::WindowDriver driver{form};

    MapWindow() {
        form.setDialogs(&dialogs);
        form.show();
        settle();
        click("Command3");
    }
    template <class T>
    T& control(const char* name) {
        return driver.control<T>(name);
    }
    // Without mouse events: the figure is the action and the painting, not the press.
    void click(const char* name) { control<QAbstractButton>(name).click(); }
};

std::string hundredThousandRecords(MapWindow& window) {
    window.control<QLineEdit>("txtMax").setText(QStringLiteral("100000"));
    window.click("Command2");
    return window.control<LongLineEdit>("Text1").text().toStdString();
}

void BM_RichTextBox1_Dump500x500(benchmark::State& state) {
    MapWindow window;
    auto& box = window.control<RichTextBox>("RichTextBox1");
    double total = 0;
    for (auto _ : state) {
        box.setText(QStringLiteral("RichTextBox1"));
        settle();
        PaintWatch watch(box.viewport());
        const auto start = Clock::now();
        window.click("Command5");
        untilPainted(watch);
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    if (box.text().size() != 2'901'792) state.SkipWithError("the dump is not whole");
    reportTarget(state, total, 0.5);
    state.counters["chars"] = static_cast<double>(box.text().size());
}
BENCHMARK(BM_RichTextBox1_Dump500x500)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Text1_Show100000Records(benchmark::State& state) {
    MapWindow window;
    const std::string records = hundredThousandRecords(window);
    auto& box = window.control<LongLineEdit>("Text1");
    double total = 0;
    for (auto _ : state) {
        box.setText(QStringLiteral("Text1"));
        settle();
        PaintWatch watch(&box);
        const auto start = Clock::now();
        window.form.showSceneText(records);
        untilPainted(watch);
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    reportTarget(state, total, 1.0);
    state.counters["bytes"] = static_cast<double>(records.size());
}
BENCHMARK(BM_Text1_Show100000Records)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole click of "Generate Code!": the run itself, then Text1 until it has painted.
void BM_Text1_GenerateCode100000Records(benchmark::State& state) {
    MapWindow window;
    window.control<QLineEdit>("txtMax").setText(QStringLiteral("100000"));
    auto& box = window.control<LongLineEdit>("Text1");
    double total = 0;
    for (auto _ : state) {
        box.setText(QStringLiteral("Text1"));
        settle();
        PaintWatch watch(&box);
        const auto start = Clock::now();
        window.click("Command2");
        untilPainted(watch);
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    if (!window.dialogs.failure.empty()) state.SkipWithError(window.dialogs.failure.c_str());
    reportTarget(state, total, 1.0);
}
BENCHMARK(BM_Text1_GenerateCode100000Records)->UseManualTime()->Unit(benchmark::kMillisecond);

// One typed character at the end of the 12 MB line, until it shows.
void BM_Text1_KeystrokeIn100000Records(benchmark::State& state) {
    MapWindow window;
    const std::string records = hundredThousandRecords(window);
    auto& box = window.control<LongLineEdit>("Text1");
    box.setText(QString::fromStdString(records));
    box.setFocus();
    box.setCursorPosition(static_cast<int>(box.text().size()));
    settle();
    for (auto _ : state) {
        PaintWatch watch(&box);
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(&box, &press);
        untilPainted(watch);
        state.SetIterationTime(seconds(start));
    }
}
BENCHMARK(BM_Text1_KeystrokeIn100000Records)->UseManualTime()->Unit(benchmark::kMillisecond);

// For comparison: the stock boxes with the same texts, once each.
void BM_Stock_QLineEdit100000Records(benchmark::State& state) {
    MapWindow window;
    const QString records = QString::fromStdString(hundredThousandRecords(window));
    for (auto _ : state) {
        QLineEdit box;
        box.setMaxLength(std::numeric_limits<int>::max());
        box.resize(249, 249);
        box.show();
        settle();
        PaintWatch watch(&box);
        const auto start = Clock::now();
        box.setText(records);
        untilPainted(watch);
        state.SetIterationTime(seconds(start));
    }
}
BENCHMARK(BM_Stock_QLineEdit100000Records)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_Stock_QTextEditOneParagraphDump500x500(benchmark::State& state) {
    MapWindow window;
    window.click("Command5");
    const QString dump = window.control<RichTextBox>("RichTextBox1").text();
    for (auto _ : state) {
        QTextEdit box;
        box.resize(225, 249);
        box.show();
        settle();
        PaintWatch watch(box.viewport());
        const auto start = Clock::now();
        box.setPlainText(dump);
        untilPainted(watch);
        state.SetIterationTime(seconds(start));
    }
}
BENCHMARK(BM_Stock_QTextEditOneParagraphDump500x500)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow

int main(int argc, char** argv) { return quillow::bench::runWindowBenchmarks(argc, argv); }
