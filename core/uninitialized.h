// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <utility>

namespace quillow {

// An allocator whose containers leave elements made without arguments uninitialised, so that
// a vector of millions of plain records can be sized without writing them once before the
// threads that fill them do.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace quillow
