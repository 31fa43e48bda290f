// SPDX-License-Identifier: MIT
// The cost of the pieces every record is made of.
#include "core/numbers.h"
#include "core/objectelement.h"
#include "core/randomsource.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <vector>

namespace quillow {
namespace {

std::vector<double> fieldValues() {
    RandomSource random;
    std::vector<double> values(4096);
    for (double& v : values) v = static_cast<double>(random.nextRandom()) * 500 - 250;
    return values;
}

void BM_WriteNumberDouble(benchmark::State& state) {
    const auto values = fieldValues();
    char buffer[kMaxNumberLength];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(writeNumber(buffer, values[i++ & 4095]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteNumberDouble);

// The library's general formatter at the same precision, for comparison.
void BM_ToCharsDouble15(benchmark::State& state) {
    const auto values = fieldValues();
    char buffer[64];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, values[i++ & 4095],
                                               std::chars_format::general, 15));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ToCharsDouble15);

void BM_WriteNumberFloat(benchmark::State& state) {
    const auto values = fieldValues();
    char buffer[kMaxNumberLength];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(writeNumber(buffer, static_cast<float>(values[i++ & 4095])));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteNumberFloat);

void BM_AppendObjectElement(benchmark::State& state) {
    std::string text;
    text.reserve(1 << 20);
    std::int64_t n = 0;
    for (auto _ : state) {
        if (text.size() > (1 << 19)) text.clear();
        appendObjectElement(text, {n++, "object01", "123.456789012345", "-12.5", "-98.7654321",
                                   "1.23456789", true, false});
    }
    benchmark::DoNotOptimize(text.data());
}
BENCHMARK(BM_AppendObjectElement);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
