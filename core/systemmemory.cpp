// SPDX-License-Identifier: MIT
#include "core/systemmemory.h"

#include <cstdio>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace quillow {

// Asks the system how much memory the machine has and how much of it can be had now, with 0 for
// unknown. The second figure falls back on the first when its own reading is missing or cannot be
// right.
std::uint64_t physicalMemoryBytes() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Widened before multiplying, since the product may not fit a 32-bit long.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#else
    return 0;
#endif
}

std::uint64_t availableMemoryBytes() {
    std::uint64_t available = 0;
#if defined(__linux__)
    // Free pages alone leave out the cache the system gives back on demand.
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kilobytes = 0;
        while (std::fgets(line, sizeof line, meminfo)) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
                available = static_cast<std::uint64_t>(kilobytes) * 1024;
                break;
            }
        }
        std::fclose(meminfo);
    }
#endif
    const std::uint64_t physical = physicalMemoryBytes();
    // A reading above a known physical size is dropped: 16 GB against 8 GB gives 8 GB.
    if (available == 0 || (physical != 0 && available > physical)) return physical;
    return available;
}

}  // namespace quillow
