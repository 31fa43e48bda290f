// SPDX-License-Identifier: MIT
#include "heightmap/memory.h"

#include "core/failure.h"
#include "core/systemmemory.h"

#include <cstddef>
#include <limits>
#include <string>

namespace quillow {

namespace {

// Refuses work that needs more memory than is free by throwing before the caller allocates. The
// limit is worked out on each call from this override, or from the system's figure while the
// override is 0. ScopedMemoryLimit swaps the override in and out; it is a plain global without a
// lock.
std::uint64_t gMemoryLimitOverride = 0;

std::uint64_t findMemoryLimit() {
    std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    const std::uint64_t available =
        gMemoryLimitOverride != 0 ? gMemoryLimitOverride : availableMemoryBytes();
    // A figure of 0 sets no limit, so the ptrdiff_t maximum stands.
    if (available != 0 && available < limit) limit = available;
    return limit;
}

}  // namespace

std::uint64_t memoryLimit() {
    // Asked afresh: what is free changes between one action and the next.
    return findMemoryLimit();
}

void requireMemory(double bytes, std::string_view what, std::uint64_t releasedBytes) {
    const auto limit = memoryLimit();
    // Added as doubles, so the sum cannot wrap as 64-bit integers could. Equality passes: limit
    // 100 with 50 released admits 150.
    if (bytes <= static_cast<double>(limit) + static_cast<double>(releasedBytes)) return;
    std::string message(what);
    message += " would need ";
    message += describeBytes(bytes);
    message += " of memory, more than this computer has free (";
    message += describeBytes(static_cast<double>(limit));
    if (releasedBytes != 0) {
        message += ", and ";
        message += describeBytes(static_cast<double>(releasedBytes));
        message += " that the old map gives back";
    }
    message += ").";
    throw TooLargeError(message);
}

// The old value is saved before the body overwrites it, so nested scopes restore correctly when
// destroyed in reverse order. Passing 0 brings the system's figure back for the scope.
ScopedMemoryLimit::ScopedMemoryLimit(std::uint64_t bytes) : mPrevious(gMemoryLimitOverride) {
    gMemoryLimitOverride = bytes;
}

ScopedMemoryLimit::~ScopedMemoryLimit() { gMemoryLimitOverride = mPrevious; }

}  // namespace quillow
