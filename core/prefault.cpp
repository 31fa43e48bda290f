// SPDX-License-Identifier: MIT
#include "core/prefault.h"

#include "core/parallel/team.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quillow {

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)

namespace {

// Beyond four threads the system's own locks make mapping no faster.
constexpr unsigned kMappingThreads = 4;
constexpr std::size_t kSmallest = std::size_t{1} << 20;

void prefault(void* begin, std::size_t bytes, unsigned mostThreads, std::size_t smallest) {
    if (bytes < smallest) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (page == 0 || (page & (page - 1)) != 0) return;
    // Only whole pages: the pages at the edges may hold other objects and fault as usual.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(page - 1);
    if (last <= first) return;
    const std::uintptr_t pages = (last - first) / page;
    const unsigned threads = threadsFor(pages, 64, mostThreads);
    // A failure (an old kernel without this advice) only loses the head start.
    const auto map = [&](std::size_t i) {
        const std::uintptr_t from = first + pages * i / threads * page;
        const std::uintptr_t to = first + pages * (i + 1) / threads * page;
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    };
    runParts(threads, threads, map);
}

}  // namespace

void prefaultPages(void* begin, std::size_t bytes) {
    prefault(begin, bytes, kMappingThreads, kSmallest);
}

// A slice is mapped whatever its size: its block as a whole is large.
void prefaultPagesHere(void* begin, std::size_t bytes) { prefault(begin, bytes, 1, 1); }

#else

void prefaultPages(void*, std::size_t) {}
void prefaultPagesHere(void*, std::size_t) {}

#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE)

void adviseLargePages(void* begin, std::size_t bytes) {
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const std::uintptr_t first =
        (reinterpret_cast<std::uintptr_t>(begin) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last =
        (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kLargePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#else

void adviseLargePages(void*, std::size_t) {}

#endif

}  // namespace quillow
