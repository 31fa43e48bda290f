// SPDX-License-Identifier: MIT
// What an accessibility tool costs the main window's Text1 with runs of 1,000,000 and
// 4,000,000 records: the first question after a new text (characterCount and a slice in the
// middle), which scans the text once, against a copy of the text ("vs_copy", target 4); and a
// keystroke with the tool listening (its events included), against 16 ms ("of_target").
#include "paintwatch.h"
#include "textbox/scenetextedit.h"
#include "textbox/textboxaccessible.h"
#include "textbox/textboxevents.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillow {
namespace {

using bench::Clock;
using bench::seconds;

// The benchmarks report these limits, or a ratio to them, as counters only; a run over the limit
// still completes.
constexpr double kVsCopy = 4.0;
constexpr double kInput = 0.016;

// ends[i] is the offset just past record i, line break included, so the last entry equals
// text.size().
struct Run {
    std::string text;
    std::vector<std::size_t> ends;
};

// Records as long as a run's, each ending in "\r\n".
Run makeRun(int records) {
    Run run;
    run.ends.reserve(static_cast<std::size_t>(records));
    char record[96];
    for (int i = 0; i < records; ++i) {
        // The seven-digit padding keeps every record at 68 bytes for the sizes used here, so ends
        // runs 68, 136, 204 and 4,000,000 records make 272,000,000 bytes.
        const int length = std::snprintf(
            record, sizeof record,
            "objectelement { \"tree%07d\" \"tree\" (1.000 2.000 3.000) 0 0 0 1 }\r\n", i);
        run.text.append(record, static_cast<std::size_t>(length));
        run.ends.push_back(run.text.size());
    }
    return run;
}

void BM_Text1_FirstAccessibleQuestion(benchmark::State& state) {
    installTextBoxAccessibility();
    const Run run = makeRun(static_cast<int>(state.range(0)));
    QWidget window;
    // The window is the parent and deletes the box when it leaves scope.
    auto* box = new SceneTextEdit(QString(), &window);
    window.show();
    double asked = 0;
    double copied = 0;
    for (auto _ : state) {
        // Each iteration hands the box a fresh string, because setSceneText below takes it by move
        // while run must survive for the next pass.
        std::string text = run.text;
        Clock::time_point start = Clock::now();
        std::string copy = text;
        copied += seconds(start);
        benchmark::DoNotOptimize(copy.data());
        box->setSceneText(std::move(text), run.ends);
        // The clock restarts after setSceneText, so handing over the text is not charged to the
        // question.
        start = Clock::now();
        QAccessibleTextInterface* read =
            QAccessible::queryAccessibleInterface(box)->textInterface();
        const int count = read->characterCount();
        benchmark::DoNotOptimize(read->text(count / 2, count / 2 + 1000).size());
        asked += seconds(start);
        state.SetIterationTime(seconds(start));
    }
    // Both sums cover the same iterations, so their number cancels out: 0.3 s asked over 0.1 s
    // copied gives 3, under the target of 4.
    state.counters["vs_copy"] = asked / copied;
    state.counters["target"] = kVsCopy;
}
BENCHMARK(BM_Text1_FirstAccessibleQuestion)
    ->ArgName("records")
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_Text1_KeystrokeWithToolListening(benchmark::State& state) {
    installTextBoxAccessibility();
    Run run = makeRun(static_cast<int>(state.range(0)));
    QWidget window;
    auto* box = new SceneTextEdit(QString(), &window);
    window.show();
    box->setFocus();
    box->setSceneText(std::move(run.text), run.ends);
    // The key goes into the middle of the text, not at either end.
    box->setCursorPosition(box->joinedText().size() / 2);
    int events = 0;
    TextBoxEvents::watch([&events](QAccessibleEvent*) { ++events; });
    // Asking once before the loop keeps the first scan of the text out of the keystroke times.
    QAccessible::queryAccessibleInterface(box)->textInterface()->characterCount();
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        // sendEvent returns only after the box has handled the key, so the time includes that work
        // but not what is left posted to the event loop.
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(box, &release);
        const double elapsed = seconds(start);
        total += elapsed;
        state.SetIterationTime(elapsed);
    }
    // The watcher holds a reference to the local events, so it is replaced before the function
    // returns.
    TextBoxEvents::watch({});
    state.counters["events"] = events;
    // Mean seconds per keystroke over the limit: 0.08 s for 10 keys is 0.008 s each, which gives
    // 0.5. The events counter, by contrast, is a total and not a mean.
    state.counters["of_target"] = total / static_cast<double>(state.iterations()) / kInput;
    state.counters["target_s"] = kInput;
}
BENCHMARK(BM_Text1_KeystrokeWithToolListening)
    ->ArgName("records")
    ->Arg(4'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace quillow

int main(int argc, char** argv) { return quillow::bench::runWindowBenchmarks(argc, argv); }
