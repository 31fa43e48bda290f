// SPDX-License-Identifier: MIT
// The largest single allocation while a watch is open, from the sanitizer's malloc hook: an
// action on a tiny grid or run that asks for a huge block has sized it by the user's text
// rather than by the work there is.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>

namespace quillow::fuzz {

class AllocationWatch {
  public:
    AllocationWatch() {
        installHooks();
        largest() = 0;
        open() = true;
    }
    ~AllocationWatch() { open() = false; }
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    std::size_t largestBlock() const { return largest(); }

  private:
    static bool& open() {
        static bool value = false;
        return value;
    }
    static std::size_t& largest() {
        static std::size_t value = 0;
        return value;
    }
    static void onMalloc(const volatile void*, std::size_t size) {
        if (open() && size > largest()) largest() = size;
    }
    static void onFree(const volatile void*) {}
    static void installHooks() {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        (void)installed;
    }
};

}  // namespace quillow::fuzz
