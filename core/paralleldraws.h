// SPDX-License-Identifier: MIT
#pragma once

// Drawing the values of many records on several threads, value for value what drawing them
// one after another gives. Where every record takes the same number of values, record k's
// first value is value k * perRecord of the sequence, and PCG32 jumps there in O(log k): each
// thread draws one run of consecutive records from a copy of the stream moved ahead to it.

#include "core/randomsource.h"
#include "core/workerthreads.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace quillow {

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

    const auto beginOf = [&](std::size_t r) { return partBegin(count, runs, r); };
    std::atomic<bool> failed{false};
    std::atomic<bool> miscounted{false};
    runOnThreads(static_cast<unsigned>(runs), [&](unsigned r) {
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
