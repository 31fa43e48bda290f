// SPDX-License-Identifier: MIT
// `quillow field --records N > /dev/null`, run by the command line's library, beside a plain
// loop writing the same number of bytes of the same records to /dev/null through a stdio
// buffer: what any program printing the text must pay.
#include "cli/commandline.h"
#include "field/fieldstream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quillow {
namespace {

using Clock = std::chrono::steady_clock;

FieldSettings windowStart() {
    FieldSettings s;
    s.fieldX = s.fieldY = 500;
    s.lowSize = 0.5;
    s.highSize = 2;
    return s;
}

// The bytes of the run, counted, and its first records kept as they were written.
struct RunBytes {
    std::uint64_t total = 0;
    std::vector<std::string> sample;
};

RunBytes measureRun(std::int64_t records) {
    RunBytes run;
    const ObjectNameList names;
    RandomSource random;
    constexpr std::size_t kSample = 1'000'000;
    std::string sampleText;
    streamFieldRecords(windowStart(), records, names, random, RecordForm::Joined,
                       [&](std::string_view text) {
                           run.total += text.size();
                           if (sampleText.size() < 150 * kSample) sampleText += text;
                       });
    // Cut the sample into its records: each begins with " objectelement".
    std::size_t at = 0;
    while (at < sampleText.size()) {
        std::size_t next = sampleText.find(" objectelement", at + 1);
        if (next == std::string::npos) next = sampleText.size();
        run.sample.push_back(sampleText.substr(at, next - at));
        at = next;
    }
    return run;
}

// fwrite per record into a 64 KiB buffer until `total` bytes have gone out.
double writeLoopSeconds(const RunBytes& run) {
    std::FILE* out = std::fopen("/dev/null", "wb");
    std::vector<char> buffer(64 * 1024);
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    const auto start = Clock::now();
    std::uint64_t written = 0;
    for (std::size_t k = 0; written < run.total; k = (k + 1) % run.sample.size()) {
        const std::string& record = run.sample[k];
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(record.size(), run.total - written));
        std::fwrite(record.data(), 1, n, out);
        written += n;
    }
    std::fflush(out);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::fclose(out);
    return seconds;
}

void BM_CommandLineFieldToDevNull(benchmark::State& state) {
    const std::int64_t records = state.range(0);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::vector<std::string> args{"field", "--records", std::to_string(records)};
    double seconds = 0;
    for (auto _ : state) {
        std::ostringstream err;
        const auto start = Clock::now();
        const int status = cli::runCommandLine(args, cli::Console{devNull, &err});
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed);
        if (status != 0) state.SkipWithError(("status " + std::to_string(status)).c_str());
    }
    ::close(devNull);
    const double perRun = seconds / static_cast<double>(state.iterations());
    const RunBytes run = measureRun(records);
    double loop = 1e9;
    for (int i = 0; i < 2; ++i) loop = std::min(loop, writeLoopSeconds(run));
    state.counters["GB"] = static_cast<double>(run.total) / 1e9;
    state.counters["records/s"] = static_cast<double>(records) / perRun;
    state.counters["write_loop_ms"] = loop * 1e3;
    state.counters["vs_write_loop"] = perRun / loop;
}
BENCHMARK(BM_CommandLineFieldToDevNull)
    ->Arg(100'000'000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
