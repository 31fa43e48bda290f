// SPDX-License-Identifier: MIT
// The real program's windows (QuillowApp, as quillow's main starts them) on the platform it is
// given: a 1,000,000-record "Generate Field" run answered No and shown in Text1, then Ctrl+A
// and Ctrl+C in Text1, each step followed by a second of idle event loop. Not a benchmark:
// scripts/bench-memory.sh runs it and reads the peak resident size (VmHWM) it prints after
// each step, with the size of the text shown.
#include "tests/support/fakes.h"
#include "ui/form1.h"
#include "ui/quillowapp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// The largest resident size so far, in kB.
long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

void idleFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void keyClick(QWidget* widget, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillow"));
    QApplication::setApplicationName(QStringLiteral("Quillow"));
    QTemporaryDir settings;  // never the user's own options
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    const long records = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;

    quillow::testing::SteadyDialogs dialogs;
    quillow::QuillowApp program;
    program.setDialogs(&dialogs);
    program.start();
    quillow::Form1& window = program.mainWindow();
    idleFor(1000);
    std::printf("platform %s\nidle_kb %ld\n", qPrintable(QGuiApplication::platformName()),
                peakKb());

    window.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QString::number(records - 1));
    window.findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
    if (!dialogs.failure.empty()) {
        std::fprintf(stderr, "failure: %s\n", dialogs.failure.c_str());
        return 1;
    }
    idleFor(1000);
    std::printf("shown_kb %ld\n", peakKb());

    auto* text1 = window.findChild<QWidget*>(QStringLiteral("Text1"));
    text1->setFocus();
    keyClick(text1, Qt::Key_A, QStringLiteral("\x01"));
    idleFor(1000);
    keyClick(text1, Qt::Key_C, QStringLiteral("\x03"));
    idleFor(1000);
    std::printf("copied_kb %ld\n", peakKb());
    // Read back only now: the copy it makes comes after both measures.
    std::printf("text_chars %lld\n",
                static_cast<long long>(QGuiApplication::clipboard()->text().size()));
    std::fflush(stdout);
    return 0;
}
