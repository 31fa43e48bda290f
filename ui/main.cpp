// SPDX-License-Identifier: MIT
#include "ui/quillowapp.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillow"));
    QApplication::setDesktopFileName(QStringLiteral("quillow"));
    quillow::QuillowApp quillow;
    quillow.start();
    return app.exec();
}
