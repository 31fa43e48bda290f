// SPDX-License-Identifier: MIT
#include "core/paralleldraws.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillow {
namespace {

// Every record keeps all of its values, so that any value out of order shows.
std::vector<std::uint32_t> drawnInOrder(std::size_t count, std::size_t perRecord) {
    RandomSource random;
    std::vector<std::uint32_t> values(count * perRecord);
    for (std::uint32_t& v : values) v = random.next32();
    return values;
}

struct DrawCase {
    std::size_t count;
    std::size_t perRecord;
    unsigned threads;
};

class DrawInParallel : public testing::TestWithParam<DrawCase> {};

TEST_P(DrawInParallel, GivesTheValuesOfDrawingInOrder) {
    const auto [count, perRecord, threads] = GetParam();
    RandomSource random;
    std::vector<std::uint32_t> values(count * perRecord);
    // The callback gets a stream of its own and a half-open range of records. Each value goes to
    // the index it would have in sequential order, so ranges write to separate elements and need
    // no lock.
    drawInParallel(random, count, perRecord, threads,
                   [&](Pcg32& stream, std::size_t begin, std::size_t end) {
                       for (std::size_t k = begin * perRecord; k < end * perRecord; ++k)
                           values[k] = stream.next32();
                   });
    EXPECT_EQ(values, drawnInOrder(count, perRecord));

    // The caller's source must end up past all the values, as if it had drawn them itself: 1000
    // records of 5 values move it by 5000.
    RandomSource sequential;
    for (std::size_t k = 0; k < count * perRecord; ++k) sequential.next32();
    EXPECT_EQ(random.stream(), sequential.stream()) << "where the source stands afterwards";
}

// Ten counts, three sizes and eight thread numbers give 240 cases. They include no records at all,
// fewer records than threads, and counts just below, at and above 16, where the division into
// ranges is uneven.
std::vector<DrawCase> drawCases() {
    std::vector<DrawCase> cases;
    for (const std::size_t count : {0u, 1u, 2u, 3u, 15u, 16u, 17u, 1000u, 4097u, 100'003u})
        for (const std::size_t perRecord : {1u, 4u, 5u})
            for (const unsigned threads : {1u, 2u, 3u, 7u, 15u, 16u, 64u, 1024u})
                cases.push_back({count, perRecord, threads});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Counts, DrawInParallel, testing::ValuesIn(drawCases()),
                         [](const testing::TestParamInfo<DrawCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique, so all three parameters go
                             // in.
                             return std::to_string(info.param.count) + "_records_" +
                                    std::to_string(info.param.perRecord) + "_values_" +
                                    std::to_string(info.param.threads) + "_threads";
                         });

// A record that fails: the failure of the lowest such record comes out, and the source stands
// just after the values drawn up to it, as drawing in order leaves it.
TEST(DrawInParallel, AFailureIsThatOfDrawingInOrder) {
    constexpr std::size_t kCount = 10'000;
    const auto drawFailingFrom = [](std::size_t failing) {
        return [failing](Pcg32& stream, std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                stream.next32();
                // Every record from the failing one on throws, so later ranges fail too and may do
                // so sooner; the lowest must still win. The throw comes after the first of the
                // record's two draws.
                if (k >= failing) throw std::runtime_error("record " + std::to_string(k));
                stream.next32();
            }
        };
    };
    for (const std::size_t failing : {std::size_t{0}, std::size_t{4321}, kCount - 1}) {
        RandomSource random;
        try {
            drawInParallel(random, kCount, 2, 8, drawFailingFrom(failing));
            // Without this line a call that returned normally would pass the test.
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "record " + std::to_string(failing));
        }
        RandomSource sequential;
        // Two values for each record before the failing one, plus the one it drew before throwing:
        // for record 4321 that is 8643.
        sequential.skip(2 * failing + 1);
        EXPECT_EQ(random.stream(), sequential.stream()) << failing;
    }
}

TEST(DrawInParallel, ARecordTakingOtherThanPromisedIsAnError) {
    RandomSource random;
    // Three values a record are promised but one is drawn. Ranges can start at the right place in
    // the sequence only if the promise holds, so a mismatch must be reported rather than give
    // values out of order.
    EXPECT_THROW(drawInParallel(random, 1000, 3, 4,
                                [](Pcg32& stream, std::size_t begin, std::size_t end) {
                                    for (std::size_t k = begin; k < end; ++k) stream.next32();
                                }),
                 std::logic_error);
}

}  // namespace
}  // namespace quillow
