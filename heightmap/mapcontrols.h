// SPDX-License-Identifier: MIT
// The map window's controls as the height map library reads them: the objectName of each
// control, and the label the user sees beside it, which messages name.
#pragma once

#include <functional>
#include <string_view>

namespace quillow {

namespace mapcontrol {
inline constexpr std::string_view kFieldX = "Text5";
inline constexpr std::string_view kFieldY = "Text6";
inline constexpr std::string_view kAltitude = "txtAlt";
inline constexpr std::string_view kRadius = "txtRad";
inline constexpr std::string_view kPeaks = "txtSmallinator";
inline constexpr std::string_view kObjectCount = "txtMax";
inline constexpr std::string_view kHighSize = "Text4";
inline constexpr std::string_view kLowSize = "Text3";
inline constexpr std::string_view kMultipleObjects = "Check1";
inline constexpr std::string_view kCastShadows = "Check2";
inline constexpr std::string_view kReceiveShadows = "Check3";
}  // namespace mapcontrol

namespace maplabel {
inline constexpr std::string_view kFieldX = "Field X Size";
inline constexpr std::string_view kFieldY = "Field Y Size";
inline constexpr std::string_view kAltitude = "Set to Altitude";
inline constexpr std::string_view kRadius = "Radius";
inline constexpr std::string_view kPeaks = "Peaks (1=Sharp, 10 = Flat)";
inline constexpr std::string_view kObjectCount = "# of Objects";
inline constexpr std::string_view kHighSize = "Tree High Size";
inline constexpr std::string_view kLowSize = "Tree Low Size";
inline constexpr std::string_view kMultiplier = "Altitude Multiplier";
}  // namespace maplabel

// Receives the text a long run puts into the window's caption.
using CaptionProgress = std::function<void(std::string_view caption)>;

}  // namespace quillow
