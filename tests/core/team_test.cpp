// SPDX-License-Identifier: MIT
#include "core/parallel/team.h"

#include "core/parallel/pipeline.h"
#include "core/parallel/threadcount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillow {
namespace {

// Members of a team wait for each other, so they must all run at once: each waits here for
// the others (giving up after a long while rather than hanging the suite).
TEST(Team, RunsEveryMemberAtOnceAndEachOnce) {
    for (unsigned n : {1u, 2u, 7u, 20u}) {
        std::atomic<unsigned> arrived{0};
        // Atomics can be neither copied nor moved, so the vector gets its full size at once and is
        // never grown.
        std::vector<std::atomic<int>> calls(n);
        std::atomic<bool> allMet{true};
        // A plain variable is enough: the first callback sets it before the members run, and it is
        // read only after runTeam has returned.
        unsigned told = 0;
        const unsigned size = runTeam(
            n, [&](unsigned team) { told = team; },
            [&](unsigned i) {
                ++calls[i];
                ++arrived;
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (arrived.load() < n) {
                    // A member that gives up records it and returns, so that runTeam can still end
                    // and the test fails instead of hanging.
                    if (std::chrono::steady_clock::now() > giveUp) {
                        allMet = false;
                        return;
                    }
                    // With more members than cores, those waiting must let the others be
                    // scheduled.
                    std::this_thread::yield();
                }
            });
        EXPECT_EQ(size, n);
        EXPECT_EQ(told, n);
        EXPECT_TRUE(allMet.load()) << n;
        for (unsigned i = 0; i < n; ++i) EXPECT_EQ(calls[i].load(), 1) << n << ", member " << i;
    }
}

// The first callback is where a caller prepares for the team's size. If it throws, the exception
// leaves runTeam and no member is called.
TEST(Team, AFailureToGetReadyRunsNoMember) {
    std::atomic<int> calls{0};
    EXPECT_THROW(
        runTeam(
            4, [](unsigned) { throw std::runtime_error("no room"); }, [&](unsigned) { ++calls; }),
        std::runtime_error);
    EXPECT_EQ(calls.load(), 0);
}

TEST(Team, PartsAreEachTakenOnce) {
    for (unsigned threads : {1u, 4u}) {
        // Covers no parts at all, fewer parts than threads, and far more, where a thread must come
        // back for another.
        for (std::size_t parts : {0u, 1u, 5u, 1000u}) {
            std::vector<std::atomic<int>> taken(parts);
            runParts(threads, parts, [&](std::size_t part) { ++taken[part]; });
            for (std::size_t p = 0; p < parts; ++p)
                EXPECT_EQ(taken[p].load(), 1) << threads << " threads, " << parts << " parts";
        }
    }
}

// Every part runs, and the failure passed on is the lowest part's, as in order.
TEST(Team, TheLowestFailingPartIsPassedOn) {
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<std::atomic<int>> taken(64);
        try {
            runParts(threads, taken.size(), [&](std::size_t part) {
                // Counted before the throw, so failing parts are seen to have run too. Parts 7,
                // 17, 27, 37, 47 and 57 fail, yet all 64 must show 1 afterwards.
                ++taken[part];
                if (part % 10 == 7) throw std::runtime_error("part " + std::to_string(part));
            });
            // Reached only if runParts swallowed the failures.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "part 7") << threads;
        }
        for (const auto& t : taken) EXPECT_EQ(t.load(), 1) << threads;
    }
}

// Limits nest: the inner one replaces 6 and the end of each block brings back what was in force
// before it. A limit of 0 counts as 1, so there is always a thread to work on.
TEST(ThreadCount, FollowsTheLimitInForce) {
    const unsigned before = availableThreads();
    EXPECT_GE(before, 1u);
    {
        const ScopedThreadLimit limit(6);
        EXPECT_EQ(availableThreads(), 6u);
        {
            const ScopedThreadLimit inner(0);
            EXPECT_EQ(availableThreads(), 1u);
        }
        EXPECT_EQ(availableThreads(), 6u);
    }
    EXPECT_EQ(availableThreads(), before);
}

struct ThreadsForRow {
    const char* name;
    std::size_t items, perThread, most;
    unsigned want;
};

class ThreadsFor : public testing::TestWithParam<ThreadsForRow> {};

TEST_P(ThreadsFor, IsTheLeastOfItemsAvailableAndMost) {
    // Fixes the available threads at 6 so that the rows hold on any machine; it must be alive
    // during the call below.
    const ScopedThreadLimit limit(6);
    const ThreadsForRow& row = GetParam();
    EXPECT_EQ(threadsFor(row.items, row.perThread, row.most), row.want);
}

