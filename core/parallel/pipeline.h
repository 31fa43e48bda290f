// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quillow {

// What an ordered pipeline does with item c in slot s of the caller's ring.
struct PipelineStages {
    using Stage = std::function<void(std::size_t slot, std::int64_t item)>;
    // Where given: on one thread of its own, in the items' order (such as draws that must
    // keep one order), before `make`.
    Stage inOrder;
    // On any of the workers, several items at once.
    Stage make;
    // On the calling thread, in the items' order; the slot is then free for a later item.
    Stage deliver;
};

// The slots a ring needs so that every worker has an item while the calling thread delivers
// one.
inline std::size_t pipelineSlots(unsigned workers) { return 2 * std::size_t{workers} + 2; }

// Runs items 0 .. items - 1 through `stages` with up to `workers` workers beside the calling
// thread (and one more thread for `inOrder`), item c in slot c % pipelineSlots(workers). Where
// the system gives too few threads, or `workers` is 0, the calling thread does each item's
// stages in turn: the items delivered are the same. An exception from a stage ends the run;
// the items before the lowest one that failed are delivered first, and a failure of `deliver`
// is passed on before one of the others, once every thread has stopped.
void runOrderedPipeline(std::int64_t items, unsigned workers, const PipelineStages& stages);

}  // namespace quillow
