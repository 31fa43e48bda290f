// SPDX-License-Identifier: MIT
// The height map library: the map window's logic without the window.
//
// The map window keeps one HeightMap and the picture's size in twips. "Update Map"
// (updateMap, picture.h) turns the two field size texts into that size and a fresh all-zero
// grid; a press on the picture (circlebrush.h) validates the brush texts, gives the disc to
// draw, and UpCircle raises the cells under it; "Show Heights" (showHeights, picture.h)
// turns the grid into an image to lay over the picture. "Generate Code!" (MapGenerator) and
// the point dump (DumpLayout) only read the grid and hand back text. One cell is 10 twips square.
#pragma once

#include "core/memorybudget.h"
#include "heightmap/densitylayer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

namespace quillow {

// The indices 0 (or `first`) to `last`, both ends included, for a range-for loop. The count
// runs in 64 bits, so the loop ends also when `last` is the largest 32-bit index; a `last`
// below the first gives no index.
class IndexRange {
  public:
    class Iterator {
      public:
        explicit Iterator(std::int64_t at) : mAt(at) {}
        std::int32_t operator*() const { return static_cast<std::int32_t>(mAt); }
        Iterator& operator++() {
            ++mAt;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

      private:
        std::int64_t mAt;
    };

    explicit IndexRange(std::int32_t last) : IndexRange(0, last) {}
    // `first` to `last`; none when last < first.
    IndexRange(std::int32_t first, std::int32_t last)
        : mBegin(first), mEnd(std::max<std::int64_t>(std::int64_t{last} + 1, first)) {}
    Iterator begin() const { return Iterator(mBegin); }
    Iterator end() const { return Iterator(mEnd); }
    std::int64_t size() const { return mEnd - mBegin; }

  private:
    std::int64_t mBegin;
    std::int64_t mEnd;
};

// Fine heights are 16-bit levels over the same 0..255: 257 levels a unit, so that byte height
// b is level 257 b exactly and a 16-bit grey image's levels are the heights as they stand.
inline constexpr std::uint32_t kLevelsPerUnit = 257;
inline constexpr std::uint16_t kTopLevel = 65535;

// The byte height nearest a level, halves up: 0 -> 0, 65535 -> 255.
inline std::uint8_t byteOfLevel(std::uint16_t level) {
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(level) * 255u + 32767u) / 65535u);
}
// The height a level stands for.
inline double heightOfLevel(std::uint16_t level) {
    return static_cast<double>(level) / kLevelsPerUnit;
}

// A grid of byte heights, x in 0..maxX and y in 0..maxY, both ends included. Each column
// (one x, every y) lies contiguous in one block of bytes.
//
// A fine map (from a 16-bit image, the noise generator or erosion) keeps beside the bytes a
// plane of 16-bit levels laid out alike; its bytes are then the levels rounded, so what reads
// bytes (the brush's discs, "Show Heights", the dump) reads them as a byte import would have
// made them. A byte map has no such plane and costs and behaves as it always has.
class HeightMap {
  public:
    // Discards the old grid for an all-zero one. IndexError for a negative index,
    // TooLargeError when the block cannot be had within `budget` and the memory the old grid
    // gives back; the old grid stays in both cases.
    void recreate(std::int32_t maxX, std::int32_t maxY,
                  const MemoryBudget& budget = MemoryBudget::freeNow());
    // A grid of these extents whose columns all share one block of maxY + 1 bytes, so that a
    // cell written shows in that row of every column. For tests and fuzzers: it reaches the
    // largest indices (2^31 columns) with the memory of one column.
    static HeightMap sharingColumns(std::int32_t maxX, std::int32_t maxY);

    // IndexError outside the grid or without one.
    std::uint8_t heightAt(std::int32_t x, std::int32_t y) const { return mCells[offset(x, y)]; }
    // On a fine map the level becomes the byte's own.
    void setHeight(std::int32_t x, std::int32_t y, std::uint8_t height) {
        const std::size_t at = offset(x, y);
        mCells[at] = height;
        if (mLevels) mLevels[at] = static_cast<std::uint16_t>(height * kLevelsPerUnit);
    }

    // A copy of the grid and its levels. TooLargeError when it does not fit within `budget`.
    HeightMap copied(const MemoryBudget& budget = MemoryBudget::freeNow()) const;

