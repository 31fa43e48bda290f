// SPDX-License-Identifier: MIT
#include "heightmap/memory.h"

#include "core/failure.h"

#include <unistd.h>

#include <cstddef>
#include <limits>
#include <string>

namespace quillow {

namespace {

std::uint64_t findMemoryLimit() {
    std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        const auto physical =
            static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
        if (physical < limit) limit = physical;
    }
    return limit;
}

}  // namespace

std::uint64_t memoryLimit() {
    // Asked once: the generators check it for every record.
    static const std::uint64_t limit = findMemoryLimit();
    return limit;
}

void requireMemory(double bytes, std::string_view what) {
    const auto limit = memoryLimit();
    if (bytes <= static_cast<double>(limit)) return;
    std::string message(what);
    message += " would need ";
    message += describeBytes(bytes);
    message += " of memory, more than this computer has (";
    message += describeBytes(static_cast<double>(limit));
    message += ").";
    throw TooLargeError(message);
}

}  // namespace quillow
