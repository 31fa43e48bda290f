// SPDX-License-Identifier: MIT
// The text boxes with the largest texts the program makes, on the offscreen platform: Text1 of
// both windows with runs of 1,000,000 and 4,000,000 records, RichTextBox1 with the point dump
// of a 2001 × 2001 map. Each action is timed until the box has painted after it; the counter
// "of_target" gives the time as a share of its target (1 is the target): first paint 100 ms
// after the run, a keystroke, a scroll and select all 16 ms, a copy until the text is pasted
// 0.5 s. The dump is also timed until the window is idle with its end in view, and "# of
// Trees" with a pasted text of 10 and 100 million characters.
#include "tests/support/fakes.h"
#include "core/dialogs.h"
#include "paintwatch.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "textbox/longlineedit.h"
#include "textbox/richtextbox.h"
#include "textbox/scenetextedit.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillow {
namespace {

using bench::Clock;
using bench::PaintWatch;
using bench::reportTarget;
using bench::seconds;
using bench::settle;
using bench::untilPainted;

constexpr double kFirstPaint = 0.1;
constexpr double kInput = 0.016;
constexpr double kCopy = 0.5;
constexpr double kIdle = 0.5;

// The windows, each made once for the program with the run it shows: runs of a million
// records and more take seconds to make.
struct Windows {
    ObjectNameList names;
    RandomSource random;
    testing::SteadyDialogs dialogs{"1"};
    Form1 form1{names, random};
    Form2 form2{names, random};
    int shownRecords = 0;
    int shownMapRecords = 0;
    int shownDump = 0;

    Windows() {
        form1.setDialogs(&dialogs);
        form2.setDialogs(&dialogs);
        form1.show();
        form2.show();
        settle();
    }
    template <class T>
    static T& control(QWidget& window, const char* name) {
        return testing::WindowDriver(window).control<T>(name);
    }
    SceneTextEdit& text1() { return control<SceneTextEdit>(form1, "Text1"); }
    LongLineEdit& mapText1() { return control<LongLineEdit>(form2, "Text1"); }
    RichTextBox& richTextBox1() { return control<RichTextBox>(form2, "RichTextBox1"); }

    void showRecords(int records) {
        if (shownRecords == records) return;
        control<QLineEdit>(form1, "Text2").setText(QString::number(records - 1));
        control<QAbstractButton>(form1, "Command1").click();
        settle();
        shownRecords = records;
    }
    void showMapRecords(int records) {
        if (shownMapRecords == records) return;
        if (shownMapRecords == 0) control<QAbstractButton>(form2, "Command3").click();
        control<QLineEdit>(form2, "txtMax").setText(QString::number(records));
        control<QAbstractButton>(form2, "Command2").click();
        settle();
        shownMapRecords = records;
    }
    void showDump(int size) {
        if (shownDump == size) return;
        control<QLineEdit>(form2, "Text5").setText(QString::number(size - 1));
        control<QLineEdit>(form2, "Text6").setText(QString::number(size - 1));
        control<QAbstractButton>(form2, "Command3").click();
        control<QAbstractButton>(form2, "Command5").click();
        settle();
        shownDump = size;
    }
};

Windows& windows() {
    static Windows* shown = new Windows;
    return *shown;
}

void press(QWidget& box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&box, &event);
}

// Runs the event loop until nothing is left to do.
void untilIdle() {
    while (QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
    }
}

// The run's text and record ends as Text1 holds them.
struct Run {
    std::string text;
    std::vector<std::size_t> ends;
};

Run heldRun(const SceneTextEdit& box) {
    const JoinedText& held = box.joinedText();
    Run run{held.bytes(0, held.size()), {}};
    run.ends.reserve(static_cast<std::size_t>(held.paragraphCount()));
    for (int p = 0; p < held.paragraphCount(); ++p) run.ends.push_back(held.paragraphEnd(p));
    return run;
}

// ---- Text1 of the main window ----

