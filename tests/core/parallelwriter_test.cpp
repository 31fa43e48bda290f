// SPDX-License-Identifier: MIT
#include "core/parallelwriter.h"
#include "core/parallel/threadcount.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/objectelement.h"
#include "core/randomsource.h"
#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quillow {
namespace {

// Field records from random values drawn beforehand, in their order; every tenth record
// is flat and every seventh has no shadows, so the lengths vary.
class FieldRecords {
  public:
    // Each record owns four consecutive floats, so record i reads mValues[4i] to mValues[4i + 3].
    // Drawing them all here makes a record depend on its index alone, not on which thread writes
    // it or when.
    explicit FieldRecords(std::size_t count) : mValues(count * 4) {
        RandomSource random;
        for (float& v : mValues) v = random.nextRandom();
    }

    // Only reads mValues, so several threads may call it at once, each with its own string. The
    // index must be below the count given to the constructor, since the pointer is taken
    // unchecked.
    void append(std::string& text, std::size_t i) const {
        const float* r = &mValues[i * 4];
        const double x = static_cast<double>(r[0]) * 500 - 250;
        const double y = static_cast<double>(r[1]) * 500 - 250;
        const std::string xText = formatNumber(x);
        const std::string yText = formatNumber(y);
        const std::string altitude = formatNumber(static_cast<double>(r[2]) * 10);
        const std::string scale = formatNumber(static_cast<double>(r[3]) * 2 + 0.5);
        ObjectElement element{static_cast<std::int64_t>(i),
                              "object01",
                              xText,
                              std::nullopt,
                              yText,
                              scale,
                              i % 7 != 0,
                              i % 7 != 0};
        // Records 0, 10, 20 and so on keep the nullopt set above. Record 70 is the first after 0
        // to lack both altitude and shadows.
        if (i % 10 != 0) element.altitudeText = altitude;
        appendObjectElement(text, element);
    }

