// SPDX-License-Identifier: MIT
#include "heightmap/pointdump.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/parallel/team.h"
#include "core/memorybudget.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace quillow {
namespace {

// A piece of a cell's text, padded so that it can be copied with one fixed-size move.
struct Piece {
    std::array<char, 15> text{};
    std::uint8_t length = 0;
};
static_assert(sizeof(Piece) == 16);

int digitCount(std::uint64_t value) {
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// "(x h y) " is "(" + x + " " + h + " " + y + ") ": five characters besides the digits.
constexpr std::size_t kCellFrame = 5;

Piece makePiece(std::int64_t value, std::string_view before, std::string_view after) {
    Piece piece;
    char* out = piece.text.data();
    out = std::copy(before.begin(), before.end(), out);
    out = std::to_chars(out, piece.text.data() + piece.text.size(), value).ptr;
    out = std::copy(after.begin(), after.end(), out);
    piece.length = static_cast<std::uint8_t>(out - piece.text.data());
    return piece;
}

// The last index the loop "0, 1, ... while index <= size" reaches, within the grid.
std::int32_t lastIndex(double size, std::int32_t gridLast) {
    if (!(size >= 0)) return -1;
    return static_cast<std::int32_t>(std::min<double>(std::floor(size), gridLast));
}

// How many of 0 .. last there are: 0 for a last below 0, 2^31 for the largest.
std::uint64_t countTo(std::int32_t last) {
    return last < 0 ? 0 : static_cast<std::uint64_t>(last) + 1;
}

// The digits of all the numbers 0 .. last together.
std::uint64_t digitsUpTo(std::int32_t last) {
    if (last < 0) return 0;
    const auto top = static_cast<std::uint64_t>(last);
    std::uint64_t digits = 1;  // 0
    // `from` stays below 10 * 2^31, far inside 64 bits.
    for (std::uint64_t from = 1, width = 1; from <= top; from *= 10, ++width)
        digits += (std::min(from * 10 - 1, top) - from + 1) * width;
    return digits;
}

// The characters of the first `rows` cells of column x; `rowDigits` counts the digits of
// all their y.
std::uint64_t columnSize(const HeightMap& map, std::int32_t x, std::uint64_t rows,
                         std::uint64_t rowDigits) {
    if (rows == 0) return 0;
    std::uint64_t heightDigits = rows;
    for (const std::uint8_t h : map.column(x).first(rows)) heightDigits += (h >= 10) + (h >= 100);
    const auto columnDigits = static_cast<std::uint64_t>(digitCount(static_cast<std::uint64_t>(x)));
    return rows * (kCellFrame + columnDigits) + rowDigits + heightDigits;
}

// Columns per thread below which one thread writes them all.
constexpr std::uint64_t kCellsPerThread = std::uint64_t{1} << 16;

unsigned dumpThreads(std::uint64_t columns, std::uint64_t rows) {
    return threadsFor(static_cast<std::size_t>(columns * rows), kCellsPerThread,
                      static_cast<std::size_t>(columns));
}

// Parts of the columns for `threads` threads: several each, so that a thread the system
// holds back delays little of the dump.
std::size_t partsFor(std::size_t columns, unsigned threads) {
    return threads == 1 ? 1 : std::min<std::size_t>(columns, std::size_t{threads} * 8);
}

// Every column's size, measured on several threads; sizes[x] for x = 0 .. last.
std::vector<std::uint64_t> columnSizes(const HeightMap& map, std::int32_t lastX, std::uint64_t rows,
                                       std::uint64_t rowDigits) {
    const std::uint64_t columns = countTo(lastX);
    std::vector<std::uint64_t> sizes(static_cast<std::size_t>(columns));
    const unsigned threads = dumpThreads(columns, rows);
    const std::size_t parts = partsFor(sizes.size(), threads);
    runParts(threads, parts, [&](std::size_t part) {
        const std::size_t from = partBegin(sizes.size(), parts, part);
        const std::size_t to = partBegin(sizes.size(), parts, part + 1);
        for (std::size_t x = from; x < to; ++x)
            sizes[x] = columnSize(map, static_cast<std::int32_t>(x), rows, rowDigits);
    });
    return sizes;
}

}  // namespace

void DumpText::grow(std::size_t capacity) {
    if (capacity <= mCapacity) return;
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (mSize > 0) std::memcpy(larger.get(), mData.get(), mSize);
    mData = std::move(larger);
    mCapacity = capacity;
}

DumpLayout::DumpLayout(const HeightMap& map, const MapSizeInputs& size, const Progress& progress)
    : mMap(map) {
    const std::string_view fieldXText = size.fieldX;
    const std::string_view fieldYText = size.fieldY;
    // The table the dump fills is sized by the texts rounded; its loops run to their values.
    inField(MapSizeInputs::kFieldXLabel, [&] { return toInt32(fieldXText); });
    inField(MapSizeInputs::kFieldYLabel, [&] { return toInt32(fieldYText); });
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    mLastX = lastIndex(toDouble(fieldXText), map.maxX());
    mLastY = lastIndex(toDouble(fieldYText), map.maxY());

    const std::uint64_t columns = countTo(mLastX);
    const std::uint64_t rows = countTo(mLastY);
    mRowDigits = digitsUpTo(mLastY);
    const double cells = static_cast<double>(columns) * static_cast<double>(rows);
    const std::string what = "The point dump of " + describeNumber(cells) + " cells";
    // Besides the text: the row ends and every column's size while it is written.
    const double aside = static_cast<double>(rows) * sizeof(Piece) +
                         static_cast<double>(columns) * sizeof(std::uint64_t);
    // Every height takes at least one digit: a dump too large even so is refused before
    // reading a cell, which on a grid of 2^31 columns would take long.
    const double least =
        rows == 0 ? 0
                  : static_cast<double>(rows) * static_cast<double>(columns) * (kCellFrame + 1) +
                        static_cast<double>(rows) * static_cast<double>(digitsUpTo(mLastX)) +
                        static_cast<double>(columns) * static_cast<double>(mRowDigits);
    requireMemory(least + aside, what);

    double total = 0;
    if (rows > 0)
        for (const std::uint64_t size : columnSizes(map, mLastX, rows, mRowDigits))
            total += static_cast<double>(size);
    // The caption's last value; nothing repaints between the columns, so one is enough.
    if (progress && mLastX >= 0) progress(mLastX);
    requireMemory(total + aside, what);
    mSize = static_cast<std::size_t>(total);
}

DumpText writeDump(const DumpLayout& layout, const Progress& progress) {
    const HeightMap& map = layout.map();
    const std::int32_t lastX = layout.lastX();
    const std::int32_t lastY = layout.lastY();
    DumpText text;
    if (lastX < 0) return text;
    const std::uint64_t rows = countTo(lastY);
    if (rows > 0) {
        // A grid made smaller since the first phase fails here, as reading its cell would.
        map.heightAt(lastX, lastY);
        std::vector<Piece> rowEnds(static_cast<std::size_t>(rows));  // "y) "
        for (std::size_t y = 0; y < rowEnds.size(); ++y)
            rowEnds[y] = makePiece(static_cast<std::int64_t>(y), "", ") ");
        std::array<Piece, 256> heights;  // "h "
        for (int h = 0; h < 256; ++h) heights[static_cast<std::size_t>(h)] = makePiece(h, "", " ");

        // Measured again, so that a grid changed since the first phase makes the text grow
        // rather than overrun; each column then has its place, and threads write them apart.
        std::vector<std::uint64_t> places = columnSizes(map, lastX, rows, layout.rowDigits());
        std::uint64_t used = 0;
        for (std::uint64_t& place : places) used += std::exchange(place, used);
        text = DumpText(static_cast<std::size_t>(used));

        // Each piece is copied with its padding, which the next piece overwrites; near the
        // end of a column a cell goes through a buffer instead, so that no column reaches
        // into the next, which another thread may be writing.
        const auto writeColumn = [&](std::int32_t x, char* out, const char* end) {
            const Piece start = makePiece(x, "(", " ");  // "(x "
            const std::uint8_t* column = map.column(x).data();
            const auto writeCell = [&](char* to, std::size_t y) {
                std::memcpy(to, start.text.data(), sizeof start.text);
                to += start.length;
                const Piece& h = heights[column[y]];
                std::memcpy(to, h.text.data(), 4);
                to += h.length;
                std::memcpy(to, rowEnds[y].text.data(), sizeof rowEnds[y].text);
                return to + rowEnds[y].length;
            };
            constexpr std::ptrdiff_t kReach = 3 * sizeof(Piece);
            std::size_t y = 0;
            for (; y < rowEnds.size() && end - out >= kReach; ++y) out = writeCell(out, y);
            for (; y < rowEnds.size(); ++y) {
                char cell[kReach];
                const char* cellEnd = writeCell(cell, y);
                out = std::copy(static_cast<const char*>(cell), cellEnd, out);
            }
        };
        const unsigned threads = dumpThreads(places.size(), rows);
        const std::size_t parts = partsFor(places.size(), threads);
        runParts(threads, parts, [&](std::size_t part) {
            const std::size_t from = partBegin(places.size(), parts, part);
            const std::size_t to = partBegin(places.size(), parts, part + 1);
            for (std::size_t x = from; x < to; ++x) {
                const std::uint64_t next = x + 1 < places.size() ? places[x + 1] : used;
                writeColumn(static_cast<std::int32_t>(x), text.data() + places[x],
                            text.data() + next);
            }
        });
        text.setSize(static_cast<std::size_t>(used));
    }
    if (progress) progress(lastX);
    return text;
}

DumpText pointDump(const HeightMap& map, const MapSizeInputs& size, const Progress& progress) {
    const DumpLayout table(map, size, progress);
    return writeDump(table, progress);
}

}  // namespace quillow
