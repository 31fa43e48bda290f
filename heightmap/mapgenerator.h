// SPDX-License-Identifier: MIT
// "Generate Code!": objects scattered over random cells of the height map.
#pragma once

#include "core/controls.h"
#include "core/dialogs.h"
#include "core/objectnamelist.h"
#include "core/randomsource.h"
#include "heightmap/heightmap.h"
#include "heightmap/mapcontrols.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

inline constexpr std::string_view kMultiplierPrompt =
    "What Altitude Multiplier would you like?  Recommended Values: 1-50";

// The text of one run, for Text1, and where each record ends in it.
struct MapRun {
    std::string text;
    std::vector<std::size_t> recordEnds;  // offset just past record n, for n = 0, 1, ...
};

// One run of "Generate Code!". It asks for the multiplier, then builds records numbered
// from 0 while their count is below txtMax. Each control is read when a record first needs
// it; as the window cannot change while a run holds it, that is what reading it for every
// record gives. Each record lands at a random point of a random cell of the grid, with the
// cell's height times the multiplier as its altitude. A drawn cell index outside the grid is
// drawn again, that axis alone. The caption gets every record number that is a multiple of
// 100. Every value is drawn first, in the order of the records; the text is written after,
// on several threads for a long run.
//
// Failures (ConversionError, OverflowError, IndexError, TooLargeError) leave the run
// without a result, so Text1 keeps its text; IndexError when a size text leaves no cell of
// the grid to draw, or there is no grid yet.
class MapGenerator {
  public:
    MapGenerator(const Controls& controls, Dialogs& dialogs, const HeightMap& map,
                 const ObjectNameList& names, RandomSource& random)
        : mControls(controls), mDialogs(dialogs), mMap(map), mNames(names), mRandom(random) {}

    MapRun run(const CaptionProgress& progress = {});

  private:
    struct Setting;
    std::int16_t drawIndex(Setting& size, std::int32_t last, bool alongX);

    const Controls& mControls;
    Dialogs& mDialogs;
    const HeightMap& mMap;
    const ObjectNameList& mNames;
    RandomSource& mRandom;
};

}  // namespace quillow
