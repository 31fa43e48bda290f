// SPDX-License-Identifier: MIT
#include "heightmap/pointdump.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/memorybudget.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace quillow {
namespace {

// A piece of a cell's text, padded so that it can be copied with one fixed-size move.
struct Piece {
    std::array<char, 15> text{};
    std::uint8_t length = 0;
};
static_assert(sizeof(Piece) == 16);

// Room past the end of the text for the last padded copy.
constexpr std::size_t kSlack = sizeof(Piece);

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

}  // namespace

void DumpText::grow(std::size_t capacity) {
    if (capacity <= mCapacity) return;
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (mSize > 0) std::memcpy(larger.get(), mData.get(), mSize);
    mData = std::move(larger);
    mCapacity = capacity;
}

PointDump::PointDump(const HeightMap& map, const MapSizeInputs& size, const Progress& progress)
    : mMap(map) {
    const std::string_view fieldXText = size.fieldX;
    const std::string_view fieldYText = size.fieldY;
    // The table the dump fills is sized by the texts rounded; its loops run to their values.
    inField(MapSizeInputs::kFieldXLabel, [&] { return toInt32(fieldXText); });
    inField(MapSizeInputs::kFieldYLabel, [&] { return toInt32(fieldYText); });
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    mLastX = lastIndex(toDouble(fieldXText), map.maxX());
    mLastY = lastIndex(toDouble(fieldYText), map.maxY());

    const auto rows = static_cast<std::uint64_t>(mLastY + 1);
    if (rows > 0) {
        mRowDigits = 1;  // y = 0
        const auto last = static_cast<std::uint64_t>(mLastY);
        for (std::uint64_t from = 1, digits = 1; from <= last; from *= 10, ++digits)
            mRowDigits += (std::min(from * 10 - 1, last) - from + 1) * digits;
    }
    double total = 0;
    for (std::int32_t x = 0; x <= mLastX; ++x) {
        total += static_cast<double>(columnSize(map, x, rows, mRowDigits));
        if (progress) progress(x);
    }
    const double cells = static_cast<double>(mLastX + 1) * static_cast<double>(rows);
    requireMemory(total + static_cast<double>(rows) * sizeof(Piece),
                  "The point dump of " + describeNumber(cells) + " cells");
    mSize = static_cast<std::size_t>(total);
}

DumpText output(const PointDump& stringg, const Progress& progress) {
    const HeightMap& map = stringg.map();
    const auto rows = static_cast<std::size_t>(stringg.lastY() + 1);
    std::vector<Piece> rowEnds(rows);  // "y) "
    for (std::size_t y = 0; y < rows; ++y)
        rowEnds[y] = makePiece(static_cast<std::int64_t>(y), "", ") ");
    std::array<Piece, 256> heights;  // "h "
    for (int h = 0; h < 256; ++h) heights[static_cast<std::size_t>(h)] = makePiece(h, "", " ");

    DumpText text(stringg.size() + kSlack);
    std::size_t used = 0;
    for (std::int32_t x = 0; x <= stringg.lastX(); ++x) {
        if (rows > 0) {
            const Piece start = makePiece(x, "(", " ");  // "(x "
            // Measured again, so that a grid changed since the first phase makes the text
            // grow rather than overrun.
            const auto size =
                static_cast<std::size_t>(columnSize(map, x, rows, stringg.rowDigits()));
            if (text.capacity() - used < size + kSlack) {
                text.setSize(used);
                text.grow(std::max(used + size + kSlack, text.capacity() + text.capacity() / 2));
            }
            char* out = text.data() + used;
            const std::uint8_t* column = map.column(x).data();
            for (std::size_t y = 0; y < rows; ++y) {
                std::memcpy(out, start.text.data(), sizeof start.text);
                out += start.length;
                const Piece& h = heights[column[y]];
                std::memcpy(out, h.text.data(), 4);
                out += h.length;
                std::memcpy(out, rowEnds[y].text.data(), sizeof rowEnds[y].text);
                out += rowEnds[y].length;
            }
            used = static_cast<std::size_t>(out - text.data());
        }
        if (progress) progress(x);
    }
    text.setSize(used);
    return text;
}

DumpText pointDump(const HeightMap& map, const MapSizeInputs& size, const Progress& progress) {
    const PointDump table(map, size, progress);
    return output(table, progress);
}

}  // namespace quillow
