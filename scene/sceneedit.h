// SPDX-License-Identifier: MIT
// Edits of a scene file that change only the bytes they must: a run's records inserted into
// a scene (replacing an earlier insert), the ground added as an object and its element.
#pragma once

#include "scene/an8document.h"
#include "scene/records.h"
#include "scene/terrain.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::scene {

class TextOut;

inline constexpr std::string_view kDefaultPrefix = "eobject";

// The new bytes of a file and what changed.
struct SceneEdit {
    std::string bytes;
    std::size_t inserted = 0;
    std::size_t removed = 0;
    std::int64_t firstNumber = 0;  // the first inserted record's number after the prefix
};

// A file's new bytes as its own bytes with some ranges replaced by new text: joined into one
// string, or handed on a piece at a time, the file's own bytes as ranges of them and the new
// text as it is made, so that the new bytes are never held whole. It reads the document's
// bytes and what the edit was planned from (the records, the ground) when it writes.
class EditPlan {
  public:
    // Bytes [begin, end) of the file replaced by what `write` appends.
    struct Piece {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::function<void(TextOut&)> write;
    };
    EditPlan() = default;
    // `added`: about how many bytes the pieces add, for join's room.
    EditPlan(std::string_view bytes, std::vector<Piece> pieces, std::size_t added);

    std::string join() const;
    void write(TextOut& out) const;
    void stream(const std::function<void(std::string_view)>& sink) const;

  private:
    std::string_view mBytes;
    std::vector<Piece> mPieces;
    std::size_t mAdded = 0;
};

// An edit's counts (its bytes left empty) and the plan of its bytes.
struct PlannedEdit {
    SceneEdit edit;
    EditPlan plan;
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
PlannedEdit planInsert(const An8Document& file, const RecordSet& records,
                       const InsertRequest& request);

// The file without the scene's objectelements named `prefix` and digits, an earlier insert;
// IndexError when the scene holds none.
SceneEdit removeRecords(const An8Document& file, std::string_view scene, std::string_view prefix);
PlannedEdit planRemove(const An8Document& file, std::string_view scene, std::string_view prefix);

// The records joined, each with its altitude (the middle number of `loc`) made the ground's
// height under its x and y, and every other byte as it was: a field's surface is curved, its
// ground flat triangles, and a map run's objects may stand on their cells' steps.
std::string recordsOnGround(const RecordSet& records, const TerrainGrid& grid);

// The object the ground is written as, unless told otherwise; not one of the run's objects.
inline constexpr std::string_view kTerrainObjectName = "terrain";

struct TerrainRequest {
    std::string scene;
    std::string objectName{kTerrainObjectName};
    // An object of that name already there is replaced; otherwise it is a failure.
    bool replaceObject = false;
};

bool hasObject(const An8Document& file, std::string_view objectName);

// The file with the grid as a new `object` after the last object (before the figures,
// sequences and scenes when there is none), and an element of it at the origin in the
// scene, unless the scene already shows the object.
SceneEdit addTerrain(const An8Document& file, const TerrainGrid& grid,
                     const TerrainRequest& request);
PlannedEdit planTerrain(const An8Document& file, const TerrainGrid& grid,
                        const TerrainRequest& request);

// addTerrain, then insertRecords on the bytes it gives, as one plan on the file as it is:
// the same bytes without a second reading of the file. None where the two steps would not
// be the same on the file as it is (the scene's closing brace shares its line with other
// text, or the prefix names the ground's element): then the caller takes the two steps.
struct PlannedPlant {
    SceneEdit terrain;
    SceneEdit records;
    EditPlan plan;
};
std::optional<PlannedPlant> planPlant(const An8Document& file, const TerrainGrid& grid,
                                      const TerrainRequest& terrain, const RecordSet& records,
                                      const InsertRequest& request);

}  // namespace quillow::scene
