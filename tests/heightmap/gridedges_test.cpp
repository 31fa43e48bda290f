// SPDX-License-Identifier: MIT
// Grids whose last index lies at the end of its type: every loop over columns, rows, pixels
// and cells must end there, and every index computed from them must stay in range. Grids
// sharing one column keep the widest of them to the memory of a column.
#include "heightmap/heightmap.h"

#include "core/failure.h"
#include "core/systemmemory.h"
#include "heightmap/circlebrush.h"
#include "heightmap/picture.h"
#include "heightmap/pointdump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;

constexpr std::int32_t kLargest = 2147483647;

double digitsUpTo(std::int64_t last) {
    double digits = 0;
    for (std::int64_t from = 0, width = 1, to = 9; from <= last;
         from = to + 1, to = to * 10 + 9, ++width)
        digits += static_cast<double>(std::min(to, last) - from + 1) * static_cast<double>(width);
    return digits;
}

TEST(IndexRange, EndsAtTheLargestIndexAndCountsInSixtyFourBits) {
    struct Row {
        std::int32_t last;
        std::int64_t count;
    };
    for (const Row row : {Row{-2147483647 - 1, 0}, Row{-1, 0}, Row{0, 1}, Row{1, 2},
                          Row{32767, 32768}, Row{kLargest, 2147483648LL}}) {
        const IndexRange range(row.last);
        EXPECT_EQ(range.size(), row.count) << row.last;
        EXPECT_EQ(range.begin() == range.end(), row.count == 0) << row.last;
    }
    // The last steps up to the largest index, and then the end.
    std::vector<std::int32_t> seen;
    auto it = IndexRange(kLargest).begin();
    for (std::int64_t i = 0; i < 3; ++i) ++it;
    EXPECT_EQ(*it, 3);
    std::int32_t last = -1;
    for (auto at = IndexRange::Iterator(kLargest - 2); at != IndexRange(kLargest).end(); ++at)
        last = *at;
    EXPECT_EQ(last, kLargest);
}

TEST(HeightMap, SharedColumnsHaveTheExtentsAndOneColumnOfMemory) {
    HeightMap map = HeightMap::sharingColumns(kLargest, 3);
    ASSERT_TRUE(map.sharesColumns());
    EXPECT_EQ(map.columns().size(), 2147483648LL);
    EXPECT_EQ(map.rows().size(), 4);
    map.setHeight(kLargest, 2, 200);
    EXPECT_EQ(map.heightAt(0, 2), 200);
    EXPECT_EQ(map.column(kLargest).size(), 4u);
    EXPECT_THROW(map.heightAt(0, 4), IndexError);
    EXPECT_FALSE(HeightMap().sharesColumns());
    EXPECT_EQ(HeightMap().columns().size(), 0);
}

struct Extent {
    const char* name;
    std::int32_t maxX;
    std::int32_t maxY;
};

void PrintTo(const Extent& e, std::ostream* out) { *out << e.name; }

class LargestIndices : public ::testing::TestWithParam<Extent> {
  protected:
    // Wide grids share their columns; a tall one is a single real column of up to 2 GB,
    // of which only the pages touched take memory.
    HeightMap map = GetParam().maxX > 70000
                        ? HeightMap::sharingColumns(GetParam().maxX, GetParam().maxY)
                        : makeReal();

    static HeightMap makeReal() {
        HeightMap m;
        m.recreate(GetParam().maxX, GetParam().maxY);
        return m;
    }
    std::int32_t maxX() const { return GetParam().maxX; }
    std::int32_t maxY() const { return GetParam().maxY; }
};

