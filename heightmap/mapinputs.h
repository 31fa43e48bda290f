// SPDX-License-Identifier: MIT
// What the user typed and checked in the map window, as the height map library takes it: the
// texts as typed, each beside the label the user reads next to it, which messages name. Each
// action parses a text only when it first needs it, in a fixed order, so that of two bad texts
// the same one is named first whoever fills the struct. A default-made struct holds the map
// window's start.
#pragma once

#include <string>
#include <string_view>

namespace quillow {

// The field size texts, for "Update Map" and the point dump.
struct MapSizeInputs {
    static constexpr std::string_view kFieldXLabel = "Field X Size";
    std::string fieldX = "500";
    static constexpr std::string_view kFieldYLabel = "Field Y Size";
    std::string fieldY = "500";
};

// "Generate Code!".
struct MapInputs {
    static constexpr std::string_view kFieldXLabel = MapSizeInputs::kFieldXLabel;
    std::string fieldX = "500";
    static constexpr std::string_view kFieldYLabel = MapSizeInputs::kFieldYLabel;
    std::string fieldY = "500";
    static constexpr std::string_view kObjectCountLabel = "# of Objects";
    std::string objectCount;
    static constexpr std::string_view kHighSizeLabel = "Tree High Size";
    std::string highSize = "2";
    static constexpr std::string_view kLowSizeLabel = "Tree Low Size";
    std::string lowSize = "0.5";

    bool multipleObjects = false;  // "Use Multiple Objects"
    bool castShadows = false;      // "These Objects Cast Shadows"
    bool receiveShadows = false;   // "These Objects Receive Shadows"
};

// A press on the picture.
struct BrushInputs {
    static constexpr std::string_view kAltitudeLabel = "Set to Altitude";
    std::string altitude;
    static constexpr std::string_view kRadiusLabel = "Radius";
    std::string radius;
};

// The peaks text, read on its own as it changes.
inline constexpr std::string_view kPeaksLabel = "Peaks (1=Sharp, 10 = Flat)";

}  // namespace quillow
