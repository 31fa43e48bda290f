// SPDX-License-Identifier: MIT
#pragma once

#include "core/placement.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillow {

// One placed object as an Anim8or `objectelement` block. The numbers come already written.
struct ObjectElement {
    std::int64_t elementNumber = 0;
    std::string_view objectName;
    std::string_view xText;
    std::optional<std::string_view> altitudeText;  // none: a flat record
    std::string_view yText;
    std::string_view scaleText;
    bool castShadow = false;
    bool receiveShadows = false;
};

// The record's text: it begins and ends with one space and holds no line break of its own.
// A " or \ in the object name is written escaped (\" and \\).
std::string buildObjectElement(const ObjectElement& element);
void appendObjectElement(std::string& text, const ObjectElement& element);

// One record with its numbers not yet written: appending writes them straight into the
// text, as writeNumber writes them, with no string per number.
template <class Position, class Altitude>
struct ElementValues {
    std::int64_t elementNumber = 0;
    std::string_view objectName;
    Position x{};
    std::optional<Altitude> altitude;  // none: a flat record
    Position y{};
    double scale = 0;
    bool castShadow = false;
    bool receiveShadows = false;
    // none: no orientation chunk, as without placement options
    std::optional<Orientation> orientation;
};

// The field's records: every number a double.
using FieldElementValues = ElementValues<double, double>;
// The map's records: single-precision positions and a 16-bit altitude.
using MapElementValues = ElementValues<float, std::int16_t>;
// The map's records standing on the terrain between the cells: the altitude as a double.
using GroundElementValues = ElementValues<float, double>;

// The length of the shortest record there can be: an empty name, one-digit numbers, an
// altitude and no shadow flags. Worked out once.
std::size_t shortestRecordLength();

// The same text as appendObjectElement given each number as writeNumber writes it. An
// orientation goes between the location and the scale, as the format orders them:
// `loc { ( x alt y ) }  orientation { ( qx qy qz qw ) }  scale {  s }`.
void appendObjectElement(std::string& text, const FieldElementValues& element);
void appendObjectElement(std::string& text, const MapElementValues& element);
void appendObjectElement(std::string& text, const GroundElementValues& element);

}  // namespace quillow