TEST_P(LargestIndices, ShowHeightsReachesTheLastCell) {
    map.setHeight(maxX(), maxY(), 201);
    // Pixels large enough that the image stays small however many cells a side has.
    const double across = static_cast<double>(std::max(maxX(), maxY())) * kTwipsPerCell;
    const double twipsPerPixel = std::max(15.0, across / 1000);
    const PictureSize picture{static_cast<float>(maxX()) * kTwipsPerCell,
                              static_cast<float>(maxY()) * kTwipsPerCell};
    const HeightImage image = showHeights(map, picture, twipsPerPixel);
    ASSERT_GT(image.width, 0);
    ASSERT_LE(image.width, 1001);
    ASSERT_LE(image.height, 1001);
    // The float picture may stop a few cells short of the last one; the winner of the last
    // pixel is the last cell it reaches.
    const std::int64_t lastX = std::min<std::int64_t>(lastCellWithin(picture.width), maxX());
    const std::int64_t lastY = std::min<std::int64_t>(lastCellWithin(picture.height), maxY());
    EXPECT_EQ(
        image.at(image.width - 1, image.height - 1),
        redOf(map.heightAt(static_cast<std::int32_t>(lastX), static_cast<std::int32_t>(lastY))));
}

TEST_P(LargestIndices, ThePointDumpIsWrittenOrRefusedBeforeReadingACell) {
    const std::string x = std::to_string(maxX());
    const std::string y = std::to_string(maxY());
    const double columns = maxX() + 1.0;
    const double rows = maxY() + 1.0;
    const double cells = columns * rows;
    std::vector<std::string> captions;
    const auto caption = [&](std::int64_t c) { captions.push_back(std::to_string(c)); };
    // Even with one digit per height, "(x h y) " of every cell.
    const double least = cells * 6 + rows * digitsUpTo(maxX()) + columns * digitsUpTo(maxY());
    if (least > static_cast<double>(availableMemoryBytes())) {
        try {
            DumpLayout(map, {x, y}, caption);
            ADD_FAILURE() << "measured";
        } catch (const TooLargeError& e) {
            EXPECT_THAT(e.what(), HasSubstr("The point dump of "));
        }
        EXPECT_TRUE(captions.empty()) << "no column was measured";
        return;
    }
    if (cells > 1e7) GTEST_SKIP() << "a dump of gigabytes fits here; not written in a test";
    map.setHeight(maxX(), maxY(), 255);
    const DumpText text = pointDump(map, {x, y}, caption);
    const std::string last = "(" + x + " 255 " + y + ") ";
    EXPECT_EQ(text.view().substr(text.size() - last.size()), last);
    EXPECT_EQ(captions, (std::vector<std::string>{x, x}));
}

TEST_P(LargestIndices, APressAtTheFarthestCellItCanReachStampsIt) {
    // A press's twips are rounded to 32 bits: 2^31 - 128 is the largest float below 2^31.
    constexpr float kFarthest = 2147483520.0f;
    const BrushInputs brush{"100", "50"};
    const PictureSize picture{static_cast<float>(maxX()) * kTwipsPerCell,
                              static_cast<float>(maxY()) * kTwipsPerCell};
    const float px = std::min(static_cast<float>(maxX()) * kTwipsPerCell, kFarthest);
    const float py = std::min(static_cast<float>(maxY()) * kTwipsPerCell, kFarthest);
    // The float of the press may land a cell or two off the one aimed at.
    const std::int32_t hitX = static_cast<std::int32_t>(std::nearbyint(px)) / kTwipsPerCell;
    const std::int32_t hitY = static_cast<std::int32_t>(std::nearbyint(py)) / kTwipsPerCell;
    UpCircle(px, py, brush, picture, 1, map);
    if (map.contains(hitX, hitY) && hitX <= lastCellWithin(picture.width) &&
        hitY <= lastCellWithin(picture.height)) {
        // Shared columns take the stamp of the last column of the disc, lower than its centre.
        if (map.sharesColumns())
            EXPECT_GT(map.heightAt(hitX, hitY), 0);
        else
            EXPECT_EQ(map.heightAt(hitX, hitY), 100);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Extents, LargestIndices,
    ::testing::Values(Extent{"OneCell", 0, 0}, Extent{"TwoByTwo", 1, 1},
                      Extent{"Int16Last", 32767, 0}, Extent{"Int16PastLast", 32768, 1},
                      Extent{"Uint16Last", 65535, 0}, Extent{"Int32LastColumns", kLargest, 0},
                      Extent{"Int32LastBoth", kLargest, 5}, Extent{"Int32LastRows", 0, kLargest}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillow
