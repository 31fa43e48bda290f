// SPDX-License-Identifier: MIT
// The one place that starts threads. Work is run by a team: the calling thread and up to
// n - 1 threads beside it. When the system refuses a thread, the team goes on with those it
// has, down to the calling thread alone, and the work is the same.
//
//   runParts   parts of some work, each taken by whichever member is free (most work);
//   runTeam    members that wait for each other, sized once the team has started;
//   OrderedPipeline (pipeline.h)   items made on a team and handed on in their order.
//
// How many threads to ask for is threadcount.h's rule.
#pragma once

#include "core/parallel/threadcount.h"

#include <atomic>
#include <cstddef>
#include <functional>

namespace quillow {

// Starts up to n - 1 threads beside the calling one, as many as the system gives; then calls
// ready(size) on the calling thread with the team's size (1 to n) before any member runs, and
// work(i) for every i below size, all at once (i = 0 on the calling thread): for members that
// wait for each other, whose roles ready() deals out. Returns the size. `work` must not throw;
// an exception from `ready` is passed on, no member having run.
unsigned runTeam(unsigned n, const std::function<void(unsigned size)>& ready,
                 const std::function<void(unsigned member)>& work);

// Parts of some work handed to whichever thread asks next, from `first` on; the parts before
// it are kept for threads that take them as their own.
class PartCounter {
  public:
    explicit PartCounter(std::size_t parts, std::size_t first = 0) : mParts(parts), mNext(first) {}
    // Calls work(part) for each next part not yet taken, until none is left.
    template <class Work>
    void take(const Work& work) {
        for (std::size_t part; (part = mNext.fetch_add(1, std::memory_order_relaxed)) < mParts;)
            work(part);
    }

  private:
    std::size_t mParts;
    std::atomic<std::size_t> mNext;
};

// Runs work(part) for every part below `parts` on up to `threads` threads, the calling thread
// one of them: thread i first part i, then each the next part not yet taken, so that a thread
// the system holds back delays only the part it holds, not a fixed share of the work. The first
// part of a thread the system refuses is the calling thread's. An exception from `work` ends
// no other part; the one of the lowest part that threw is passed on once all have ended.
void runParts(unsigned threads, std::size_t parts, const std::function<void(std::size_t)>& work);

// The first of `parts` nearly equal parts of [0, count): part i is [partBegin(i), partBegin(i
// + 1)), the first count % parts of them one longer.
inline std::size_t partBegin(std::size_t count, std::size_t parts, std::size_t i) {
    const std::size_t each = count / parts;
    const std::size_t longer = count % parts;
    return each * i + (i < longer ? i : longer);
}

}  // namespace quillow