// Shares are rounded down: 350 items at 100 each make 3, and 99 make none, which is raised to 1.
// 100000 items would make 1000 shares, cut to the limit of 6 or to a lower most. A share size of 0
// is taken as 1, so 5 items give 5.
INSTANTIATE_TEST_SUITE_P(Rows, ThreadsFor,
                         testing::Values(ThreadsForRow{"no_items_one_thread", 0, 100, 16, 1},
                                         ThreadsForRow{"fewer_than_one_share", 99, 100, 16, 1},
                                         ThreadsForRow{"three_shares", 350, 100, 16, 3},
                                         ThreadsForRow{"many_shares_the_limit", 100000, 100, 16, 6},
                                         ThreadsForRow{"most_below_the_limit", 100000, 100, 4, 4},
                                         ThreadsForRow{"most_zero_one_thread", 100000, 100, 0, 1},
                                         ThreadsForRow{"per_thread_zero_as_one", 5, 0, 16, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pipeline's items arrive in order, each once, whatever the workers; with an in-order stage
// that stage sees the items in order on one thread.
TEST(Pipeline, DeliversEveryItemInOrder) {
    for (const bool inOrder : {false, true}) {
        for (unsigned workers : {0u, 1u, 3u, 9u}) {
            const std::int64_t items = 200;
            // Items share a limited number of slots, each used again for later items. The stages
            // hand an item on through its slot, so a slot reused too early would show another
            // item's value.
            std::vector<std::int64_t> slots(pipelineSlots(workers), -1);
            std::vector<std::int64_t> delivered;
            // Needs no atomic, as the in-order stage is not run by two threads at once.
            std::int64_t drawn = 0;
            PipelineStages stages;
            if (inOrder)
                stages.inOrder = [&](std::size_t slot, std::int64_t c) {
                    EXPECT_EQ(c, drawn++);
                    slots[slot] = -c;
                };
            // Item 5 finds -5 in its slot if the in-order stage ran, and leaves 15 for deliver to
            // find. This stage may run on several workers, so it touches only its own slot.
            stages.make = [&](std::size_t slot, std::int64_t c) {
                if (inOrder) {
                    EXPECT_EQ(slots[slot], -c);
                }
                slots[slot] = c * 3;
            };
            stages.deliver = [&](std::size_t slot, std::int64_t c) {
                EXPECT_EQ(slots[slot], c * 3);
                // The vector has no lock: deliveries must come one after another.
                delivered.push_back(c);
            };
            runOrderedPipeline(items, workers, stages);
            // An ASSERT, because the loop below indexes delivered up to items.
            ASSERT_EQ(delivered.size(), static_cast<std::size_t>(items)) << workers;
            for (std::int64_t c = 0; c < items; ++c) EXPECT_EQ(delivered[c], c);
        }
    }
}

// The items before the first failure are delivered, then the failure passed on.
TEST(Pipeline, StopsAtTheFirstFailure) {
    // With no workers the pipeline must behave the same as with several.
    for (unsigned workers : {0u, 2u, 5u}) {
        std::vector<std::int64_t> delivered;
        PipelineStages stages;
        stages.make = [&](std::size_t, std::int64_t c) {
            // With several workers item 70 may fail before item 40 does, but item 40 is the one to
            // report.
            if (c == 40 || c == 70) throw std::runtime_error("item " + std::to_string(c));
        };
        stages.deliver = [&](std::size_t, std::int64_t c) { delivered.push_back(c); };
        try {
            runOrderedPipeline(100, workers, stages);
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 40") << workers;
        }
        // Items 0 to 39, and nothing after the failing one even if it was already made.
        EXPECT_EQ(delivered.size(), 40u) << workers;
    }
}

TEST(Pipeline, PassesOnAFailureToDeliver) {
    for (unsigned workers : {0u, 4u}) {
        std::int64_t delivered = 0;
        PipelineStages stages;
        stages.make = [](std::size_t, std::int64_t) {};
        stages.deliver = [&](std::size_t, std::int64_t c) {
            // Thrown before the count goes up, so items 0 to 11 make the 12 expected below. Later
            // items must not be delivered after this.
            if (c == 12) throw std::runtime_error("disk full");
            ++delivered;
        };
        EXPECT_THROW(runOrderedPipeline(100, workers, stages), std::runtime_error);
        EXPECT_EQ(delivered, 12) << workers;
    }
}

}  // namespace
}  // namespace quillow
