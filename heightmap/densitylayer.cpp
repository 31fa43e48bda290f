// SPDX-License-Identifier: MIT
#include "heightmap/densitylayer.h"

#include "core/failure.h"
#include "core/memorybudget.h"

namespace quillow {

// Stores densities column by column and puts off taking memory until a value below 255 arrives or
// a whole mask is assigned. Until then an empty mValues stands for 255 everywhere. set and assign
// both keep mThinned equal to the number of cells below 255, which isPainted relies on. Sizes are
// held in 64 bits, as the last index plus 1 may not fit in 32.
DensityLayer::DensityLayer(std::int32_t maxX, std::int32_t maxY)
    : mColumns(maxX < 0 ? 0 : std::int64_t{maxX} + 1),
      mRows(maxY < 0 ? 0 : std::int64_t{maxY} + 1) {}

void DensityLayer::allocate() {
    const double cells = static_cast<double>(mColumns) * static_cast<double>(mRows);
    // Asked before mValues is touched, so a refusal leaves the layer as it was.
    requireMemory(cells, "The density layer of " + describeSize(mColumns, mRows) + " cells");
    mValues.assign(static_cast<std::size_t>(mColumns) * static_cast<std::size_t>(mRows), 255);
}

void DensityLayer::set(std::int32_t x, std::int32_t y, std::uint8_t value) {
    if (!contains(x, y)) return;
    if (mValues.empty()) {
        if (value == 255) return;
        allocate();
    }
    std::uint8_t& cell = mValues[offset(x, y)];
    // Only crossing 255 moves the count: 255 to 100 adds one, 100 to 50 changes nothing, 50 to 255
    // takes one off.
    if (cell == 255 && value != 255) ++mThinned;
    if (cell != 255 && value == 255) --mThinned;
    cell = value;
}

DensityMask DensityLayer::mask() const {
    const double cells = static_cast<double>(mColumns) * static_cast<double>(mRows);
    requireMemory(cells, "The painted density of " + describeSize(mColumns, mRows) + " cells");
    const auto width = static_cast<std::size_t>(mColumns);
    std::vector<std::uint8_t> values(width * static_cast<std::size_t>(mRows), 255);
    if (!mValues.empty()) {
        // Turns columns into rows: with 3 columns and 2 rows, cell (1, 0) goes from index 2 to
        // index 1.
        for (std::int64_t x = 0; x < mColumns; ++x)
            for (std::int64_t y = 0; y < mRows; ++y)
                values[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] =
                    mValues[static_cast<std::size_t>(x * mRows + y)];
    }
    return DensityMask(static_cast<std::int32_t>(mColumns), static_cast<std::int32_t>(mRows),
                       std::move(values));
}

void DensityLayer::assign(const DensityMask& mask) {
    if (mValues.empty()) allocate();
    // Counted afresh, and only once allocate can no longer fail.
    mThinned = 0;
    for (std::int64_t x = 0; x < mColumns; ++x)
        for (std::int64_t y = 0; y < mRows; ++y) {
            const std::uint8_t value =
                mask.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            mValues[static_cast<std::size_t>(x * mRows + y)] = value;
            if (value != 255) ++mThinned;
        }
}

}  // namespace quillow
