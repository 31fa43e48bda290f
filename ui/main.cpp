// SPDX-License-Identifier: MIT
#include "cli/commandline.h"
#include "ui/quillowapp.h"
#include "textbox/textboxaccessible.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char* argv[]) {
    // A subcommand runs without a window, so without a display: no application object.
    if (quillow::cli::wantsCommandLine(argc, argv)) return quillow::cli::runCommandLine(argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillow"));
    QApplication::setApplicationName(QStringLiteral("Quillow"));
    // Options kept between starts: ~/.config/Quillow/Quillow.ini.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QApplication::setDesktopFileName(QStringLiteral("quillow"));
    quillow::installTextBoxAccessibility();
    quillow::QuillowApp quillow;
    quillow.start();
    return app.exec();
}
