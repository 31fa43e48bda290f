// SPDX-License-Identifier: MIT
#include "refusingpthread.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The sanitizers' own pthread_create, where they are linked: it registers the thread with them
// before it calls the system's. Weak, so that a build without them links.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                            void*) __attribute__((weak));

namespace {

// -1: every thread starts.
std::atomic<int> gAllowed{-1};
std::atomic<int> gRefused{0};

Create nextCreate() {
    if (__interceptor_pthread_create != nullptr) return __interceptor_pthread_create;
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return next;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    for (int allowed = gAllowed.load(); allowed >= 0;) {
        if (allowed == 0) {
            ++gRefused;
            return EAGAIN;
        }
        if (gAllowed.compare_exchange_weak(allowed, allowed - 1)) break;
    }
    const Create create = nextCreate();
    if (create == nullptr) return EAGAIN;
    return create(thread, attributes, start, argument);
}

namespace quillow::testing {

RefusedThreads::RefusedThreads(int allowed) {
    gRefused = 0;
    gAllowed = allowed < 0 ? 0 : allowed;
}

RefusedThreads::~RefusedThreads() { gAllowed = -1; }

int RefusedThreads::refused() const { return gRefused.load(); }

}  // namespace quillow::testing
