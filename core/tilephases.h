// SPDX-License-Identifier: MIT
#pragma once

#include "core/parallel/team.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillow {

// Runs `placeTile(t)` for every tile that holds records (tile t holds those from
// tileStart[t] to tileStart[t + 1]), in four phases by the parity of the tiles' row and
// column: no two tiles placed at once touch, so each reads and adds only its own.
template <class PlaceTile>
void placeInTilePhases(std::int64_t tileRows, std::int64_t tileColumns,
                       std::span<const std::size_t> tileStart, unsigned threads,
                       PlaceTile&& placeTile) {
    for (std::int64_t phase = 0; phase < 4; ++phase) {
        std::vector<std::size_t> tiles;
        for (std::int64_t tr = phase / 2; tr < tileRows; tr += 2)
            for (std::int64_t tc = phase % 2; tc < tileColumns; tc += 2) {
                const auto t = static_cast<std::size_t>(tr * tileColumns + tc);
                if (tileStart[t + 1] > tileStart[t]) tiles.push_back(t);
            }
        runParts(std::min(threads, static_cast<unsigned>(std::max<std::size_t>(tiles.size(), 1))),
                 tiles.size(), [&](std::size_t i) { placeTile(tiles[i]); });
    }
}

}  // namespace quillow