  private:
    std::vector<float> mValues;
};

// The reference result: ends[i] is the offset just past record i, so the record starts at ends[i -
// 1], or at 0 for the first.
struct Sequential {
    std::string text;
    std::vector<std::size_t> ends;
};

// Grows a single string through all the records, noting its size after each. Records "a", "b" and
// "c" give ends 1, 2 and 3; an empty record repeats the end before it.
template <class Append>
Sequential writeInOrder(std::size_t count, const Append& append) {
    Sequential s;
    for (std::size_t i = 0; i < count; ++i) {
        append(s.text, i);
        s.ends.push_back(s.text.size());
    }
    return s;
}

// Writes every record in order, then through writeRecords, then once more alone, so append must
// give the same bytes for an index each time and must not depend on what the string already holds.
// A failed ASSERT leaves this helper, not the test that called it.
template <class Append>
void expectSameAsInOrder(std::size_t count, unsigned threads, const Append& append) {
    SCOPED_TRACE("count " + std::to_string(count) + ", threads " + std::to_string(threads));
    const Sequential expected = writeInOrder(count, append);
    const SceneText written = writeRecords(count, append, threads);
    ASSERT_EQ(written.text, expected.text);
    ASSERT_EQ(written.recordCount(), count);
    // The form with four iterators also compares the lengths, so a missing or extra end fails
    // instead of being read past.
    EXPECT_TRUE(std::equal(written.recordEnds.begin(), written.recordEnds.end(),
                           expected.ends.begin(), expected.ends.end()));
    // No more threads than records, but one even for none: 16 threads asked for 3 records give 3,
    // and for 0 records give 1.
    const std::size_t expectedThreads =
        std::max<std::size_t>(1, std::min<std::size_t>(threads, count));
    EXPECT_EQ(written.threads, expectedThreads);
    for (std::size_t i = 0; i < count; ++i) {
        std::string one;
        append(one, i);
        ASSERT_EQ(written.record(i), one) << "record " << i;
    }
}

TEST(ParallelWriter, SameTextAsWritingInOrder) {
    const FieldRecords records(5000);
    const auto append = [&records](std::string& text, std::size_t i) { records.append(text, i); };
    // 7, 8 and 9 lie on both sides of the 8 threads asked below, and the small counts leave fewer
    // records than threads.
    const std::size_t counts[] = {0, 1, 2, 3, 7, 8, 9, 1000, 5000};
    const unsigned threadCounts[] = {1, 2, 3, 4, 8, 16};
    for (std::size_t count : counts)
        for (unsigned threads : threadCounts) expectSameAsInOrder(count, threads, append);
}

TEST(ParallelWriter, EmptyAndUnevenRecords) {
    // Empty records leave equal ends; one long record makes the runs' sizes differ.
    const auto append = [](std::string& text, std::size_t i) {
        // Record 500 is not a multiple of 3, so the long record below is really written. Multiples
        // of 11 come out empty as well, through a length of 0.
        if (i % 3 == 0) return;
        text.append(i == 500 ? 100000 : i % 11, static_cast<char>('a' + i % 26));
    };
    for (unsigned threads : {1u, 2u, 5u, 64u}) expectSameAsInOrder(1001, threads, append);
}

TEST(ParallelWriter, RunsOnTheThreadsAsked) {
    std::mutex mutex;
    std::set<std::thread::id> seen;
    const SceneText written = writeRecords(
        4000,
        [&](std::string& text, std::size_t) {
            // Stands outside the lock, so it relies on no two threads being handed the same string
            // at once. The set is shared by all of them and needs the mutex.
            text += 'x';
            const std::lock_guard lock(mutex);
            seen.insert(std::this_thread::get_id());
        },
        4);
    EXPECT_EQ(written.threads, 4u);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(written.text, std::string(4000, 'x'));
}

// Whichever thread fails first in time, the exception passed on must be the one of the lowest
// index, as if the records were written in order.
TEST(ParallelWriter, TheLowestFailingRecordDecides) {
    struct Case {
        const char* name;
        std::size_t count;
        unsigned threads;
        // May be in any order: 3500, 1200, 2100 puts the lowest in the middle, so neither the
        // first nor the last listed can pass for it.
        std::vector<std::size_t> failing;
        std::string message;
    };
    const Case cases[] = {
        {"one failure, alone", 100, 1, {42}, "record 42 failed"},
        {"failures in several runs", 4000, 4, {3500, 1200, 2100}, "record 1200 failed"},
        {"the first record", 4000, 8, {0, 3999}, "record 0 failed"},
        {"the last record", 4000, 8, {3999}, "record 3999 failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto append = [&c](std::string& text, std::size_t i) {
            for (std::size_t f : c.failing)
                if (f == i) throw OverflowError("record " + std::to_string(i) + " failed");
            text += "ok ";
        };
        EXPECT_THROW_MSG(writeRecords(c.count, append, c.threads), OverflowError, c.message);
    }
}

// A bad_alloc thrown by append comes out as TooLargeError, whose message names the whole count,
// 4000, and not record 3000 where it happened. Throwing it by hand needs no real shortage of
// memory.
TEST(ParallelWriter, MemoryRunningOutIsTooLargeOnAnyNumberOfThreads) {
    for (unsigned threads : {1u, 4u}) {
        const auto append = [](std::string& text, std::size_t i) {
            if (i == 3000) throw std::bad_alloc();
            text += "ok ";
        };
        EXPECT_THROW_MSG(writeRecords(4000, append, threads), TooLargeError,
                         "The text of 4000 records does not fit in memory.")
            << threads;
    }
}

TEST(ParallelWriter, RecordOutsideTheTextIsAnIndexError) {
    const SceneText written = writeRecords(
        3, [](std::string& text, std::size_t i) { text += std::to_string(i); }, 2);
    // Valid indexes are 0 to 2; an index equal to the count is already refused.
    EXPECT_EQ(written.record(2), "2");
    EXPECT_THROW_MSG(written.record(3), IndexError, "There is no record 3 among 3.");
    const SceneText empty = writeRecords(0, [](std::string&, std::size_t) {});
    EXPECT_EQ(empty.text, "");
    EXPECT_TRUE(empty.recordEnds.empty());
}

TEST(ParallelWriter, MovedTextStaysValid) {
    // A short text lives inside its string object: moving must not leave a stale view.
    for (unsigned threads : {1u, 3u}) {
        SceneText written = writeRecords(
            3, [](std::string& text, std::size_t i) { text += static_cast<char>('a' + i); },
            threads);
        // Both ways of moving are tried: construction here, then assignment over an empty
        // SceneText below. Record 1 must afterwards be cut from the text of the last object.
        SceneText moved = std::move(written);
        SceneText assigned;
        assigned = std::move(moved);
        EXPECT_EQ(assigned.text, "abc") << threads;
        EXPECT_EQ(assigned.record(1), "b") << threads;
    }
}

TEST(ParallelWriter, RecordsUnlikeTheFewThatGaveTheSlotsComeOutInOrder) {
    // Lengths the records written first cannot foretell: runs far longer than their slots
    // overflow them, far shorter ones leave them half empty, and the places end up far from
    // the slots, in both directions.
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the rows capture nothing.
        std::size_t (*length)(std::size_t i);
    };
    // Among 100000 records, 101 have 5000 characters in the first row. In the second, the first
    // half takes 2000000 characters and the rest 50000. The third stays at 0 up to record 14142
    // and reaches 49 at the end. In the last, only records 5, 30016, 60027 and 90038 have text.
    const Case cases[] = {
        {"rare long records", [](std::size_t i) -> std::size_t { return i % 997 == 0 ? 5000 : 3; }},
        {"a long first half", [](std::size_t i) -> std::size_t { return i < 50000 ? 40 : 1; }},
        {"lengths growing fast", [](std::size_t i) -> std::size_t { return i * i / 200000000; }},
        {"every record empty but a few",
         [](std::size_t i) -> std::size_t { return i % 30011 == 5 ? 100 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto append = [&c](std::string& text, std::size_t i) {
            text.append(c.length(i), static_cast<char>('a' + i % 26));
        };
        for (unsigned threads : {2u, 7u, 16u}) expectSameAsInOrder(100000, threads, append);
    }
}

TEST(ParallelWriter, SpareRoomIsKeptForEveryRecord) {
    for (unsigned threads : {1u, 4u}) {
        SceneText written = writeRecords(
            10000, [](std::string& text, std::size_t) { text += "abcdefghijklmnopqrst"; }, threads,
            4);
        // Moving the string out takes its buffer along, so the capacity seen below is the one
        // writeRecords left; a copy could be trimmed to the size.
        const std::string text = std::move(written.text);
        EXPECT_EQ(text.size(), 200000u) << threads;
        // 10000 records of 20 characters make 200000, and 4 spare characters for each add 40000.
        // The capacity is checked only for several threads.
        if (threads > 1) {
            EXPECT_GE(text.capacity(), 240000u);
        }
    }
}

// The number for many records depends on the machine, so only its bounds are checked. Too few
// records for one full share still get one thread, and two full shares get at most two.
TEST(ParallelWriter, DefaultThreadsFollowTheCount) {
    EXPECT_EQ(writerThreads(0), 1u);
    EXPECT_EQ(writerThreads(kMinRecordsPerThread - 1), 1u);
    const unsigned many = writerThreads(1'000'000);
    EXPECT_GE(many, 1u);
    EXPECT_LE(many, kMaxWriterThreads);
    EXPECT_LE(many, availableThreads());
    EXPECT_LE(writerThreads(2 * kMinRecordsPerThread), 2u);
}

}  // namespace
}  // namespace quillow
