// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace quillow {

// The hardware's threads, at least 1.
unsigned hardwareThreads();

// Runs work(i) for every i below n, i = 0 on the calling thread and each other on a thread
// of its own, or on the calling thread when no thread can be started. `work` must not throw.
void runOnThreads(unsigned n, const std::function<void(unsigned)>& work);

// Runs work(i) for every i below n at the same time, i = 0 on the calling thread, for work whose
// threads wait for each other; false, without calling `work`, when the system cannot start
// them all. `work` must not throw.
bool runTeam(unsigned n, const std::function<void(unsigned)>& work);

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
// the system holds back delays only the part it holds, not a fixed share of the work. `work`
// must not throw.
void runParts(unsigned threads, std::size_t parts, const std::function<void(std::size_t)>& work);

// The first of `parts` nearly equal parts of [0, count): part i is [partBegin(i), partBegin(i
// + 1)), the first count % parts of them one longer.
inline std::size_t partBegin(std::size_t count, std::size_t parts, std::size_t i) {
    const std::size_t each = count / parts;
    const std::size_t longer = count % parts;
    return each * i + (i < longer ? i : longer);
}

}  // namespace quillow
