// SPDX-License-Identifier: MIT
#pragma once

#include "field/altitude.h"

#include <string>
#include <string_view>

namespace quillow {

// What the user typed and checked for one "Generate Field" run: the texts as typed, each
// beside the label the user reads next to it, which messages name. The run parses a text
// only when it first needs it, in a fixed order, so that of two bad texts the same one is
// named first whoever fills the struct. A default-made struct holds the main window's start.
struct FieldInputs {
    static constexpr std::string_view kCountLabel = "# of Trees";
    std::string count = "5";
    static constexpr std::string_view kLowSizeLabel = "Tree Low Size";
    std::string lowSize = "0.5";
    static constexpr std::string_view kHighSizeLabel = "Tree High Size";
    std::string highSize = "2";
    static constexpr std::string_view kFieldXLabel = "Field X Size";
    std::string fieldX = "500";
    static constexpr std::string_view kFieldYLabel = "Field Y Size";
    std::string fieldY = "500";
    static constexpr std::string_view kZSizeLabel = "Field Z Size";
    std::string zSize = "Text7";  // the box's start text, which is no number

    bool multipleObjects = false;   // "Use Multiple Objects"
    bool castShadows = false;       // "These Objects Cast Shadows"
    bool receiveShadows = false;    // "These Objects Receive Shadows"
    bool useZPlane = false;         // "Use Z Plane"
    bool altitudeCreation = false;  // "Altitude Creation" checked or grayed
    // The first selected of the surface options, in the order of AltitudeSurface.
    AltitudeSurface surface = AltitudeSurface::None;
};

}  // namespace quillow
