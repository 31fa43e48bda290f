// SPDX-License-Identifier: MIT
#include "core/parallel/threadcount.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quillow {
namespace {

// 0: no limit set in the program.
std::atomic<unsigned> gLimit{0};

unsigned fromEnvironment() {
    const char* text = std::getenv("QUILLOW_THREADS");
    if (text != nullptr) {
        unsigned threads = 0;
        const char* end = text + std::strlen(text);
        const auto [at, error] = std::from_chars(text, end, threads);
        // "8x" stops short of `end` and a number too large for unsigned sets `error`, so both fall
        // through to the hardware's count.
        if (error == std::errc() && at == end && threads >= 1) return threads;
    }
    // hardware_concurrency() may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

unsigned availableThreads() {
    if (const unsigned limit = gLimit.load(std::memory_order_relaxed); limit != 0) return limit;
    // Reached only while no limit is set, so a limit can delay the one reading of the environment.
    static const unsigned threads = fromEnvironment();
    return threads;
}

unsigned threadsFor(std::size_t items, std::size_t perThread, std::size_t most) {
    // Rounded down: 5000 items at 2048 each give 2 threads, not 3.
    const std::size_t byItems =
        std::max<std::size_t>(1, items / std::max<std::size_t>(perThread, 1));
    // The minimum never exceeds availableThreads(), so the cast loses nothing; the outer max
    // covers `most` being 0.
    return static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>({availableThreads(), most, byItems})));
}

// 0 becomes 1, because 0 in gLimit means no limit.
ScopedThreadLimit::ScopedThreadLimit(unsigned threads)
    : mPrevious(gLimit.exchange(std::max(threads, 1u))) {}

// Nested limits must end in reverse order, as each puts back the value it replaced.
ScopedThreadLimit::~ScopedThreadLimit() { gLimit.store(mPrevious); }

}  // namespace quillow
