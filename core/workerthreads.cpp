// SPDX-License-Identifier: MIT
#include "core/workerthreads.h"

#include <algorithm>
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

}  // namespace quillow
