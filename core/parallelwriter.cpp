// SPDX-License-Identifier: MIT
#include "core/parallelwriter.h"

#include "core/failure.h"
#include "core/prefault.h"
#include "core/parallel/team.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quillow {

unsigned writerThreads(std::size_t count) {
    return threadsFor(count, kMinRecordsPerThread, kMaxWriterThreads);
}

namespace {

// Runs to a thread: a thread held back by the system then delays a quarter of its share.
constexpr unsigned kRunsPerThread = 4;
// Threads that have the system map the text's pages ahead of the writers: beyond a few the
// system's own locks make mapping no faster.
constexpr unsigned kMappingThreads = 4;

[[noreturn]] void throwTooLarge(std::size_t count) {
    throw TooLargeError("The text of " + std::to_string(count) +
                        " records does not fit in memory.");
}

// Runs `allocate`, memory running out being a TooLargeError.
template <class Allocate>
void allocateFor(std::size_t count, const Allocate& allocate) {
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        throwTooLarge(count);
    } catch (const std::length_error&) {
        throwTooLarge(count);
    }
}

// Records of a run written first to guess its length: enough that a slot misses by a few
// tenths of a percent, few enough to cost nothing beside the run.
constexpr std::size_t kSamplesPerRun = 48;

// The length of `run` guessed from records spread over it, or 0 when none could be written
// (the run meets the failure in its place).
std::size_t guessedLength(const detail::RecordRun& run, const detail::RunWriter& writeRun) {
    const std::size_t records = run.end - run.begin;
    const std::size_t samples = std::min(records, kSamplesPerRun);
    std::atomic<std::size_t> noFailure{std::numeric_limits<std::size_t>::max()};
    std::size_t sampled = 0;
    std::size_t written = 0;
    for (std::size_t j = 0; j < samples; ++j) {
        detail::RecordRun sample;
        sample.begin = run.begin + records * j / samples + records / samples / 2;
        sample.end = sample.begin + 1;
        sample.ends = run.ends;
        sample.firstFailedRun = &noFailure;
        try {
            writeRun(sample, detail::Pass::Measure);
        } catch (...) {
            continue;
        }
        sampled += run.ends[sample.begin];
        ++written;
    }
    if (written == 0) return 0;
    const double guess =
        static_cast<double>(sampled) / static_cast<double>(written) * static_cast<double>(records);
    return guess < 0x1p48 ? static_cast<std::size_t>(guess) : 0;
}

// Several runs written into their slots of one string, then moved to their places. One team
// of threads does every phase, so that threads start once:
//   1. the writers guess the runs' lengths, which gives the slots;
//   2. a few more threads have the system map the slots' pages, in order; the first thread
//      sizes the string over each slot once its pages are mapped (a string's size can only
//      grow by writing it on one thread) and then writes runs, and the others write each run
//      into its slot once it is sized;
//   3. every thread copies aside what of its runs' slots lies in another run's place;
//   4. every thread moves its runs to their places.
class SlotWriter {
  public:
    SlotWriter(std::vector<detail::RecordRun>& runs, unsigned threads, std::size_t count,
               std::size_t sparePerRecord, const detail::RunWriter& writeRun,
               std::atomic<std::size_t>& firstFailedRun)
        : mRuns(runs),
          mThreads(threads),
          mCount(count),
          mSparePerRecord(sparePerRecord),
          mWriteRun(writeRun),
          mSlotStarts(runs.size() + 1),
          mMapped(std::make_unique<std::atomic<bool>[]>(runs.size())),
          mFailures(runs.size()),
          mMoves(runs.size()),
          mFirstFailedRun(firstFailedRun) {}

    SceneText write() {
        // Asked: mThreads writers and the mappers; given fewer, the writers come first, and
        // without mappers each slot's pages are mapped as they are written.
        const unsigned asked = mThreads + std::min(kMappingThreads, availableThreads());
        PartCounter guesses(mRuns.size());
        PartCounter mapping(mRuns.size());
        // Each writer's first run is its own, so that every thread asked for writes however
        // the system schedules them: writer k's is run k - 1, and the first thread's the last
        // run, which it sizes last. The runs between go to whichever writer is free.
        const std::size_t lastRun = mRuns.size() - 1;
        std::optional<PartCounter> writing;
        PartCounter saving(mRuns.size());
        PartCounter moving(mRuns.size());
        // Between phases one thread does what needs all of the last phase; it must not throw.
        const auto slotsMade = [this]() noexcept { makeSlots(); };
        const auto runsPlaced = [this]() noexcept { placeRuns(); };
        std::optional<std::barrier<decltype(slotsMade)>> afterGuesses;
        std::optional<std::barrier<decltype(runsPlaced)>> afterWriting;
        std::optional<std::barrier<>> afterSaving;
        const auto ready = [&](unsigned team) {
            mThreads = std::min(mThreads, team);
            mMappers = team - mThreads;
            allocateFor(mCount, [&] {
                writing.emplace(lastRun, mThreads - 1);
                afterGuesses.emplace(team, slotsMade);
                afterWriting.emplace(team, runsPlaced);
                afterSaving.emplace(team);
            });
        };
        runTeam(asked, ready, [&](unsigned thread) {
            // Only the writers call the records, so that they run on the threads asked.
            const bool mapper = thread >= 1 && thread <= mMappers;
            if (!mapper)
                guesses.take(
                    [&](std::size_t r) { mRuns[r].slotSize = guessedLength(mRuns[r], mWriteRun); });
            afterGuesses->arrive_and_wait();
            if (!mOutOfMemory) {
                if (mapper) {
                    mapping.take([&](std::size_t r) { mapSlot(r); });
                } else {
                    if (thread == 0) sizeSlots();
                    writeRun(thread == 0 ? lastRun : thread - mMappers - 1);
                    writing->take([&](std::size_t r) { writeRun(r); });
                }
            }
            afterWriting->arrive_and_wait();
            if (!mOutOfMemory && !mFailed) saving.take([&](std::size_t r) { saveOutside(r); });
            afterSaving->arrive_and_wait();
            if (!mOutOfMemory && !mFailed) moving.take([&](std::size_t r) { moveRun(r); });
        });
        for (const auto& failure : mFailures)
            if (failure) allocateFor(mCount, [&] { std::rethrow_exception(failure); });
        if (mOutOfMemory) throwTooLarge(mCount);
        mText.resize(mTotal);
        return SceneText{std::move(mText), {}, mThreads};
    }

