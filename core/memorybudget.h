// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillow {

// The memory an action may take: a run, a grid, an image, or a text box showing a text. Past
// the memory free the system ends a program that touches more rather than failing its
// allocation, so each of them checks its size against this before it takes the memory.
class MemoryBudget {
  public:
    // The memory free now, and never more than the address space allows. Asked afresh for
    // each action: what is free changes between one and the next.
    static MemoryBudget freeNow();
    // `bytes` given by a caller that knows better (a test, a window told its limit).
    explicit MemoryBudget(std::uint64_t bytes) : mBytes(bytes) {}

    // The budget once `bytes` that are in use now are free again, before the action's own
    // memory is used: what `holder` (a literal, say "the old map") gives back, as messages
    // name it. Added to what the budget already counts as given back, so a caller that frees
    // a map itself can say so to a library that frees none.
    MemoryBudget releasing(std::uint64_t bytes, std::string_view holder) const {
        MemoryBudget budget = *this;
        if (bytes == 0) return budget;
        budget.mReleased += bytes;
        budget.mHolder = holder;
        return budget;
    }

    std::uint64_t bytes() const { return mBytes; }  // free now, not counting what is released
    bool allows(double bytes) const {
        return bytes <= static_cast<double>(mBytes) + static_cast<double>(mReleased);
    }

    // TooLargeError "<what> would need <bytes> of memory, more than this computer has free
    // (<budget>)." when `bytes` exceeds the budget; what is released is named after the budget.
    void require(double bytes, std::string_view what) const;

    // When `characters` shown in `box` at `bytesPerCharacter` exceed the budget, the reason,
    // without its closing full stop: `"<box>": <what> of N characters would need
    // about X of memory to show, and Y is free`.
    std::optional<std::string> roomToShowShortfall(std::string_view box, std::string_view what,
                                                   std::size_t characters,
                                                   double bytesPerCharacter) const;

  private:
    std::uint64_t mBytes;
    std::uint64_t mReleased = 0;
    std::string_view mHolder;  // a literal
};

// MemoryBudget::freeNow().require(bytes, what).
void requireMemory(double bytes, std::string_view what);

}  // namespace quillow