void BM_Text1_ShowRun(benchmark::State& state) {
    Windows& w = windows();
    w.showRecords(static_cast<int>(state.range(0)));
    const Run run = heldRun(w.text1());
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string text = run.text;
        PaintWatch watch(w.text1().viewport());
        state.ResumeTiming();
        const auto start = Clock::now();
        w.form1.showSceneText(std::move(text), run.ends);
        untilPainted(watch);
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    if (w.text1().joinedText().size() != run.text.size()) state.SkipWithError("not shown whole");
    reportTarget(state, total, kFirstPaint);
    state.counters["bytes"] = static_cast<double>(run.text.size());
}
BENCHMARK(BM_Text1_ShowRun)
    ->ArgName("records")
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One action on Text1 while it shows the run, until it has painted.
enum class Action { Keystroke, Scroll, SelectAll, Copy };

void timeAction(benchmark::State& state, QAbstractScrollArea& box, QWidget& painted,
                Action action) {
    box.setFocus();
    settle();
    bool atEnd = false;
    double total = 0;
    for (auto _ : state) {
        PaintWatch watch(&painted);
        const auto start = Clock::now();
        switch (action) {
            case Action::Keystroke:
                press(box, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                untilPainted(watch);
                break;
            case Action::Scroll:
                atEnd = !atEnd;
                box.verticalScrollBar()->setValue(atEnd ? box.verticalScrollBar()->maximum() : 0);
                untilPainted(watch);
                break;
            case Action::SelectAll:
                press(box, Qt::Key_A, Qt::ControlModifier);
                untilPainted(watch);
                break;
            case Action::Copy:
                // Until another program has the text: the copy is made when it is pasted.
                press(box, Qt::Key_C, Qt::ControlModifier);
                benchmark::DoNotOptimize(QApplication::clipboard()->text().size());
                break;
        }
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        if (action == Action::SelectAll) {
            state.PauseTiming();
            press(box, Qt::Key_Home, Qt::ControlModifier);
            settle();
            state.ResumeTiming();
        }
    }
    const double targets[] = {kInput, kInput, kInput, kCopy};
    reportTarget(state, total, targets[static_cast<int>(action)]);
}

void BM_Text1_Action(benchmark::State& state) {
    Windows& w = windows();
    w.showRecords(static_cast<int>(state.range(0)));
    SceneTextEdit& box = w.text1();
    const auto action = static_cast<Action>(state.range(1));
    if (action == Action::Keystroke) box.setCursorPosition(box.joinedText().size());
    if (action == Action::Copy) box.selectAll();
    timeAction(state, box, *box.viewport(), action);
}
BENCHMARK(BM_Text1_Action)
    ->ArgNames({"records", "action"})
    ->ArgsProduct({{1'000'000, 4'000'000}, {0, 1, 2, 3}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// ---- Text1 of the map window ----

void BM_MapText1_ShowRun(benchmark::State& state) {
    Windows& w = windows();
    w.showMapRecords(static_cast<int>(state.range(0)));
    LongLineEdit& box = w.mapText1();
    const std::string run = box.joinedText().bytes(0, box.joinedText().size());
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        box.setText(QStringLiteral("Text1"));
        settle();
        std::string text = run;
        PaintWatch watch(&box);
        state.ResumeTiming();
        const auto start = Clock::now();
        w.form2.showSceneText(std::move(text));
        untilPainted(watch);
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    if (box.joinedText().size() != run.size()) state.SkipWithError("not shown whole");
    reportTarget(state, total, kFirstPaint);
    state.counters["bytes"] = static_cast<double>(run.size());
}
BENCHMARK(BM_MapText1_ShowRun)
    ->ArgName("records")
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_MapText1_Action(benchmark::State& state) {
    Windows& w = windows();
    w.showMapRecords(static_cast<int>(state.range(0)));
    LongLineEdit& box = w.mapText1();
    box.setFocus();
    settle();
    const int action = static_cast<int>(state.range(1));
    if (action == 0) box.setCursorPosition(box.text().size() / 2);
    if (action == 2) box.selectAll();
    double total = 0;
    for (auto _ : state) {
        PaintWatch watch(&box);
        const auto start = Clock::now();
        if (action == 0) {
            press(box, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            untilPainted(watch);
        } else if (action == 1) {
            press(box, Qt::Key_A, Qt::ControlModifier);
            untilPainted(watch);
        } else {
            press(box, Qt::Key_C, Qt::ControlModifier);
            benchmark::DoNotOptimize(QApplication::clipboard()->text().size());
        }
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
        if (action == 1) {
            state.PauseTiming();
            press(box, Qt::Key_Home);
            settle();
            state.ResumeTiming();
        }
    }
    reportTarget(state, total, action == 2 ? kCopy : kInput);
    state.counters["bytes"] = static_cast<double>(box.joinedText().size());
}
BENCHMARK(BM_MapText1_Action)
    ->ArgNames({"records", "action"})
    ->ArgsProduct({{1'000'000, 4'000'000}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// ---- A single-line box holding megabytes ----

// "# of Trees" with a pasted text of `range(0)` characters, focused: a repaint (as the caret's
// blinking asks for), and a keystroke in the middle, each until painted.
void BM_NumberBox_Action(benchmark::State& state) {
    Windows& w = windows();
    auto& box = Windows::control<QLineEdit>(w.form1, "Text2");
    const QString before = box.text();
    QApplication::clipboard()->setText(QString(static_cast<qsizetype>(state.range(0)), u'7'));
    box.setFocus();
    box.selectAll();
    press(box, Qt::Key_V, Qt::ControlModifier);
    box.setCursorPosition(static_cast<int>(box.text().size() / 2));
    settle();
    const bool typing = state.range(1) != 0;
    double total = 0;
    for (auto _ : state) {
        PaintWatch watch(&box);
        const auto start = Clock::now();
        if (typing)
            press(box, Qt::Key_8, Qt::NoModifier, QStringLiteral("8"));
        else
            box.update();
        untilPainted(watch);
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    reportTarget(state, total, kInput);
    state.counters["chars"] = static_cast<double>(box.text().size());
    box.setText(before);
    QApplication::clipboard()->clear();
}
BENCHMARK(BM_NumberBox_Action)
    ->ArgNames({"chars", "typing"})
    ->ArgsProduct({{10'000'000, 100'000'000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// ---- RichTextBox1 ----

// The dump of a 2001 × 2001 map handed to the box: until its first paint, and until the
// window is idle with the end of the text in view.
void BM_RichTextBox1_Dump2001(benchmark::State& state) {
    Windows& w = windows();
    w.showDump(2001);
    RichTextBox& box = w.richTextBox1();
    const std::string dump = box.joinedText().bytes(0, box.joinedText().size());
    const bool toIdle = state.range(0) != 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        box.setText(QStringLiteral("RichTextBox1"));
        box.setFocus();
        settle();
        PaintWatch watch(box.viewport());
        state.ResumeTiming();
        const auto start = Clock::now();
        w.form2.showDump(dump);
        untilPainted(watch);
        if (toIdle) {
            PaintWatch end(box.viewport());
            press(box, Qt::Key_End, Qt::ControlModifier);
            untilPainted(end);
            untilIdle();
        }
        const double elapsed = seconds(start);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    if (box.joinedText().size() != dump.size()) state.SkipWithError("the dump is not whole");
    reportTarget(state, total, toIdle ? kIdle : kFirstPaint);
    state.counters["bytes"] = static_cast<double>(dump.size());
}
BENCHMARK(BM_RichTextBox1_Dump2001)
    ->ArgName("to_idle")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_RichTextBox1_Action(benchmark::State& state) {
    Windows& w = windows();
    w.showDump(2001);
    RichTextBox& box = w.richTextBox1();
    const auto action = static_cast<Action>(state.range(0));
    if (action == Action::Keystroke) box.setCursorPosition(box.joinedText().size() / 2);
    if (action == Action::Copy) box.selectAll();
    timeAction(state, box, *box.viewport(), action);
}
BENCHMARK(BM_RichTextBox1_Action)
    ->ArgName("action")
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace quillow

int main(int argc, char** argv) { return quillow::bench::runWindowBenchmarks(argc, argv); }
