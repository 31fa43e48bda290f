// SPDX-License-Identifier: MIT
// The program built without the windows: every command, and a word instead of a window.
#include "cli/commandline.h"

#include <iostream>

int main(int argc, char* argv[]) {
    if (quillow::cli::wantsCommandLine(argc, argv)) return quillow::cli::runCommandLine(argc, argv);
    std::cerr << "quillow: this build has no windows (built with -DQUILLOW_BUILD_UI=OFF); give a "
                 "command, or see quillow --help.\n";
    return quillow::cli::kBadInput;
}
