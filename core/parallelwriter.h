// SPDX-License-Identifier: MIT
#pragma once

#include "core/parallel/threadcount.h"
#include "core/scenetext.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillow {

// Writing many records on several threads with the text byte for byte what writing them
// one after another gives: the records are cut into runs of consecutive records, a few per
// thread. A few records of each run, written first, give the run's length, and so a slot in
// the one string; each run then writes its records once, straight into its slot (those that
// do not fit after it, in a string of its own). Last, every run moves its records to their
// true place, which is off its slot by no more than the guesses missed by: a thread saves
// the little of its slot that another run's place covers, then all move at once.
// Each record is formatted once (and a few twice), and the text's pages are mapped by a few
// threads ahead of the writers.

// The most threads writeRecords uses on its own, and the fewest records it gives a thread:
// beyond these a thread costs more than it saves.
inline constexpr unsigned kMaxWriterThreads = kMostThreads;
inline constexpr std::size_t kMinRecordsPerThread = 2048;
// The most threads writeRecords starts when told a number.
inline constexpr unsigned kMaxRuns = 1024;

// threadsFor's count for `count` records: at most kMaxWriterThreads and one thread per
// kMinRecordsPerThread records.
unsigned writerThreads(std::size_t count);

namespace detail {

// One run on one thread, of records [begin, end), written whole or into its slot.
enum class Pass {
    Whole,    // the run's records one after another into `text`, each end into `ends`
    Measure,  // each record on its own into `text`, its length into `ends`
    Slot,     // into the slot while they fit, then one after another into `text`; each end,
              // counted from the run's first character, into `ends`
};

// On a cache line of its own: runs on different threads change theirs at every record.
struct alignas(64) RecordRun {
    std::size_t index = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
    std::size_t* ends = nullptr;  // all records' ends (or lengths), indexed by record
    char* slot = nullptr;         // Slot: the run's room in the joined text
    std::size_t slotSize = 0;
    std::size_t inSlot = 0;    // Slot: what the run has written into its slot
    bool overflowing = false;  // Slot: the slot is full, the rest goes into `text`
    const std::atomic<std::size_t>* firstFailedRun = nullptr;

    // Whether a run before this one failed: what this run writes is then never used.
    bool superseded() const { return firstFailedRun->load(std::memory_order_relaxed) < index; }
    // Called after the first records: room for the rest at their mean length.
    void reserveAfter(std::size_t written);
    // Before record i: `text` is cleared where the record is written on its own.
    void startRecord(Pass pass) {
        if (pass == Pass::Measure || (pass == Pass::Slot && !overflowing)) text.clear();
    }
    // After record i was appended to `text`.
    void finishRecord(std::size_t i, Pass pass);
    // Slot: the run's length, in its slot and after it.
    std::size_t length() const { return inSlot + (overflowing ? text.size() : 0); }
};

inline constexpr std::size_t kSampleRecords = 64;

using RunWriter = std::function<void(RecordRun&, Pass)>;
SceneText writeRuns(std::size_t count, unsigned threads, std::size_t sparePerRecord,
                    const RunWriter& writeRun);

}  // namespace detail

// The text of records 0 .. count - 1: `appendRecord(text, i)` appends record i to `text`.
// It is called on one of `threads` threads (at least 1, at most one per record and
// kMaxRuns), in increasing order within a thread: once per record for the text, and on
// several threads once more for a few records whose lengths give the slots. So it must
// depend on i alone and be safe to call from several threads at once: draw random values
// before, in their order. An exception from it ends the writing; the one of the lowest
// record that threw is passed on, as writing them in order would, and memory running
// out is a TooLargeError. The text keeps room for `sparePerRecord` more characters per
// record, for a caller that adds to every record in place.
template <class AppendRecord>
SceneText writeRecords(std::size_t count, AppendRecord&& appendRecord, unsigned threads,
                       std::size_t sparePerRecord = 0);

// As writeRecords, for records drawn as they are written: each thread's run of records
// [begin, end) starts every pass with `state = startRun(begin)`, and record i is appended by
// `appendRecord(state, text, i)`, in increasing order of i. So the state can carry what runs
// on from one record to the next (such as a random stream) without being shared by threads.
template <class StartRun, class AppendRecord>
SceneText writeRecordsInRuns(std::size_t count, StartRun&& startRun, AppendRecord&& appendRecord,
                             unsigned threads, std::size_t sparePerRecord = 0) {
    using detail::Pass;
    return detail::writeRuns(count, threads, sparePerRecord,
                             [&startRun, &appendRecord](detail::RecordRun& run, Pass pass) {
                                 auto state = startRun(run.begin);
                                 for (std::size_t i = run.begin; i < run.end; ++i) {
                                     if ((i - run.begin) % 256 == 255 && run.superseded()) return;
                                     run.startRecord(pass);
                                     appendRecord(state, run.text, i);
                                     run.finishRecord(i, pass);
                                 }
                             });
}

template <class AppendRecord>
SceneText writeRecords(std::size_t count, AppendRecord&& appendRecord, unsigned threads,
                       std::size_t sparePerRecord) {
    return writeRecordsInRuns(
        count, [](std::size_t) { return 0; },
        [&appendRecord](int, std::string& text, std::size_t i) { appendRecord(text, i); }, threads,
        sparePerRecord);
}

template <class AppendRecord>
SceneText writeRecords(std::size_t count, AppendRecord&& appendRecord) {
    return writeRecords(count, std::forward<AppendRecord>(appendRecord), writerThreads(count));
}

}  // namespace quillow
