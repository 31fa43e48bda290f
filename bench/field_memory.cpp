// SPDX-License-Identifier: MIT
// One "Generate Field" run answered No, without a window, for measuring the program's peak
// memory from outside (scripts/bench-memory.sh runs it under /usr/bin/time -v). The argument
// is the number of records; 0 starts and ends without a run, for the idle size. Prints the
// size of the text it made.
#include "field/fieldgenerator.h"
#include "defaultwindow.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

using namespace quillow;
using quillow::bench::DefaultWindow;

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
    std::size_t bytes = 0;
    if (records > 0) {
        DefaultWindow window(std::to_string(records - 1));
        ObjectNameList names;
        RandomSource random;
        FieldGenerator generator(window.inputs, window.dialogs, names, random, window.files);
        const FieldOutput output = generator.run();
        bytes = output.scene.text.size();
    }
    std::printf("records %ld\ntext_bytes %zu\n", records, bytes);
    return 0;
}
