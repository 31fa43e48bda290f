// SPDX-License-Identifier: MIT
#include "core/objectnamelist.h"
#include "core/randomsource.h"
#include "ui/form1.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillow"));
    // The program's one name list and random source, shared by every window.
    quillow::ObjectNameList names;
    quillow::RandomSource random;
    quillow::Form1 form1(names, random);
    form1.show();
    return app.exec();
}
