// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace quillow {

// The most bytes one block of the height map library may take: the memory free now, and
// never more than the address space allows. Reads the system's figures on every call.
std::uint64_t memoryLimit();

// TooLargeError "<what> would need <bytes> of memory, ..." when `bytes` exceeds the limit.
void requireMemory(double bytes, std::string_view what);

}  // namespace quillow
