// SPDX-License-Identifier: MIT
#include "core/workerthreads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace quillow {

unsigned hardwareThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

void runOnThreads(unsigned n, const std::function<void(unsigned)>& work) {
    std::vector<std::jthread> threads;
    std::vector<unsigned> leftOver;
    threads.reserve(n);
    leftOver.reserve(n);
    for (unsigned i = 1; i < n; ++i) {
        try {
            threads.emplace_back([&work, i] { work(i); });
        } catch (const std::system_error&) {
            leftOver.push_back(i);
        }
    }
    if (n > 0) work(0);
    for (unsigned i : leftOver) work(i);
}  // the jthreads join here

bool runTeam(unsigned n, const std::function<void(unsigned)>& work) {
    // Every thread waits for the word: started before all others are, it would wait at the
    // first meeting for a thread that never comes.
    enum : int { kWaiting, kGo, kCancelled };
    std::atomic<int> word{kWaiting};
    std::vector<std::jthread> threads;
    threads.reserve(n);
    bool started = true;
    for (unsigned i = 1; i < n && started; ++i) {
        try {
            threads.emplace_back([&word, &work, i] {
                word.wait(kWaiting);
                if (word.load() == kGo) work(i);
            });
        } catch (const std::system_error&) {
            started = false;
        }
    }
    word.store(started ? kGo : kCancelled);
    word.notify_all();
    if (started) work(0);
    return started;
}  // the jthreads join here

void runParts(unsigned threads, std::size_t parts, const std::function<void(std::size_t)>& work) {
    const auto workers = static_cast<unsigned>(std::min<std::size_t>(threads, parts));
    // Each thread's first part is its own, so that every thread asked for takes part even
    // when the first to start could take them all; the rest go to whichever is free.
    PartCounter rest(parts, workers);
    runOnThreads(workers, [&](unsigned worker) {
        work(worker);
        rest.take(work);
    });
}

}  // namespace quillow
