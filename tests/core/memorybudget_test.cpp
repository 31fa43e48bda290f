// SPDX-License-Identifier: MIT
#include "core/memorybudget.h"

#include "core/failure.h"
#include "core/systemmemory.h"
#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

namespace quillow {
namespace {

// Checks how a memory budget is taken from the system and how a need beyond it is refused. The
// system's own figures are tested only for plausible bounds, since they differ between machines,
// while fixed budgets of 1000 bytes pin the exact limits and messages. Expected texts call
// describeBytes for their sizes, so the format of a size is not fixed here.
TEST(SystemMemory, FreeMemoryIsKnownAndWithinThePhysical) {
    const std::uint64_t physical = physicalMemoryBytes();
    const std::uint64_t available = availableMemoryBytes();
    ASSERT_GT(physical, 0u);
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, physical);
}

TEST(MemoryBudget, FreeNowIsTheMemoryFreeWithinTheAddressSpace) {
    const std::uint64_t budget = MemoryBudget::freeNow().bytes();
    EXPECT_GT(budget, 0u);
    EXPECT_LE(budget, static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()));
    EXPECT_LE(budget, physicalMemoryBytes());
}

TEST(MemoryBudget, RequireNamesWhatAndBothSizes) {
    const MemoryBudget budget(1000);
    // The limit is inclusive: a need of exactly 1000 still fits a budget of 1000.
    EXPECT_NO_THROW(budget.require(1000, "The text"));
    EXPECT_THROW_MSG(budget.require(1500, "The text"), TooLargeError,
                     "The text would need " + describeBytes(1500) +
                         " of memory, more than this computer has free (" + describeBytes(1000) +
                         ").");
}

TEST(MemoryBudget, ReleasingCountsWhatIsGivenBackAndNamesIt) {
    // Releasing leaves bytes() at 1000 and only widens what require accepts: 1000 + 500 = 1500
    // passes and 1501 throws.
    const MemoryBudget budget = MemoryBudget(1000).releasing(500, "the old map");
    EXPECT_EQ(budget.bytes(), 1000u);
    EXPECT_NO_THROW(budget.require(1500, "The grid"));
    EXPECT_THROW_MSG(budget.require(1501, "The grid"), TooLargeError,
                     "The grid would need " + describeBytes(1501) +
                         " of memory, more than this computer has free (" + describeBytes(1000) +
                         ", and " + describeBytes(500) + " that the old map gives back).");
}

TEST(MemoryBudget, RoomToShowNamesTheBoxTheCharactersAndBothSizes) {
    const MemoryBudget budget(1000);
    // 250 characters at 4 bytes each need exactly 1000 and give no shortfall; 251 need 1004 and
    // give a message, not an exception.
    EXPECT_FALSE(budget.roomToShowShortfall("Text1", "the scene text", 250, 4));
    const auto shortfall = budget.roomToShowShortfall("Text1", "the scene text", 251, 4);
    // Ends the test on an empty result, because the next check dereferences it.
    ASSERT_TRUE(shortfall);
    EXPECT_EQ(*shortfall, "\"Text1\": the scene text of 251 characters would need about " +
                              describeBytes(1004) + " of memory to show, and " +
                              describeBytes(1000) + " is free");
}

}  // namespace
}  // namespace quillow