    // Whether the map holds 16-bit levels.
    bool isFine() const { return mLevels != nullptr; }
    // Gives a byte map its plane of levels, each its byte's; nothing on a fine map.
    // TooLargeError when the plane does not fit within `budget`; the map stays as it was.
    void makeFine(const MemoryBudget& budget = MemoryBudget::freeNow());
    // The cell's level: on a byte map its byte's. IndexError outside the grid.
    std::uint16_t levelAt(std::int32_t x, std::int32_t y) const {
        const std::size_t at = offset(x, y);
        return mLevels ? mLevels[at] : static_cast<std::uint16_t>(mCells[at] * kLevelsPerUnit);
    }
    // The cell's height at its full precision.
    double preciseHeightAt(std::int32_t x, std::int32_t y) const {
        return heightOfLevel(levelAt(x, y));
    }
    // Sets the level and its byte; makes the map fine first. IndexError outside the grid.
    void setLevel(std::int32_t x, std::int32_t y, std::uint16_t level) {
        const std::size_t at = offset(x, y);
        if (!mLevels) makeFine();
        mLevels[at] = level;
        mCells[at] = byteOfLevel(level);
    }
    // The levels of column x from y = 0 to maxY; only on a fine map (else empty).
    std::span<const std::uint16_t> levels(std::int32_t x) const {
        if (!mLevels) return {};
        return {mLevels.get() + offset(x, 0), static_cast<std::size_t>(mMaxY) + 1};
    }
    std::span<std::uint16_t> levels(std::int32_t x) {
        if (!mLevels) return {};
        return {mLevels.get() + offset(x, 0), static_cast<std::size_t>(mMaxY) + 1};
    }
    // Sets every byte of a fine map from its level (after the levels were written directly).
    void roundLevels();

    // The density layer painted beside the heights, of the grid's extents; a new grid's is
    // 255 everywhere. Copied, moved and swapped with the heights.
    const DensityLayer& density() const { return mDensity; }
    DensityLayer& density() { return mDensity; }

    bool hasGrid() const { return mCells != nullptr; }
    // The memory the grid holds now: only the pages that have been written to, for the
    // system gives a fresh grid its memory as it is painted. The grid's size where the
    // system cannot tell.
    std::uint64_t residentBytes() const;
    bool contains(std::int64_t x, std::int64_t y) const {
        return hasGrid() && x >= 0 && y >= 0 && x <= mMaxX && y <= mMaxY;
    }
    std::int32_t maxX() const { return mMaxX; }
    std::int32_t maxY() const { return mMaxY; }
    // Every x, every y of the grid (none without one).
    IndexRange columns() const { return IndexRange(hasGrid() ? mMaxX : -1); }
    IndexRange rows() const { return IndexRange(hasGrid() ? mMaxY : -1); }
    // Whether the columns share their block (sharingColumns).
    bool sharesColumns() const { return hasGrid() && mColumnStride == 0; }

    // The heights of column x from y = 0 to maxY; IndexError outside the grid.
    std::span<const std::uint8_t> column(std::int32_t x) const {
        return {mCells.get() + offset(x, 0), static_cast<std::size_t>(mMaxY) + 1};
    }
    std::span<std::uint8_t> column(std::int32_t x) {
        return {mCells.get() + offset(x, 0), static_cast<std::size_t>(mMaxY) + 1};
    }

  private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };

    std::size_t offset(std::int32_t x, std::int32_t y) const {
        if (!contains(x, y)) throwOutside(x, y);
        return static_cast<std::size_t>(x) * mColumnStride + static_cast<std::size_t>(y);
    }
    std::uint64_t residentBytePlane(std::uint64_t size) const;
    [[noreturn]] void throwOutside(std::int64_t x, std::int64_t y) const;
    void allocate(std::int32_t maxX, std::int32_t maxY, std::uint64_t columnsBacked,
                  const MemoryBudget& budget);

    std::unique_ptr<std::uint8_t[], Free> mCells;
    std::unique_ptr<std::uint16_t[], Free> mLevels;  // a fine map's levels, else none
    DensityLayer mDensity;
    std::uint64_t mColumnsBacked = 0;
    std::int32_t mMaxX = 0;
    std::int32_t mMaxY = 0;
    std::size_t mColumnStride = 0;  // bytes from one column to the next: maxY + 1, or 0 shared
};

// The message of the index failure when there is no grid yet.
std::string noGridMessage();

}  // namespace quillow
