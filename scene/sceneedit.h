// SPDX-License-Identifier: MIT
// Edits of a scene file that change only the bytes they must: a run's records inserted into
// a scene (replacing an earlier insert), the ground added as an object and its element.
#pragma once

#include "scene/an8document.h"
#include "scene/records.h"
#include "scene/terrain.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillow::scene {

inline constexpr std::string_view kDefaultPrefix = "eobject";

// The new bytes of a file and what changed.
struct SceneEdit {
    std::string bytes;
    std::size_t inserted = 0;
    std::size_t removed = 0;
    std::int64_t firstNumber = 0;  // the first inserted record's number after the prefix
};

struct InsertRequest {
    std::string scene;
    std::string prefix = std::string(kDefaultPrefix);
    // Remove the scene's objectelements whose identifier is the prefix followed by digits,
    // with the elements inside them; ConversionError when one of those is not so named.
    bool replace = false;
};

// The scene's chunk; IndexError naming the scenes there are.
std::uint32_t requireScene(const An8Document& file, std::string_view scene);
// ConversionError for an empty prefix, one holding a control character, or one that is not
// UTF-8.
void checkPrefix(std::string_view prefix);
// How many elements a replacing insert would remove, those inside them included.
std::size_t countReplaced(const An8Document& file, std::string_view scene, std::string_view prefix);

// The file with `records` added just before the scene's closing brace, one sub-chunk a
// line, indented like the scene's other elements, in the file's own line ends. They are
// numbered on from the highest identifier of the prefix and digits left in the scene (from 0
// when there is none), so no identifier is taken twice; the object names, locations and
// flags stay as the records have them. Every other byte stays as it was.
SceneEdit insertRecords(const An8Document& file, const RecordSet& records,
                        const InsertRequest& request);

// The file without the scene's objectelements named `prefix` and digits, an earlier insert;
// IndexError when the scene holds none.
SceneEdit removeRecords(const An8Document& file, std::string_view scene, std::string_view prefix);

// The records joined, each with its altitude (the middle number of `loc`) made the ground's
// height under its x and y, and every other byte as it was: a field's surface is curved, its
// ground flat triangles, and a map run's objects may stand on their cells' steps.
std::string recordsOnGround(const RecordSet& records, const TerrainGrid& grid);

struct TerrainRequest {
    std::string scene;
    std::string objectName = "terrain";
    // An object of that name already there is replaced; otherwise it is a failure.
    bool replaceObject = false;
};

bool hasObject(const An8Document& file, std::string_view objectName);

// The file with the grid as a new `object` after the last object (before the figures,
// sequences and scenes when there is none), and an element of it at the origin in the
// scene, unless the scene already shows the object.
SceneEdit addTerrain(const An8Document& file, const TerrainGrid& grid,
                     const TerrainRequest& request);

}  // namespace quillow::scene
