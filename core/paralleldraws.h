// SPDX-License-Identifier: MIT
#pragma once

// Drawing the values of many records on several threads, value for value what drawing them
// one after another gives. Where every record takes the same number of values, record k's
// first value is value k * perRecord of the sequence, and PCG32 jumps there in O(log k): each
// thread draws one run of consecutive records from a copy of the stream moved ahead to it.

#include "core/randomsource.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace quillow {

namespace detail {

// Runs work(i) for every i below n, i = 0 on the calling thread and each other on a thread
// of its own, or on the calling thread when no thread can be started. `work` must not throw.
void runOnThreads(unsigned n, const std::function<void(unsigned)>& work);

}  // namespace detail

// Calls draw(stream, begin, end) for runs [begin, end) that together cover [0, count), each
// run on a thread of its own (at most `threads`), `stream` holding `random`'s values from
// record begin's first one on. `draw` must take exactly `perRecord` values per record and
// touch only the records of its run. Afterwards `random` stands where drawing every record in
// order leaves it. When a run throws, the records are drawn again in order on the calling
// thread, so that the exception passed on, and where `random` stands after it, are those of
// drawing in order; a failure is rare, and the second drawing costs no more than the first.
template <class Draw>
void drawInParallel(RandomSource& random, std::size_t count, std::uint64_t perRecord,
                    unsigned threads, const Draw& draw) {
    const Pcg32 start = random.stream();
    const auto inOrder = [&] {
        Pcg32 stream = start;
        try {
            draw(stream, std::size_t{0}, count);
        } catch (...) {
            random.continueFrom(stream);
            throw;
        }
        random.continueFrom(stream);
    };
    const std::size_t runs = std::min<std::size_t>(threads, count);
    if (runs <= 1) return inOrder();

    const std::size_t perRun = count / runs;
    const std::size_t longerRuns = count % runs;
    const auto beginOf = [&](std::size_t r) { return perRun * r + std::min(r, longerRuns); };
    std::atomic<bool> failed{false};
    std::atomic<bool> miscounted{false};
    detail::runOnThreads(static_cast<unsigned>(runs), [&](unsigned r) {
        const std::size_t begin = beginOf(r);
        const std::size_t end = beginOf(r + 1);
        Pcg32 stream = start;
        stream.advance(begin * perRecord);
        try {
            draw(stream, begin, end);
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
            return;
        }
        Pcg32 expected = start;
        expected.advance(end * perRecord);
        if (!(stream == expected)) miscounted.store(true, std::memory_order_relaxed);
    });
    if (miscounted.load())
        throw std::logic_error("A record took another number of random values than promised.");
    if (failed.load()) return inOrder();
    random.skip(count * perRecord);
}

}  // namespace quillow
