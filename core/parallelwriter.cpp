// SPDX-License-Identifier: MIT
#include "core/parallelwriter.h"

#include "core/failure.h"
#include "core/prefault.h"
#include "core/workerthreads.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace quillow {

unsigned writerThreads(std::size_t count) {
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t byCount = std::max<std::size_t>(1, count / kMinRecordsPerThread);
    return static_cast<unsigned>(std::min<std::size_t>({hardware, kMaxWriterThreads, byCount}));
}

namespace {

// Runs to a thread: a thread held back by the system then delays a quarter of its share.
constexpr unsigned kRunsPerThread = 4;

[[noreturn]] void throwTooLarge(std::size_t count) {
    throw TooLargeError("The text of " + std::to_string(count) +
                        " records does not fit in memory.");
}

// The records guessed from first writing a few spread over all of them: enough for all
// but an unusual tail, or 0 when the guess fails.
constexpr std::size_t kGuessSamples = 32;
constexpr double kGuessMargin = 1.02;

std::size_t guessedLength(std::size_t count, const detail::RunWriter& writeRun, std::size_t* ends) {
    if (count < 64 * kGuessSamples) return 0;
    std::atomic<std::size_t> noFailure{std::numeric_limits<std::size_t>::max()};
    std::size_t sampled = 0;
    try {
        for (std::size_t i = 0; i < kGuessSamples; ++i) {
            detail::RecordRun sample;
            sample.begin = count / kGuessSamples * i;
            sample.end = sample.begin + 1;
            sample.ends = ends;
            sample.firstFailedRun = &noFailure;
            writeRun(sample, detail::Pass::Measure);
            sampled += ends[sample.begin];
        }
    } catch (...) {
        return 0;  // the measuring that follows meets the failure in its place
    }
    const double guess =
        static_cast<double>(sampled) / kGuessSamples * static_cast<double>(count) * kGuessMargin +
        4096;
    return guess < 0x1p52 ? static_cast<std::size_t>(guess) : 0;
}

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

void RecordRun::place(std::size_t i) {
    if (text.size() != ends[i])
        throw std::logic_error("Record " + std::to_string(i) +
                               " came out differently when written again.");
    std::memcpy(out, text.data(), text.size());
    out += text.size();
    offset += text.size();
    ends[i] = offset;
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
    try {
        ends.reserve(count);
        prefaultPages(ends.data(), count * sizeof(std::size_t));
        ends.resize(count);
        runs.resize(runCount);
    } catch (const std::bad_alloc&) {
        throwTooLarge(count);
    } catch (const std::length_error&) {
        throwTooLarge(count);
    }
    std::atomic<std::size_t> firstFailedRun{std::numeric_limits<std::size_t>::max()};
    const std::size_t perRun = count / runCount;
    const std::size_t longerRuns = count % runCount;
    std::size_t begin = 0;
    for (unsigned r = 0; r < runCount; ++r) {
        RecordRun& run = runs[r];
        run.index = r;
        run.begin = begin;
        run.end = begin + perRun + (r < longerRuns ? 1 : 0);
        run.ends = ends.data();
        run.firstFailedRun = &firstFailedRun;
        begin = run.end;
    }

    // Runs `pass` on every run; the lowest run that failed holds the lowest record that
    // failed, and its exception is passed on.
    // `after(r)` goes on run r's thread once the run is done; it must not throw.
    const auto runAll = [&](Pass pass, const std::function<void(unsigned)>& after = {}) {
        std::vector<std::exception_ptr> failures(runCount);
        runParts(threads, runCount, [&](std::size_t part) {
            const auto r = static_cast<unsigned>(part);
            RecordRun& run = runs[r];
            try {
                writeRun(run, pass);
                if (pass == Pass::Measure)
                    for (std::size_t i = run.begin; i < run.end; ++i) run.length += ends[i];
            } catch (...) {
                failures[r] = std::current_exception();
                std::size_t seen = firstFailedRun.load();
                while (r < seen && !firstFailedRun.compare_exchange_weak(seen, r)) {
                }
            }
            if (after) after(r);
        });
        for (const auto& failure : failures) {
            if (!failure) continue;
            try {
                std::rethrow_exception(failure);
            } catch (const std::bad_alloc&) {
                throwTooLarge(count);
            } catch (const std::length_error&) {
                throwTooLarge(count);
            }
        }
    };

    if (runCount == 1) {
        runAll(Pass::Whole);
        // Its room was judged from the first records; no more is kept than was promised.
        std::string& text = runs[0].text;
        if (text.capacity() > text.size() + sparePerRecord * count) text.shrink_to_fit();
        return SceneText{std::move(text), std::move(ends), 1};
    }

    // Mapping the text's pages costs more than measuring the records, and one thread maps
    // them at a fraction of the speed of many: each run maps its share of the pages of a size
    // guessed from a few records once it has measured its own.
    std::string joined;
    const std::size_t guess = guessedLength(count, writeRun, ends.data());
    try {
        if (guess > 0) joined.reserve(guess + sparePerRecord * count);
    } catch (const std::bad_alloc&) {
        throwTooLarge(count);
    } catch (const std::length_error&) {
        throwTooLarge(count);
    }
    runAll(Pass::Measure, [&](unsigned r) {
        if (guess == 0) return;
        const std::size_t from = guess / runCount * r;
        const std::size_t to = r + 1 == runCount ? guess : guess / runCount * (r + 1);
        prefaultPagesHere(joined.data() + from, to - from);
    });
    std::size_t total = 0;
    for (RecordRun& run : runs) {
        run.offset = total;
        total += run.length;
    }
    try {
        if (joined.capacity() < total + sparePerRecord * count) {
            joined = std::string();
            joined.reserve(total + sparePerRecord * count);
            prefaultPages(joined.data(), total);
        }
        joined.resize(total);
    } catch (const std::bad_alloc&) {
        throwTooLarge(count);
    } catch (const std::length_error&) {
        throwTooLarge(count);
    }
    for (RecordRun& run : runs) run.out = joined.data() + run.offset;
    runAll(Pass::Place);
    return SceneText{std::move(joined), std::move(ends), threads};
}

}  // namespace detail
}  // namespace quillow
