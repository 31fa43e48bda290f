// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace quillow {

// The machine's physical memory in bytes; 0 when unknown.
std::uint64_t physicalMemoryBytes();
// The memory that can be had now without swapping, as the system estimates it; the physical
// memory where it gives no estimate (0 when that is unknown too). Past it the system ends a program
// that touches more rather than failing its allocation, so size checks compare against this.
std::uint64_t availableMemoryBytes();

}  // namespace quillow
