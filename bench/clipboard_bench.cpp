// SPDX-License-Identifier: MIT
// Text1's 1,000,000-record run pasted into another program on a real X server (scripts/bench.sh
// starts Xvfb): after Ctrl+A, Ctrl+C in the main window, `xclip -o` reads the clipboard while
// the window serves it. Beside it in the same run, xclip itself serves the same bytes to the
// same reader, each iteration taking its turn. Counters: "vs_xclip", the window's best time
// over xclip's best (target: 1.2 at most), and "peak_ratio", the window's peak resident size
// while serving, above its idle size, over the text (target: 1.5 at most). Beside them,
// "vs_qt_bytes": the window's time over Qt's clipboard serving the same bytes made beforehand
// as one QByteArray, the floor of any serving through QClipboard. The pasted bytes are checked
// against the text each time.
#include "support/fakes.h"
#include "paintwatch.h"
#include "support/windowdriver.h"
#include "textbox/scenetextedit.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace quillow {
namespace {

using bench::Clock;
using bench::seconds;
using bench::settle;

// A resident size of this process from /proc/self/status, in kB: "VmRSS" now, "VmHWM" the peak.
long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(field)) return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

// Starts the peak resident size afresh from the size now.
bool resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Runs `program` with `arguments`, its output into `output`, while this program's event loop
// goes on (it may be the one serving); the seconds it took, or a negative number on failure.
double runServing(const QString& program, const QStringList& arguments, const QString& output) {
    QProcess process;
    if (!output.isEmpty()) process.setStandardOutputFile(output);
    // The event loop waits for events as the program's does, so that the reader has the CPU.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    process.start(program, arguments);
    if (process.state() != QProcess::NotRunning) loop.exec();
    const double taken = seconds(start);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? taken : -1;
}

bool sameFiles(const QString& a, const QString& b) {
    return QProcess::execute(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b}) == 0;
}

void BM_Text1_PasteIntoAnotherProgram(benchmark::State& state) {
    if (QGuiApplication::platformName() != QLatin1StringView("xcb")) {
        state.SkipWithError("needs an X server: scripts/bench.sh starts Xvfb");
        return;
    }
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty()) {
        state.SkipWithError("needs xclip (scripts/install-deps.sh)");
        return;
    }
    const long records = state.range(0);
    ObjectNameList names;
    RandomSource random;
    testing::SteadyDialogs dialogs;
    Form1 form(names, random);
    form.setDialogs(&dialogs);
    form.show();
    settle();
    const long idleKb = statusKb("VmRSS:");
    const testing::WindowDriver window(form);
    window.setText("Text2", QString::number(records - 1));
    window.click("Command1");
    settle();
    auto& box = window.control<SceneTextEdit>("Text1");
    const std::uint64_t textBytes = box.joinedText().size();

    QTemporaryDir dir;
    const QString expected = dir.filePath(QStringLiteral("expected.txt"));
    const QString pasted = dir.filePath(QStringLiteral("pasted.txt"));
    {
        // A run is ASCII without carriage returns: the box reads it back as it holds it.
        QFile file(expected);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the expected text");
            return;
        }
        const JoinedText& text = box.joinedText();
        for (int p = 0; p < text.paragraphCount(); ++p) {
            const std::string_view bytes = text.paragraph(p);
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
    }
    const QStringList read{QStringLiteral("-selection"), QStringLiteral("clipboard"),
                           QStringLiteral("-o")};
    // The best of the iterations each way: the machine may be busy with other work.
    double windowSeconds = 1e9;
    double xclipSeconds = 1e9;
    double qtSeconds = 1e9;
    long peakKb = 0;
    for (auto _ : state) {
        // The window serves what Ctrl+A, Ctrl+C put on the clipboard.
        box.setFocus();
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_C}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
            QCoreApplication::sendEvent(&box, &press);
        }
        settle();
        if (!resetPeak()) {
            state.SkipWithError("cannot reset the peak resident size");
            return;
        }
        const double served = runServing(xclip, read, pasted);
        peakKb = std::max(peakKb, statusKb("VmHWM:"));
        if (served < 0 || !sameFiles(expected, pasted)) {
            state.SkipWithError("the pasted text differs from Text1's");
            return;
        }
        // xclip serves the same bytes, once, to the same reader.
        QProcess owner;
        owner.start(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                            QStringLiteral("-quiet"), QStringLiteral("-loops"), QStringLiteral("1"),
                            QStringLiteral("-i"), expected});
        const auto asked = Clock::now();
        while (QGuiApplication::clipboard()->ownsClipboard() && seconds(asked) < 10)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double byXclip = runServing(xclip, read, pasted);
        owner.waitForFinished(10000);
        if (byXclip < 0 || !sameFiles(expected, pasted)) {
            state.SkipWithError("xclip's paste failed");
            return;
        }
        // Qt's own clipboard serving the same bytes already made, whole: what serving through
        // it can reach at best.
        double byQt = 0;
        {
            QFile file(expected);
            if (!file.open(QIODevice::ReadOnly)) {
                state.SkipWithError("cannot read the expected text");
                return;
            }
            auto* whole = new QMimeData;
            const QByteArray bytes = file.readAll();
            whole->setData(QStringLiteral("text/plain"), bytes);
            whole->setData(QStringLiteral("text/plain;charset=utf-8"), bytes);
            QGuiApplication::clipboard()->setMimeData(whole);
            settle();
            byQt = runServing(xclip, read, pasted);
            QGuiApplication::clipboard()->clear();
        }
        if (byQt < 0 || !sameFiles(expected, pasted)) {
            state.SkipWithError("Qt's paste of the whole bytes failed");
            return;
        }
        state.SetIterationTime(served);
        windowSeconds = std::min(windowSeconds, served);
        xclipSeconds = std::min(xclipSeconds, byXclip);
        qtSeconds = std::min(qtSeconds, byQt);
    }
    state.counters["text_MB"] = static_cast<double>(textBytes) / 1e6;
    state.counters["window_ms"] = windowSeconds * 1e3;
    state.counters["xclip_ms"] = xclipSeconds * 1e3;
    state.counters["vs_xclip"] = windowSeconds / xclipSeconds;
    state.counters["qt_bytes_ms"] = qtSeconds * 1e3;
    state.counters["vs_qt_bytes"] = windowSeconds / qtSeconds;
    state.counters["idle_kb"] = static_cast<double>(idleKb);
    state.counters["peak_kb"] = static_cast<double>(peakKb);
    state.counters["peak_ratio"] =
        static_cast<double>(peakKb - idleKb) * 1024 / static_cast<double>(textBytes);
}
BENCHMARK(BM_Text1_PasteIntoAnotherProgram)
    ->ArgName("records")
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quillow

int main(int argc, char** argv) { return quillow::bench::runWindowBenchmarks(argc, argv); }
