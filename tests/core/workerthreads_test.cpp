// SPDX-License-Identifier: MIT
#include "core/workerthreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quillow {
namespace {

// Members of a team wait for each other, so they must all run at once: each waits here for
// the others (giving up after a long while rather than hanging the suite).
TEST(WorkerThreads, ATeamRunsEveryMemberAtOnceAndEachOnce) {
    for (unsigned n : {1u, 2u, 7u, 20u}) {
        std::atomic<unsigned> arrived{0};
        std::vector<std::atomic<int>> calls(n);
        std::atomic<bool> allMet{true};
        const bool ran = runTeam(n, [&](unsigned i) {
            ++calls[i];
            ++arrived;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (arrived.load() < n) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    allMet = false;
                    return;
                }
                std::this_thread::yield();
            }
        });
        EXPECT_TRUE(ran) << n;
        EXPECT_TRUE(allMet.load()) << n;
        for (unsigned i = 0; i < n; ++i) EXPECT_EQ(calls[i].load(), 1) << n << ", member " << i;
    }
}

TEST(WorkerThreads, PartsAreEachTakenOnce) {
    for (std::size_t parts : {0u, 1u, 5u, 1000u}) {
        std::vector<std::atomic<int>> taken(parts);
        runParts(4, parts, [&](std::size_t part) { ++taken[part]; });
        for (std::size_t p = 0; p < parts; ++p) EXPECT_EQ(taken[p].load(), 1) << parts;
    }
}

}  // namespace
}  // namespace quillow
