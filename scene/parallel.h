// SPDX-License-Identifier: MIT
// Splitting a long piece of work over the machine's threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace quillow::scene {

// Threads for `items` items of which each thread should have at least `least`.
inline unsigned threadsFor(std::size_t items, std::size_t least, unsigned most = 16) {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t byItems = std::max<std::size_t>(1, items / least);
    return static_cast<unsigned>(std::min<std::size_t>({hardware, most, byItems}));
}

// Runs work(t) for t = 0 .. threads - 1, t = 0 on the calling thread (and any the system
// cannot start after it), and throws again the exception of the lowest t that threw.
template <class Work>
void runInParallel(unsigned threads, const Work& work) {
    std::vector<std::exception_ptr> failures(threads);
    const auto guarded = [&](unsigned t) {
        try {
            work(t);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> started;
        std::vector<unsigned> leftOver;
        for (unsigned t = 1; t < threads; ++t) {
            try {
                started.emplace_back(guarded, t);
            } catch (const std::system_error&) {
                leftOver.push_back(t);
            }
        }
        guarded(0);
        for (const unsigned t : leftOver) guarded(t);
    }
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace quillow::scene
