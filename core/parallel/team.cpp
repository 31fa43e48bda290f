// SPDX-License-Identifier: MIT
#include "core/parallel/team.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quillow {
namespace {

// Starts `run` on a thread of its own into `threads`; false where the system refuses one.
template <class Run>
bool startThread(std::vector<std::jthread>& threads, Run&& run) {
    try {
        threads.emplace_back(std::forward<Run>(run));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The exception of the lowest part that threw.
class FirstFailure {
  public:
    void keep(std::size_t part) {
        const std::lock_guard lock(mMutex);
        if (part < mPart) {
            mPart = part;
            mFailure = std::current_exception();
        }
    }
    void rethrow() const {
        if (mFailure) std::rethrow_exception(mFailure);
    }

  private:
    std::mutex mMutex;
    std::size_t mPart = std::numeric_limits<std::size_t>::max();
    std::exception_ptr mFailure;
};

}  // namespace

unsigned runTeam(unsigned n, const std::function<void(unsigned)>& ready,
                 const std::function<void(unsigned)>& work) {
    // Every member waits for the word: started before the team's size is known, it would not
    // know its role, or wait at the first meeting for a member that never comes.
    std::atomic<unsigned> size{0};
    std::atomic<bool> go{false};
    std::vector<std::jthread> threads;
    threads.reserve(n);
    for (unsigned i = 1; i < n; ++i) {
        const bool started = startThread(threads, [&go, &size, &work, i] {
            go.wait(false);
            if (i < size.load()) work(i);
        });
        if (!started) break;
    }
    const auto members = static_cast<unsigned>(threads.size() + 1);
    const auto release = [&](unsigned running) {
        size.store(running);
        go.store(true);
        go.notify_all();
    };
    try {
        ready(members);
    } catch (...) {
        release(0);
        throw;  // the threads join on the way out
    }
    release(members);
    work(0);
    return members;
}  // the threads join here

void runParts(unsigned threads, std::size_t parts, const std::function<void(std::size_t)>& work) {
    if (parts == 0) return;
    const auto workers = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, parts));
    FirstFailure failure;
    const auto guarded = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            failure.keep(part);
        }
    };
    if (workers == 1) {
        for (std::size_t part = 0; part < parts; ++part) guarded(part);
        return failure.rethrow();
    }
    // Each thread's first part is its own, so that every thread asked for takes part even
    // when the first to start could take them all; the rest go to whichever is free.
    PartCounter rest(parts, workers);
    {
        std::vector<std::jthread> helpers;
        std::vector<std::size_t> refused;
        helpers.reserve(workers);
        refused.reserve(workers);
        for (unsigned i = 1; i < workers; ++i) {
            const bool started = startThread(helpers, [&guarded, &rest, i] {
                guarded(i);
                rest.take(guarded);
            });
            if (!started) refused.push_back(i);
        }
        guarded(0);
        for (const std::size_t part : refused) guarded(part);
        rest.take(guarded);
    }  // the helpers join here
    failure.rethrow();
}

}  // namespace quillow
