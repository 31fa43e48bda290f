// SPDX-License-Identifier: MIT
#pragma once

#include "core/runvalues.h"
#include "scene/records.h"

#include <span>
#include <string>

namespace quillow {

// Renumbers the records' names so that `first` come first, in its order, each listed also
// when no record carries it; the other names follow in the order first met. The preview
// colours a name by its place, so a species table's rows keep their colours from run to run.
void putNamesFirst(scene::SceneRecords& records, std::span<const std::string> first);
void putNamesFirst(RunValues& values, std::span<const std::string> first);

}  // namespace quillow
