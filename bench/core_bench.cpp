// SPDX-License-Identifier: MIT
// The cost of the pieces every record is made of.
#include "core/numbers.h"
#include "core/objectelement.h"
#include "core/parallelwriter.h"
#include "core/randomsource.h"

#include "copytiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <charconv>
#include <string>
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

// Fractions in [0, 1) and scales from 0.5 to 2.5, the other numbers of a record.
void BM_WriteNumberDoubleFraction(benchmark::State& state) {
    const auto values = fieldValues();
    char buffer[kMaxNumberLength];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(writeNumber(buffer, (values[i++ & 4095] + 250) / 500));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteNumberDoubleFraction);

void BM_WriteNumberDoubleScale(benchmark::State& state) {
    const auto values = fieldValues();
    char buffer[kMaxNumberLength];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(writeNumber(buffer, (values[i++ & 4095] + 250) / 250 + 0.5));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteNumberDoubleScale);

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

// A million records of a 500 by 500 field with random altitudes up to 100 and scales from
// 0.5 to 2.5, as the field generator makes them: the four values of each record drawn in
// order first, then the records written.
constexpr std::size_t kMillion = 1'000'000;

struct Draws {
    float x, y, altitude, scale;
};

void appendFieldRecord(std::string& text, std::size_t i, const Draws& d) {
    char x[kMaxNumberLength];
    char y[kMaxNumberLength];
    char altitude[kMaxNumberLength];
    char scale[kMaxNumberLength];
    const char* xEnd = writeNumber(x, static_cast<double>(d.x) * 500 - 250);
    const char* yEnd = writeNumber(y, static_cast<double>(d.y) * 500 - 250);
    const char* altitudeEnd = writeNumber(altitude, static_cast<double>(d.altitude) * 100);
    const char* scaleEnd = writeNumber(scale, static_cast<double>(d.scale) * 2 + 0.5);
    appendObjectElement(
        text, {static_cast<std::int64_t>(i), "object01",
               std::string_view(x, static_cast<std::size_t>(xEnd - x)),
               std::string_view(altitude, static_cast<std::size_t>(altitudeEnd - altitude)),
               std::string_view(y, static_cast<std::size_t>(yEnd - y)),
               std::string_view(scale, static_cast<std::size_t>(scaleEnd - scale)), true, false});
}

// Each iteration times the whole run (draws and text); copying as many bytes into fresh
// memory, on one thread and on all cores, is timed after the runs, in the same program.
// Argument 0: in order on one thread; otherwise writeRecords' own choice of threads.
void BM_MillionFieldRecords(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const bool parallel = state.range(0) != 0;
    double runSeconds = 0;
    std::size_t bytes = 0;
    unsigned threads = 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        RandomSource random;
        std::vector<Draws> draws(kMillion);
        for (Draws& d : draws)
            d = {random.nextRandom(), random.nextRandom(), random.nextRandom(),
                 random.nextRandom()};
        const auto append = [&draws](std::string& text, std::size_t i) {
            appendFieldRecord(text, i, draws[i]);
        };
        const SceneText written =
            parallel ? writeRecords(kMillion, append) : writeRecords(kMillion, append, 1);
        const double run = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(run);
        runSeconds += run;
        bytes = written.text.size();
        threads = written.threads;
    }
    state.counters["threads"] = threads;
    bench::setCopyCounters(state, runSeconds / static_cast<double>(state.iterations()), bytes);
}
BENCHMARK(BM_MillionFieldRecords)
    ->ArgName("parallel")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
