// SPDX-License-Identifier: MIT
#pragma once

#include "core/placement.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

// One `objectelement` as read back: its location `( x altitude y )`, its scale and, when it
// has one, its orientation.
struct SceneObject {
    double x = 0;
    double altitude = 0;
    double y = 0;
    double scale = 1;
    std::optional<Orientation> orientation;
    std::uint32_t name = 0;           // index into SceneRecords::names
    std::uint32_t elementLength = 0;  // its element name in SceneRecords::elementNames
    std::size_t elementBegin = 0;
};

struct SceneRecords {
    std::vector<std::string> names;  // each object name once, in the order first met
    std::string elementNames;        // every element's name, one after the other
    std::vector<SceneObject> objects;

    std::string_view elementName(const SceneObject& o) const {
        return std::string_view(elementNames).substr(o.elementBegin, o.elementLength);
    }
};

// Reads every `objectelement` chunk of `text`: the records as a run writes them, joined or
// one per line, the saved file's quoted lines, or a whole scene, whose other chunks are
// skipped. Numbers may have a sign and an exponent; chunks a record does not need are
// skipped. A chunk that does not parse is a ConversionError giving its line and column.
SceneRecords readSceneRecords(std::string_view text);

}  // namespace quillow
