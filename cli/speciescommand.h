// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commands.h"

#include <string>

namespace CLI {
class App;
}

namespace quillow::cli {

// A starting species table from a scene file's objects.
struct SpeciesFlags {
    std::string fromScene;
    OutputFlags output;
};

// The species command's flags on `command`.
void addSpeciesFlags(CLI::App& command, SpeciesFlags& flags);
// One row per object of the file but its terrain, weight 1 and the windows' start sizes.
void runSpecies(const SpeciesFlags& flags, const Console& console);

}  // namespace quillow::cli
