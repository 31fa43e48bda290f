// SPDX-License-Identifier: MIT
#include "cli/speciescommand.h"

#include "cli/output.h"
#include "core/failure.h"
#include "scene/scenefiles.h"
#include "species/speciestable.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace quillow::cli {
namespace {}  // namespace

// Lists a scene file's objects as a starting species table: the flags are bound here, then
// runSpecies reads the names, drops the terrain and writes the table to the chosen output. CLI11
// keeps references to the fields of `flags`, so that object must outlive the parse.
void addSpeciesFlags(CLI::App& command, SpeciesFlags& flags) {
    command.add_option("--from-scene", flags.fromScene, "The scene file whose objects to list")
        ->type_name("FILE.an8")
        ->required();
    command.add_option("-o,--output", flags.output.path, "Write to FILE instead")
        ->type_name("FILE.json");
}

void runSpecies(const SpeciesFlags& flags, const Console& console) {
    std::vector<std::string> names = scene::objectNames(flags.fromScene);
    // The ground is not a kind of tree.
    std::erase(names, std::string(scene::kTerrainObjectName));
    if (names.empty())
        throw UsageError("the scene file " +
                         quoteForMessage(flags.fromScene, kShownPathCharacters) +
                         " has no object to make a species of.");
    // Opened only once there are names to write, so that a scene without objects ends in the error
    // above before any output is touched.
    const std::unique_ptr<Output> out = openOutput(flags.output.path, console.out);
    out->write(writeSpeciesTable(speciesTableFor(names)));
    out->finish();
}

}  // namespace quillow::cli
