// SPDX-License-Identifier: MIT
// A run's records, read from any of the program's text forms and checked to be a sequence of
// `objectelement` chunks; and every element's values, as the preview reads them back.
#pragma once

#include "core/placement.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::scene {

// What a fault in records is said of: "The records at line 1, column 5: ...".
inline constexpr std::string_view kRecordsSubject = "The records";

class RecordSet {
  public:
    // Reads the joined text Text1 holds, the saved file's quoted lines (CR LF or LF), or one
    // record per line. SyntaxError at the first position that is not part of an
    // `objectelement { "identifier" "object" loc { (x y z) } ... }` chunk, in the text's own
    // lines and columns; an empty text is refused too.
    static RecordSet parse(std::string text);

    std::size_t size() const { return mBegins.size(); }
    // Record i from `objectelement` to its closing brace.
    std::string_view record(std::size_t i) const;

  private:
    static bool checkInParallel(RecordSet& set);

    std::string mText;  // the given text, with the quotes of a quoted line made spaces
    std::vector<std::uint64_t> mBegins;
    std::vector<std::uint64_t> mEnds;
};

// The object names the records use, each once, in the order first met.
std::vector<std::string> objectNamesOf(const RecordSet& records);

// The values of one objectelement chunk, as the reader of a file or a record sees them.
struct ObjectElementValues {
    std::string identifier;
    std::string objectName;
    std::array<double, 3> loc{};
    std::optional<std::array<double, 4>> orientation;
    std::optional<double> scale;
    bool castShadow = false;
    bool receiveShadows = false;
};

// Reads an objectelement chunk's text. SyntaxError when it is none.
ObjectElementValues readObjectElement(std::string_view chunk);

// Appends `record` (a chunk RecordSet accepted) the way the modeller writes an element: the
// header line with `quotedIdentifier` in place of the record's own, then one sub-chunk per
// line at `subIndent`, then the closing brace at `indent`, each line ending in `lineEnd`.
void appendElementLines(std::string& out, std::string_view record,
                        std::string_view quotedIdentifier, std::string_view indent,
                        std::string_view subIndent, std::string_view lineEnd);

// The same with the record's own identifier.
void appendElementLines(std::string& out, std::string_view record, std::string_view indent,
                        std::string_view subIndent, std::string_view lineEnd);

// The records in the modeller's own layout, as an insert writes them into a scene: each one
// sub-chunk a line at a scene's indents, its own identifier kept, every line ending in
// `lineEnd`.
std::string modellerLayout(const RecordSet& records, std::string_view lineEnd = "\r\n");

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
// one per line, the saved file's quoted lines, or a whole scene, whose elements are read and
// whose other chunks are skipped. Each element is read by the rules of readObjectElement; a
// text without any gives no records. SyntaxError at the first fault, with its line and column.
SceneRecords readSceneRecords(std::string_view text);

}  // namespace quillow::scene
