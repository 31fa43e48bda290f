// SPDX-License-Identifier: MIT
// The main of every window test: one QApplication for all cases.
#include "textbox/textboxaccessible.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // ctest lists the cases without a display and without the environment of a test run.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillow"));
    QApplication::setApplicationName(QStringLiteral("Quillow"));
    // Options the windows keep between starts go to a folder of this run, never to the
    // user's own settings, and every run starts with none.
    QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    quillow::installTextBoxAccessibility();
    return RUN_ALL_TESTS();
}
