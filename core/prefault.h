// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace quillow {

// Has the system map the pages of [begin, begin + bytes) now, on a few threads at once, so
// that the one thread filling fresh memory afterwards does not stop at every page. Changes
// no byte. Does nothing for small ranges or where the system offers no way to do it.
void prefaultPages(void* begin, std::size_t bytes);
// The same on the calling thread alone and for a range of any size, for a caller that maps
// its own slice of a large block.
void prefaultPagesHere(void* begin, std::size_t bytes);

// Asks the system to back [begin, begin + bytes), not yet touched, with large pages where it
// can: memory read at random places then costs fewer misses of the address cache. Changes no
// byte; does nothing where the system offers no way to do it.
void adviseLargePages(void* begin, std::size_t bytes);

}  // namespace quillow
