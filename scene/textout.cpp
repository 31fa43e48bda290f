// SPDX-License-Identifier: MIT
#include "scene/textout.h"

#include "core/parallel/pipeline.h"
#include "core/parallel/team.h"

#include <cstring>
#include <utility>
#include <vector>

namespace quillow::scene {
namespace {

constexpr std::size_t kItemsPerThread = 1 << 14;
// Items a part: enough that handing one on costs little beside making it, few enough that
// the parts in the pipeline's slots are a small part of the memory.
constexpr std::size_t kPart = 1 << 11;
// Texts shorter than this are gathered up to it before they are handed on: a system's
// write of a few kilobytes costs about what one of a megabyte does.
constexpr std::size_t kGathered = 1 << 20;

}  // namespace

void StringTextOut::appendEach(std::size_t count, const Item& item) {
    const unsigned threads = threadsFor(count, kItemsPerThread);
    const auto run = [&](std::size_t t) {
        return std::pair{count * t / threads, count * (t + 1) / threads};
    };
    std::vector<std::size_t> lengths(threads);
    runParts(threads, threads, [&](std::size_t t) {
        std::string piece;
        const auto [begin, end] = run(t);
        for (std::size_t k = begin; k < end; ++k) {
            piece.clear();
            item(piece, k);
            lengths[t] += piece.size();
        }
    });
    std::size_t at = mText.size();
    std::size_t total = 0;
    for (const std::size_t length : lengths) total += length;
    mText.resize(at + total);
    std::vector<char*> places(threads);
    for (unsigned t = 0; t < threads; ++t) {
        places[t] = mText.data() + at;
        at += lengths[t];
    }
    runParts(threads, threads, [&](std::size_t t) {
        std::string piece;
        char* place = places[t];
        const auto [begin, end] = run(t);
        for (std::size_t k = begin; k < end; ++k) {
            piece.clear();
            item(piece, k);
            std::memcpy(place, piece.data(), piece.size());
            place += piece.size();
        }
    });
}

void StreamTextOut::append(std::string_view text) {
    if (mGathered.size() + text.size() <= kGathered) {
        mGathered.append(text);
        return;
    }
    finish();
    if (text.size() < kGathered)
        mGathered.append(text);
    else
        mSink(text);
}

void StreamTextOut::finish() {
    if (mGathered.empty()) return;
    mSink(mGathered);
    mGathered.clear();
}

void StreamTextOut::appendEach(std::size_t count, const Item& item) {
    if (count == 0) return;
    const std::size_t parts = (count + kPart - 1) / kPart;
    const unsigned workers = parts < 2 ? 0 : threadsFor(count, kItemsPerThread) - 1;
    std::vector<std::string> slots(pipelineSlots(workers));
    PipelineStages stages;
    stages.make = [&](std::size_t slot, std::int64_t part) {
        std::string& text = slots[slot];
        text.clear();
        const std::size_t begin = static_cast<std::size_t>(part) * kPart;
        const std::size_t end = std::min(count, begin + kPart);
        for (std::size_t k = begin; k < end; ++k) item(text, k);
    };
    stages.deliver = [&](std::size_t slot, std::int64_t) { append(slots[slot]); };
    runOrderedPipeline(static_cast<std::int64_t>(parts), workers, stages);
}

}  // namespace quillow::scene
