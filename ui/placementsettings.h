// SPDX-License-Identifier: MIT
#pragma once

#include "core/placement.h"

#include <QString>

namespace quillow {

// Whose options: each window keeps its own, the band only the map window's.
enum class PlacementScope { Field, Map };

// The placement options as the options dialog shows and QSettings keeps them: every value,
// also the band's heights while the band is off. Everything starts off.
struct PlacementSettings {
    double rotation = 0;
    double tilt = 0;
    double spacing = 0;
    QString seed;  // blank: no seed
    bool bandOn = false;
    int bandLow = 0;
    int bandHigh = 255;
    bool slopeOn = false;
    double slopeLow = 0;
    double slopeHigh = 90;
    double align = 0;
    double alignMax = 90;
    double clumpSize = 0;
    double clumpContrast = 1;
    QString densityPath;  // the density map's image: blank for none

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
