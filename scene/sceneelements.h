// SPDX-License-Identifier: MIT
// Where a scene's elements stand, for keeping a run's objects away from them.
#pragma once

#include "core/clearings.h"
#include "scene/an8document.h"

#include <string_view>
#include <vector>

namespace quillow::scene {

// The ground-plane places (loc's x and z) of every element of the scene but cameras and
// lights, and but those named `prefix` and digits when a prefix is given (a run that replaces
// them). An element without `loc` stands at the origin.
std::vector<GroundPoint> elementPlaces(const An8Document& file, std::uint32_t scene,
                                       std::string_view prefix = {});

}  // namespace quillow::scene
