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

// A grid of byte heights, x in 0..maxX and y in 0..maxY, both ends included. Each column
// (one x, every y) lies contiguous in one block of bytes.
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
    void setHeight(std::int32_t x, std::int32_t y, std::uint8_t height) {
        mCells[offset(x, y)] = height;
    }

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
        void operator()(std::uint8_t* p) const { std::free(p); }
    };

    std::size_t offset(std::int32_t x, std::int32_t y) const {
        if (!contains(x, y)) throwOutside(x, y);
        return static_cast<std::size_t>(x) * mColumnStride + static_cast<std::size_t>(y);
    }
    [[noreturn]] void throwOutside(std::int64_t x, std::int64_t y) const;
    void allocate(std::int32_t maxX, std::int32_t maxY, std::uint64_t columnsBacked,
                  const MemoryBudget& budget);

    std::unique_ptr<std::uint8_t[], Free> mCells;
    std::int32_t mMaxX = 0;
    std::int32_t mMaxY = 0;
    std::size_t mColumnStride = 0;  // bytes from one column to the next: maxY + 1, or 0 shared
};

// The message of the index failure when there is no grid yet.
std::string noGridMessage();

}  // namespace quillow
