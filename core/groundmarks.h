// SPDX-License-Identifier: MIT
// The clearings and paths drawn on the map: what a map run keeps clear, how they are kept
// between starts (as text), and how a menu names them.
#pragma once

#include "core/clearings.h"
#include "core/placement.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillow {

// Clearings and paths in map units (cell X covers x from X to X + 1, y downwards as the
// image rows), as `--clear X Y R` and `--path FILE` take them on a map.
struct GroundMarks {
    std::vector<Clearing> clearings;
    std::vector<GroundPath> paths;
    double pathWidth = 0;  // every path's width; 0 until one is chosen

    bool empty() const { return clearings.empty() && paths.empty(); }
    bool operator==(const GroundMarks&) const;
    // Adds the clearings and paths to a run's options; nothing when there are none.
    void addTo(PlacementOptions& options) const;
};

// "2 clearings, 1 path 6 wide", or "none".
std::string describeGroundMarks(const GroundMarks& marks);

// A clearing a line, "x y r", every number as it reads back exactly.
std::string writeClearingText(const std::vector<Clearing>& clearings);
// A path a line, x y pairs, as readPathText reads them; a text without paths is empty.
std::string writePathText(const std::vector<GroundPath>& paths);
// The clearings of writeClearingText's text: empty lines and lines starting with # are
// skipped. ConversionError starting with `label`, naming the line, for a line without three
// finite numbers or with a negative radius.
std::vector<Clearing> readClearingText(std::string_view text, std::string_view label);

}  // namespace quillow
