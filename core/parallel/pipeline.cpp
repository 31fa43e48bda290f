// SPDX-License-Identifier: MIT
#include "core/parallel/pipeline.h"

#include "core/parallel/team.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

namespace quillow {
namespace {

// The ring's bookkeeping: which slot holds what, shared by the team under one lock.
class Ring {
  public:
    Ring(std::int64_t items, std::size_t slots, const PipelineStages& stages)
        : mItems(items), mStates(slots, State::Free), mStages(stages) {}

    // Items drawn in order on this thread, each into a free slot.
    void drawInOrder() {
        for (std::int64_t c = 0; c < mItems; ++c) {
            {
                std::unique_lock lock(mMutex);
                mFreed.wait(lock, [&] { return mStop || state(c) == State::Free; });
                if (mStop) break;
            }
            try {
                mStages.inOrder(slotOf(c), c);
            } catch (...) {
                fail(c);
                break;
            }
            {
                const std::lock_guard lock(mMutex);
                state(c) = State::Taken;
                mWaiting.push_back(c);
            }
            mDrawn.notify_one();
        }
        {
            const std::lock_guard lock(mMutex);
            mDrawingEnded = true;
        }
        mDrawn.notify_all();
    }

    // A worker: makes the next item until none is left or the run stops.
    void work() {
        while (const std::optional<std::int64_t> c = claim()) {
            try {
                mStages.make(slotOf(*c), *c);
            } catch (...) {
                fail(*c);
                return;
            }
            {
                const std::lock_guard lock(mMutex);
                state(*c) = State::Made;
            }
            mMade.notify_one();
        }
    }

    // The calling thread: each item, once made, delivered in order.
    void deliver() {
        for (std::int64_t c = 0; c < mItems; ++c) {
            {
                std::unique_lock lock(mMutex);
                mMade.wait(lock, [&] { return mFailedItem <= c || state(c) == State::Made; });
                if (state(c) != State::Made) break;
            }
            try {
                mStages.deliver(slotOf(c), c);
            } catch (...) {
                mDeliverFailure = std::current_exception();
                break;
            }
            {
                const std::lock_guard lock(mMutex);
                state(c) = State::Free;
            }
            mFreed.notify_one();
        }
        {
            const std::lock_guard lock(mMutex);
            mStop = true;
        }
        wakeAll();
    }

    void rethrow() const {
        if (mDeliverFailure) std::rethrow_exception(mDeliverFailure);
        if (mFailure) std::rethrow_exception(mFailure);
    }

  private:
    enum class State { Free, Taken, Made };

    std::size_t slotOf(std::int64_t c) const {
        return static_cast<std::size_t>(c) % mStates.size();
    }
    State& state(std::int64_t c) { return mStates[slotOf(c)]; }

    // The next item for a worker, its slot taken; none when the run is over.
    std::optional<std::int64_t> claim() {
        std::unique_lock lock(mMutex);
        if (mStages.inOrder) {
            mDrawn.wait(lock, [&] { return mStop || !mWaiting.empty() || mDrawingEnded; });
            if (mStop || mWaiting.empty()) return std::nullopt;
            const std::int64_t c = mWaiting.front();
            mWaiting.pop_front();
            return c;
        }
        mFreed.wait(lock, [&] { return mStop || mNext >= mItems || state(mNext) == State::Free; });
        if (mStop || mNext >= mItems) return std::nullopt;
        state(mNext) = State::Taken;
        return mNext++;
    }

    void fail(std::int64_t c) {
        {
            const std::lock_guard lock(mMutex);
            if (c < mFailedItem) {
                mFailedItem = c;
                mFailure = std::current_exception();
            }
        }
        wakeAll();
    }

    void wakeAll() {
        mFreed.notify_all();
        mDrawn.notify_all();
        mMade.notify_all();
    }

    std::int64_t mItems;
    std::vector<State> mStates;
    const PipelineStages& mStages;
    std::mutex mMutex;
    std::condition_variable mFreed;  // a slot can be taken again
    std::condition_variable mDrawn;  // an item drawn in order waits for a worker
    std::condition_variable mMade;   // the next item to deliver may be there
    std::deque<std::int64_t> mWaiting;
    std::int64_t mNext = 0;  // the next item for a worker that takes its own
    bool mDrawingEnded = false;
    bool mStop = false;
    std::int64_t mFailedItem = std::numeric_limits<std::int64_t>::max();
    std::exception_ptr mFailure;
    std::exception_ptr mDeliverFailure;
};

void oneAfterAnother(std::int64_t items, std::size_t slots, const PipelineStages& stages) {
    for (std::int64_t c = 0; c < items; ++c) {
        const auto slot = static_cast<std::size_t>(c) % slots;
        if (stages.inOrder) stages.inOrder(slot, c);
        stages.make(slot, c);
        stages.deliver(slot, c);
    }
}

}  // namespace

void runOrderedPipeline(std::int64_t items, unsigned workers, const PipelineStages& stages) {
    if (items <= 0) return;
    const std::size_t slots = pipelineSlots(workers);
    if (workers == 0) return oneAfterAnother(items, slots, stages);
    // Member 0, the calling thread, delivers; then the drawing thread, where there is one;
    // the others work.
    const unsigned drawers = stages.inOrder ? 1 : 0;
    Ring ring(items, slots, stages);
    bool alone = false;
    runTeam(
        1 + drawers + workers, [&](unsigned size) { alone = size < 2 + drawers; },
        [&](unsigned member) {
            if (alone) {
                if (member == 0) oneAfterAnother(items, slots, stages);
            } else if (member == 0) {
                ring.deliver();
            } else if (member <= drawers) {
                ring.drawInOrder();
            } else {
                ring.work();
            }
        });
    ring.rethrow();
}

}  // namespace quillow
