// SPDX-License-Identifier: MIT
#include "cli/speciescommand.h"

#include "cli/output.h"
#include "core/failure.h"
#include "scene/scenefiles.h"
#include "species/speciestable.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace quillow::cli {
namespace {

constexpr const char* kSpeciesExample = R"(Example, a table to edit, then a run of it:
  quillow species --from-scene forest.an8 -o forest.json
  quillow field --trees 999 --species forest.json)";

// The ground Export Terrain writes is not a kind of tree.
constexpr std::string_view kTerrainName = "terrain";

}  // namespace

CLI::App* addSpeciesCommand(CLI::App& app, SpeciesFlags& flags) {
    CLI::App* command = app.add_subcommand(
        "species", "A species table to edit by hand: one row per object of a scene file");
    command->footer(kSpeciesExample);
    command->add_option("--from-scene", flags.fromScene, "The scene file whose objects to list")
        ->type_name("FILE.an8")
        ->required();
    command->add_option("-o,--output", flags.output.path, "Write to FILE instead")
        ->type_name("FILE.json");
    return command;
}

void runSpecies(const SpeciesFlags& flags, const Console& console) {
    std::vector<std::string> names = scene::objectNames(flags.fromScene);
    std::erase(names, std::string(kTerrainName));
    if (names.empty())
        throw UsageError("the scene file " +
                         quoteForMessage(flags.fromScene, kShownPathCharacters) +
                         " has no object to make a species of.");
    const std::unique_ptr<Output> out = openOutput(flags.output.path, console.out);
    out->write(writeSpeciesTable(speciesTableFor(names)));
    out->finish();
}

}  // namespace quillow::cli
