// SPDX-License-Identifier: MIT
// The floor for any writer of a text: copying as many bytes into fresh memory, on one thread
// and on every thread the program may use. Each run's ratio to both is measured in the same
// run as the run itself.
#pragma once

#include "core/parallel/team.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace quillow::bench {

struct CopyTimes {
    double oneThread = 0;  // seconds
    double allCores = 0;   // seconds
    unsigned cores = 1;
};

namespace detail {

// Copies `bytes` bytes from `source`, repeated, into one fresh block on `threads` threads, each
// a slice of its own; the block is freed before the next copy.
inline double copyOnce(const std::string& source, std::size_t bytes, unsigned threads) {
    const auto start = std::chrono::steady_clock::now();
    auto block = std::make_unique_for_overwrite<char[]>(bytes);
    const auto copySlice = [&](unsigned t) {
        const std::size_t from = bytes / threads * t;
        const std::size_t to = t + 1 == threads ? bytes : bytes / threads * (t + 1);
        for (std::size_t at = from; at < to;) {
            const std::size_t offset = at % source.size();
            const std::size_t n = std::min(to - at, source.size() - offset);
            std::memcpy(block.get() + at, source.data() + offset, n);
            at += n;
        }
    };
    runParts(threads, threads, copySlice);
    benchmark::DoNotOptimize(block.get());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace detail

// The best of a few copies of `bytes` bytes each way. The source is at most 64 MiB, twice the
// last-level cache of usual machines, so it is read from memory as a text's copy would be,
// without holding a second text of gigabytes.
inline CopyTimes freshCopyTimes(std::size_t bytes, int tries = 3) {
    CopyTimes times;
    if (bytes == 0) return times;
    times.cores = availableThreads();
    const std::string source(std::min<std::size_t>(bytes, std::size_t{64} << 20), 'x');
    times.oneThread = times.allCores = 1e9;
    for (int i = 0; i < tries; ++i) {
        times.oneThread = std::min(times.oneThread, detail::copyOnce(source, bytes, 1));
        times.allCores = std::min(times.allCores, detail::copyOnce(source, bytes, times.cores));
    }
    return times;
}

// The counters every text-writing benchmark gives: both copies and the run's ratio to each.
inline void setCopyCounters(benchmark::State& state, double runSeconds, std::size_t bytes) {
    const CopyTimes copy = freshCopyTimes(bytes);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["copy_1thread_ms"] = copy.oneThread * 1e3;
    state.counters["copy_allcores_ms"] = copy.allCores * 1e3;
    state.counters["copy_cores"] = copy.cores;
    state.counters["vs_copy_1thread"] = runSeconds / copy.oneThread;
    state.counters["vs_copy_allcores"] = runSeconds / copy.allCores;
}

}  // namespace quillow::bench
