// SPDX-License-Identifier: MIT
// This program's pthread_create, which lets a number of threads start and refuses the rest,
// as a system out of threads does.
#pragma once

namespace quillow::testing {

// While it lives, the next `allowed` threads start and every one after is refused (EAGAIN).
class RefusedThreads {
  public:
    explicit RefusedThreads(int allowed);
    ~RefusedThreads();
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;
    // The threads refused so far.
    int refused() const;
};

}  // namespace quillow::testing
