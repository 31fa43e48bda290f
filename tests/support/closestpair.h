// SPDX-License-Identifier: MIT
#pragma once

#include "scene/records.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace quillow::testing {

// The closest two positions of the records on the ground plane, found by a sweep along x:
// independent of the generators' spacing grid.
inline double closestPair(const scene::SceneRecords& records) {
    std::vector<std::pair<double, double>> points;
    for (const scene::SceneObject& o : records.objects) points.emplace_back(o.x, o.y);
    std::sort(points.begin(), points.end());
    double best = INFINITY;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size() && points[j].first - points[i].first < best;
             ++j)
            best = std::min(best, std::hypot(points[j].first - points[i].first,
                                             points[j].second - points[i].second));
    return best;
}

}  // namespace quillow::testing