  private:
    // Where a run's records go in the joined text, and the bytes of its slot that lie outside
    // that place: another run writes there, so they are kept aside before anyone moves.
    struct Move {
        std::size_t place = 0;  // the run's first character in the joined text
        std::string before;     // of the slot's start, what lies before `place`
        std::string after;      // of the slot's written end, what lies past the run's place
    };

    void makeSlots() noexcept {
        for (std::size_t r = 0; r < mRuns.size(); ++r) {
            mSlotStarts[r + 1] = mSlotStarts[r] + mRuns[r].slotSize;
            mMapped[r].store(false, std::memory_order_relaxed);
        }
        try {
            // Room for guesses a little short, so that the text seldom moves.
            const std::size_t slots = mSlotStarts.back();
            mText.reserve(slots + slots / 256 + mSparePerRecord * mCount);
        } catch (...) {
            mOutOfMemory = true;
            return;
        }
        // Taken once: no thread asks the string while the first one sizes it.
        mBase = mText.data();
        for (std::size_t r = 0; r < mRuns.size(); ++r) mRuns[r].slot = mBase + mSlotStarts[r];
    }

    void mapSlot(std::size_t r) {
        try {
            prefaultPagesHere(mBase + mSlotStarts[r], mSlotStarts[r + 1] - mSlotStarts[r]);
        } catch (...) {
            // Unmapped pages are only slower to write.
        }
        mMapped[r].store(true, std::memory_order_release);
        mMapped[r].notify_one();
    }

    // Within the room reserved, so the data never moves and writers may go on writing the
    // slots already sized.
    void sizeSlots() {
        for (std::size_t r = 0; r < mRuns.size(); ++r) {
            if (mMappers > 0) mMapped[r].wait(false, std::memory_order_acquire);
            mText.resize(mSlotStarts[r + 1]);
            mSized.store(r + 1, std::memory_order_release);
            mSized.notify_all();
        }
    }

    void writeRun(std::size_t r) {
        for (std::size_t sized; (sized = mSized.load(std::memory_order_acquire)) <= r;)
            mSized.wait(sized, std::memory_order_acquire);
        try {
            mWriteRun(mRuns[r], detail::Pass::Slot);
        } catch (...) {
            mFailures[r] = std::current_exception();
            mFailed = true;
            std::size_t seen = mFirstFailedRun.load();
            while (r < seen && !mFirstFailedRun.compare_exchange_weak(seen, r)) {
            }
        }
    }

    void placeRuns() noexcept {
        if (mOutOfMemory || mFailed) return;
        mTotal = 0;
        for (std::size_t r = 0; r < mRuns.size(); ++r) {
            mMoves[r].place = mTotal;
            mTotal += mRuns[r].length();
        }
        if (mTotal <= mText.size()) return;
        // Longer than the guesses together: the string grows, and the slots move with it.
        try {
            if (mTotal + mSparePerRecord * mCount > mText.capacity())
                mText.reserve(mTotal + mSparePerRecord * mCount);
            mText.resize(mTotal);
            mBase = mText.data();
        } catch (...) {
            mOutOfMemory = true;
        }
    }

    void saveOutside(std::size_t r) {
        const std::size_t from = mSlotStarts[r];
        const std::size_t slotEnd = from + mRuns[r].inSlot;
        Move& move = mMoves[r];
        const std::size_t placeEnd = move.place + mRuns[r].length();
        try {
            if (from < move.place)
                move.before.assign(mBase + from, std::min(move.place, slotEnd) - from);
            if (slotEnd > placeEnd) {
                const std::size_t keptFrom = std::max(from, placeEnd);
                move.after.assign(mBase + keptFrom, slotEnd - keptFrom);
            }
        } catch (...) {
            mOutOfMemory = true;
        }
    }

