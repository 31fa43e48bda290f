// SPDX-License-Identifier: MIT
// The main of every window test: one QApplication for all cases.
#include <QApplication>

#include <gtest/gtest.h>

// Under AddressSanitizer: what the toolkit's libraries keep until the process ends (font
// caches, the platform plugin's registries) is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Core.so\n";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // ctest lists the cases without a display and without the environment of a test run.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
