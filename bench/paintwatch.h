// SPDX-License-Identifier: MIT
// Timing windows: from an action to the end of the first paint after it.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace quillow::bench {

using Clock = std::chrono::steady_clock;

// Notes when `widget` is painted.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QWidget* widget) : mWidget(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override {
        if (mWidget) mWidget->removeEventFilter(this);
    }
    bool painted = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }

  private:
    QPointer<QWidget> mWidget;
};

// Runs the event loop until `watch` has seen a paint; the paint is over when this returns.
inline void untilPainted(PaintWatch& watch) {
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Lets pending layout and paint events run before a measurement starts.
inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A benchmark program's main for window benchmarks: on the platform QT_QPA_PLATFORM names
// (scripts/bench.sh gives a real X server where it can), else offscreen, which needs no display.
inline int runWindowBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The mean time of an iteration, `totalSeconds` over them all, as a share of its target.
inline void reportTarget(benchmark::State& state, double totalSeconds, double targetSeconds) {
    const double mean = totalSeconds / static_cast<double>(state.iterations());
    state.counters["of_target"] = mean / targetSeconds;
    state.counters["target_s"] = targetSeconds;
}

}  // namespace quillow::bench
