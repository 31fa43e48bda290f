// SPDX-License-Identifier: MIT
#include "heightmap/heightmap.h"

#include "core/failure.h"
#include "core/memorybudget.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace quillow {

// Keeps a height map's storage: one block of bytes, column after column, and on a fine map a
// second block of 16-bit levels indexed alike. recreate, sharingColumns and copied all get their
// block from allocate, which also sets the extents, and makeFine adds the levels from the bytes.
// mColumnsBacked counts the columns that have memory and bounds the loops over whole blocks, while
// mColumnStride places a cell; on a map of shared columns these are 1 and 0, however large maxX
// is.
std::string noGridMessage() { return "There is no height map yet: press \"Update Map\" first."; }

void HeightMap::recreate(std::int32_t maxX, std::int32_t maxY, const MemoryBudget& budget) {
    // A negative maxX is taken as 0 here, since its cast to unsigned would give a huge count;
    // allocate still gets the real value and rejects it.
    allocate(maxX, maxY, static_cast<std::uint64_t>(std::max(maxX, 0)) + 1, budget);
}

HeightMap HeightMap::sharingColumns(std::int32_t maxX, std::int32_t maxY) {
    HeightMap map;
    map.allocate(maxX, maxY, 1, MemoryBudget::freeNow());
    // This must follow allocate, which sets the stride to the row count. With 0, offset gives y
    // whatever x is, so no column reaches past the single one backed.
    map.mColumnStride = 0;
    return map;
}

void HeightMap::allocate(std::int32_t maxX, std::int32_t maxY, std::uint64_t columnsBacked,
                         const MemoryBudget& budget) {
    if (maxX < 0 || maxY < 0) {
        throw IndexError("A height map cannot end at cell (" + std::to_string(maxX) + ", " +
                         std::to_string(maxY) + "): its last indices must be at least 0.");
    }
    // Widened before the addition, because a last index of 2^31 - 1 plus one does not fit in 32
    // bits.
    const auto columns = static_cast<std::uint64_t>(maxX) + 1;
    const auto rows = static_cast<std::uint64_t>(maxY) + 1;
    const std::string what = "A height map of " + std::to_string(columns) + " \xC3\x97 " +
                             std::to_string(rows) + " cells";  // ×
    // The old grid is freed once the new one is had, and what it holds is free again then.
    budget.releasing(residentBytes(), "the old map")
        .require(static_cast<double>(columnsBacked) * static_cast<double>(rows), what);
    // calloc hands out zeroed pages lazily, so even a large fresh grid costs little up front.
    auto* block = static_cast<std::uint8_t*>(std::calloc(columnsBacked, rows));
    // No member has changed yet, so a throw here leaves the old grid whole.
    if (!block) {
        throw TooLargeError(what + " would need " +
                            describeBytes(static_cast<double>(columnsBacked * rows)) +
                            " of memory, more than is free now.");
    }
    mCells.reset(block);
    // The old levels were sized for the old extents, so they go with the old bytes and the new
    // grid starts as a byte map.
    mLevels.reset();
    mDensity = DensityLayer(maxX, maxY);
    mColumnsBacked = columnsBacked;
    mMaxX = maxX;
    mMaxY = maxY;
    mColumnStride = static_cast<std::size_t>(rows);
}

void HeightMap::makeFine(const MemoryBudget& budget) {
    if (!mCells || mLevels) return;
    const auto rows = static_cast<std::uint64_t>(mMaxY) + 1;
    const double bytes = static_cast<double>(mColumnsBacked) * static_cast<double>(rows) * 2;
    budget.require(bytes, "The fine heights of a height map of " +
                              std::to_string(std::uint64_t{static_cast<std::uint32_t>(mMaxX)} + 1) +
                              " \xC3\x97 " + std::to_string(rows) + " cells");
    auto* block = static_cast<std::uint16_t*>(std::malloc(static_cast<std::size_t>(bytes)));
    if (!block)
        throw TooLargeError("The fine heights would need " + describeBytes(bytes) +
                            " of memory, more than is free now.");
    const std::size_t count = static_cast<std::size_t>(mColumnsBacked * rows);
    // Byte 2 becomes level 514 and byte 255 becomes 65535. The loop also fills the whole block,
    // which malloc left unset.
    for (std::size_t k = 0; k < count; ++k)
        block[k] = static_cast<std::uint16_t>(mCells[k] * kLevelsPerUnit);
    // Stored last, so that a failure above leaves a byte map.
    mLevels.reset(block);
}

HeightMap HeightMap::copied(const MemoryBudget& budget) const {
    HeightMap copy;
    if (!mCells) return copy;
    copy.allocate(mMaxX, mMaxY, mColumnsBacked, budget);
    // allocate has set the stride to the row count; a copy of shared columns needs the 0 back, or
    // column 1 would lie past its block.
    copy.mColumnStride = mColumnStride;
    const std::size_t count =
        static_cast<std::size_t>(mColumnsBacked * (static_cast<std::uint64_t>(mMaxY) + 1));
    std::memcpy(copy.mCells.get(), mCells.get(), count);
    if (mLevels) {
        // This gives the copy its plane, filled from the rounded bytes; the copy below then puts
        // the exact levels over them.
        copy.makeFine(budget);
        std::memcpy(copy.mLevels.get(), mLevels.get(), count * 2);
    }
    copy.mDensity = mDensity;
    return copy;
}

void HeightMap::roundLevels() {
    if (!mLevels) return;
    const std::size_t count =
        static_cast<std::size_t>(mColumnsBacked * (static_cast<std::uint64_t>(mMaxY) + 1));
    // Level 385 gives byte 1 and level 386 gives byte 2, the halfway point lying between them.
    for (std::size_t k = 0; k < count; ++k) mCells[k] = byteOfLevel(mLevels[k]);
}

std::uint64_t HeightMap::residentBytes() const {
    if (!mCells) return 0;
    const std::uint64_t columns = mColumnStride == 0 ? 1 : static_cast<std::uint64_t>(mMaxX) + 1;
    const std::uint64_t size = columns * (static_cast<std::uint64_t>(mMaxY) + 1);
    // The levels are all written when the plane is made.
    const std::uint64_t levels = mLevels ? 2 * size : 0;
    return levels + residentBytePlane(size);
}

std::uint64_t HeightMap::residentBytePlane(std::uint64_t size) const {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return size;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    // mincore wants a start on a page boundary, so the range is widened to whole pages. With
    // 4096-byte pages, a block of 5000 bytes at 4112 is asked about as 4096 to 12288, two pages.
    const auto begin = reinterpret_cast<std::uintptr_t>(mCells.get()) & ~(page - 1);
    const auto end =
        (reinterpret_cast<std::uintptr_t>(mCells.get()) + size + page - 1) & ~(page - 1);
    std::vector<unsigned char> resident((end - begin) / page);
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0) return size;
    std::uint64_t pages = 0;
    for (const unsigned char flags : resident) pages += flags & 1u;
    // The end pages may hold other data, so the sum is capped: two resident pages make 8192 bytes,
    // but a block of 5000 counts as 5000.
    return std::min<std::uint64_t>(pages * page, size);
}

void HeightMap::throwOutside(std::int64_t x, std::int64_t y) const {
    // Without a grid the extents say nothing useful, so that case gets its own message first.
    if (!hasGrid()) throw IndexError(noGridMessage());
    throw IndexError("Cell (" + std::to_string(x) + ", " + std::to_string(y) +
                     ") lies outside the height map, whose cells run from (0, 0) to (" +
                     std::to_string(mMaxX) + ", " + std::to_string(mMaxY) + ").");
}

}  // namespace quillow
