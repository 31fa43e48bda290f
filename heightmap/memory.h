// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace quillow {

// The most bytes one block of the height map library may take: the memory free now, and
// never more than the address space allows. Reads the system's figures on every call.
std::uint64_t memoryLimit();

// TooLargeError "<what> would need <bytes> of memory, ..." when `bytes` exceeds the limit and
// `releasedBytes`, the memory the action gives back as it goes (the grid a new one replaces).
void requireMemory(double bytes, std::string_view what, std::uint64_t releasedBytes = 0);

// Stands in for the system's figure of free memory while it lives, for tests that cannot
// fill the machine.
class ScopedMemoryLimit {
  public:
    explicit ScopedMemoryLimit(std::uint64_t bytes);
    ~ScopedMemoryLimit();
    ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
    ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;

  private:
    std::uint64_t mPrevious;
};

}  // namespace quillow
