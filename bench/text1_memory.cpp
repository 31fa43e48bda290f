// SPDX-License-Identifier: MIT
// The main window showing one "Generate Field" run answered No, for measuring what Text1
// holds (scripts/bench-memory.sh runs it). The argument is the number of records; 0 shows the
// window without a run, for the idle size. Prints the text's size and the resident size
// while the run is shown, and after select all and copy.
#include "tests/support/fakes.h"
#include "ui/form1.h"
#include "textbox/scenetextedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>

using namespace quillow;

namespace {

// The resident size now, in kB.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return 0;
}

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long records = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    ObjectNameList names;
    RandomSource random;
    testing::SteadyDialogs dialogs{std::string()};
    Form1 form(names, random);
    form.setDialogs(&dialogs);
    form.show();
    settle();
    auto& box = *form.findChild<SceneTextEdit*>(QStringLiteral("Text1"));
    if (records > 0) {
        form.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QString::number(records - 1));
        form.findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
        if (!dialogs.failure.empty()) std::fprintf(stderr, "%s\n", dialogs.failure.c_str());
    }
    settle();
    const long shown = residentKb();
    box.setFocus();
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_C}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(&box, &press);
    }
    settle();
    const long copied = residentKb();
    std::printf("records %ld\ntext_bytes %llu\nshown_kb %ld\ncopied_kb %ld\n", records,
                static_cast<unsigned long long>(box.joinedText().size()), shown, copied);
    return 0;
}
