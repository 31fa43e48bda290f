// SPDX-License-Identifier: MIT
#pragma once

#include "core/placement.h"
#include "core/storedsettings.h"

#include <QString>

namespace quillow {

// Whose options: each window keeps its own, the band only the map window's.
enum class PlacementScope { Field, Map };

// The placement options as the options dialog shows and QSettings keeps them: every value,
// also the band's heights while the band is off (a blank seed or density path: none).
// Everything starts off.
struct PlacementSettings : StoredPlacement {
    // What a run takes; a seed that does not read (only a hand-edited file has one) is none.
    PlacementOptions options(PlacementScope scope) const;
    bool operator==(const PlacementSettings&) const = default;

    // From QSettings(), group "placement/field" or "placement/map"; values out of range
    // read as off.
    static PlacementSettings load(PlacementScope scope);
    void save(PlacementScope scope) const;
};

// What is on, for the menu: "rotation 360°, tilt 5°, spacing 3, seed 42", or "all off"; the
// slope range, alignment, groves and density map before the seed.
QString describePlacement(const PlacementOptions& options);

}  // namespace quillow
