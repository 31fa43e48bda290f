// SPDX-License-Identifier: MIT
#include "core/memorybudget.h"

#include "core/failure.h"
#include "core/systemmemory.h"

#include <limits>

namespace quillow {

// Turns the system's free memory into a byte limit and checks estimated sizes against it. freeNow
// makes the budget; require throws on a size above it, while roomToShowShortfall returns the
// reason as text. Both decide through allows, so released memory counts in both.
MemoryBudget MemoryBudget::freeNow() {
    std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    const std::uint64_t available = availableMemoryBytes();
    // A reading of 0 keeps the address space limit, where a budget of 0 would refuse every size
    // above zero.
    if (available != 0 && available < limit) limit = available;
    return MemoryBudget(limit);
}

void MemoryBudget::require(double bytes, std::string_view what) const {
    // With 100 bytes free and 50 released, 150 passes and 151 throws; NaN fails the comparison and
    // throws too.
    if (allows(bytes)) return;
    std::string message(what);
    message += " would need ";
    message += describeBytes(bytes);
    message += " of memory, more than this computer has free (";
    message += describeBytes(static_cast<double>(mBytes));
    if (mReleased != 0) {
        message += ", and ";
        message += describeBytes(static_cast<double>(mReleased));
        message += " that ";
        message += mHolder;
        message += " gives back";
    }
    message += ").";
    throw TooLargeError(message);
}

std::optional<std::string> MemoryBudget::roomToShowShortfall(std::string_view box,
                                                             std::string_view what,
                                                             std::size_t characters,
                                                             double bytesPerCharacter) const {
    // Multiplied as doubles, so a huge count cannot wrap round to a small size that passes.
    const double needed = static_cast<double>(characters) * bytesPerCharacter;
    if (allows(needed)) return std::nullopt;
    return fieldPrefix(box) + std::string(what) + " of " + std::to_string(characters) +
           " characters would need about " + describeBytes(needed) + " of memory to show, and " +
           describeBytes(static_cast<double>(mBytes)) + " is free";
}

void requireMemory(double bytes, std::string_view what) {
    MemoryBudget::freeNow().require(bytes, what);
}

}  // namespace quillow
