// SPDX-License-Identifier: MIT
// How many threads a piece of work may use: one rule for every part of the program.
#pragma once

#include <cstddef>

namespace quillow {

// The most threads one piece of work uses unless it says otherwise: beyond these a thread
// costs more than it saves.
inline constexpr unsigned kMostThreads = 16;

// The threads the program may use at once, the calling one among them: the environment's
// QUILLOW_THREADS where it is a whole number from 1 (tests and benchmarks set it; read once),
// else the hardware's; a ScopedThreadLimit in force overrides both. At least 1.
unsigned availableThreads();

// Threads for `items` items of which each thread should have at least `perThread`: at least
// 1, at most `most` and availableThreads().
unsigned threadsFor(std::size_t items, std::size_t perThread, std::size_t most = kMostThreads);

// While it lives, availableThreads() is `threads` (at least 1), on every thread: for tests and
// benchmarks that compare runs on different numbers of threads in one process.
class ScopedThreadLimit {
  public:
    explicit ScopedThreadLimit(unsigned threads);
    ~ScopedThreadLimit();
    ScopedThreadLimit(const ScopedThreadLimit&) = delete;
    ScopedThreadLimit& operator=(const ScopedThreadLimit&) = delete;

  private:
    unsigned mPrevious;
};

}  // namespace quillow