    // Each run writes its own place alone, so runs move at the same time.
    void moveRun(std::size_t r) {
        const detail::RecordRun& run = mRuns[r];
        const Move& move = mMoves[r];
        const std::size_t from = mSlotStarts[r];
        const std::size_t slotEnd = from + run.inSlot;
        const std::size_t placeEnd = move.place + run.length();
        char* const place = mBase + move.place;
        // The slot's bytes inside the place first: the kept ones may land where they were.
        const std::size_t insideFrom = std::clamp(from, move.place, placeEnd);
        const std::size_t insideTo = std::clamp(slotEnd, move.place, placeEnd);
        if (insideTo > insideFrom && from != move.place)
            std::memmove(place + (insideFrom - from), mBase + insideFrom, insideTo - insideFrom);
        if (!move.before.empty()) std::memcpy(place, move.before.data(), move.before.size());
        if (!move.after.empty())
            std::memcpy(place + (run.inSlot - move.after.size()), move.after.data(),
                        move.after.size());
        if (run.overflowing) std::memcpy(place + run.inSlot, run.text.data(), run.text.size());
        if (move.place != 0)
            for (std::size_t i = run.begin; i < run.end; ++i) run.ends[i] += move.place;
    }

    std::vector<detail::RecordRun>& mRuns;
    unsigned mThreads;
    unsigned mMappers = 0;
    std::size_t mCount;
    std::size_t mSparePerRecord;
    const detail::RunWriter& mWriteRun;
    std::string mText;
    char* mBase = nullptr;
    std::vector<std::size_t> mSlotStarts;
    std::unique_ptr<std::atomic<bool>[]> mMapped;
    std::atomic<std::size_t> mSized{0};
    std::vector<std::exception_ptr> mFailures;
    std::vector<Move> mMoves;
    std::size_t mTotal = 0;
    std::atomic<bool> mFailed{false};
    std::atomic<bool> mOutOfMemory{false};
    std::atomic<std::size_t>& mFirstFailedRun;
};

}  // namespace

namespace detail {

void RecordRun::reserveAfter(std::size_t written) {
    const std::size_t records = end - begin;
    const double mean = static_cast<double>(text.size()) / static_cast<double>(written);
    // A little over the mean, so that a slightly longer tail does not double the buffer.
    const double wanted = mean * static_cast<double>(records) * 1.05 + 256;
    if (wanted < static_cast<double>(text.max_size() / 2))
        text.reserve(static_cast<std::size_t>(wanted));
}

void RecordRun::finishRecord(std::size_t i, Pass pass) {
    if (pass == Pass::Slot && !overflowing) {
        if (text.size() <= slotSize - inSlot) {
            std::memcpy(slot + inSlot, text.data(), text.size());
            inSlot += text.size();
            ends[i] = inSlot;
            return;
        }
        overflowing = true;
    }
    ends[i] = pass == Pass::Slot ? inSlot + text.size() : text.size();
    if (pass == Pass::Whole && i - begin + 1 == kSampleRecords) reserveAfter(kSampleRecords);
}

SceneText writeRuns(std::size_t count, unsigned threads, std::size_t sparePerRecord,
                    const RunWriter& writeRun) {
    if (count == 0) return {};
    threads = static_cast<unsigned>(
        std::clamp<std::size_t>(threads, 1, std::min<std::size_t>(count, kMaxRuns)));
    const auto runCount = threads == 1
                              ? 1u
                              : static_cast<unsigned>(std::min<std::size_t>(
                                    {std::size_t{threads} * kRunsPerThread, count, kMaxRuns}));

    std::vector<std::size_t> ends;
    std::vector<RecordRun> runs;
    allocateFor(count, [&] {
        ends.reserve(count);
        prefaultPages(ends.data(), count * sizeof(std::size_t));
        ends.resize(count);
        runs.resize(runCount);
    });
    std::atomic<std::size_t> firstFailedRun{std::numeric_limits<std::size_t>::max()};
    for (unsigned r = 0; r < runCount; ++r) {
        RecordRun& run = runs[r];
        run.index = r;
        run.begin = partBegin(count, runCount, r);
        run.end = partBegin(count, runCount, r + 1);
        run.ends = ends.data();
        run.firstFailedRun = &firstFailedRun;
    }

    if (runCount > 1) {
        SceneText scene =
            SlotWriter(runs, threads, count, sparePerRecord, writeRun, firstFailedRun).write();
        scene.recordEnds = std::move(ends);
        return scene;
    }
    // One run on this thread.
    RecordRun whole;
    whole.end = count;
    whole.ends = ends.data();
    whole.firstFailedRun = &firstFailedRun;
    allocateFor(count, [&] { writeRun(whole, Pass::Whole); });
    // Its room was judged from the first records; no more is kept than was promised.
    if (whole.text.capacity() > whole.text.size() + sparePerRecord * count)
        whole.text.shrink_to_fit();
    return SceneText{std::move(whole.text), std::move(ends), 1};
}

}  // namespace detail
}  // namespace quillow
