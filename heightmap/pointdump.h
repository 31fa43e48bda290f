// SPDX-License-Identifier: MIT
// The point dump: every cell of the height map as "(x h y) ", column by column, for the
// window's rich text box.
#pragma once

#include "heightmap/heightmap.h"
#include "core/progress.h"
#include "heightmap/mapinputs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillow {

// The first phase of a dump: which cells it writes and how long its text is. Columns run
// from 0 to the whole part of the field X size and rows likewise from the Y size, limited to
// the grid. `progress` gets the last column once they are all measured: nothing repaints in
// between, so one value shows what counting every column would.
//
// ConversionError or OverflowError for a size text that is not a 32-bit number (X first),
// IndexError without a grid, TooLargeError when the text would not fit in memory. Nothing has
// been written when one of them stops the dump. A dump that cannot fit even with one digit
// for every height is refused before a cell is read.
class DumpLayout {
  public:
    DumpLayout(const HeightMap& map, const MapSizeInputs& size, const Progress& progress = {});

    const HeightMap& map() const { return mMap; }
    std::int32_t lastX() const { return mLastX; }           // -1: no column
    std::int32_t lastY() const { return mLastY; }           // -1: no row
    std::size_t size() const { return mSize; }              // characters of the text
    std::uint64_t rowDigits() const { return mRowDigits; }  // of the y of one column

  private:
    const HeightMap& mMap;
    std::int32_t mLastX = -1;
    std::int32_t mLastY = -1;
    std::size_t mSize = 0;
    std::uint64_t mRowDigits = 0;
};

// The text of a dump in one block. Tens of megabytes for a large map, so it is written
// straight into fresh memory, without the zero-filling a std::string would do first.
class DumpText {
  public:
    DumpText() = default;
    explicit DumpText(std::size_t capacity) : mData(new char[capacity]), mCapacity(capacity) {}

    const char* data() const { return mData.get(); }
    char* data() { return mData.get(); }
    std::size_t size() const { return mSize; }
    std::size_t capacity() const { return mCapacity; }
    std::string_view view() const { return {mData.get(), mSize}; }
    operator std::string_view() const { return view(); }

    void setSize(std::size_t size) { mSize = size; }
    // Room for at least `capacity` characters, keeping the text.
    void grow(std::size_t capacity);

  private:
    std::unique_ptr<char[]> mData;
    std::size_t mCapacity = 0;
    std::size_t mSize = 0;
};

// The second phase: the text of the cells of `layout`, which replaces the box's text,
// written on several threads for a large map. `progress` gets the last column again.
DumpText writeDump(const DumpLayout& layout, const Progress& progress = {});

// Both phases, as the dump's button runs them.
DumpText pointDump(const HeightMap& map, const MapSizeInputs& size, const Progress& progress = {});

}  // namespace quillow
