// SPDX-License-Identifier: MIT
// Height maps as PNG images, 2001 × 2001, beside writing and reading the same bytes raw. The
// counter "vs_raw" is each against its raw counterpart in the same run.
#include "heightmap/heightmap.h"
#include "imageio/heightmapimage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

namespace quillow {
namespace {

using Clock = std::chrono::steady_clock;

// A terrain of hills rather than noise, which a PNG compresses as a real map.
const HeightMap& map2001() {
    // Built on the first call and shared by both benchmarks. Each function here asks for the map
    // before it starts its clock, or the building would be timed too.
    static const HeightMap map = [] {
        HeightMap made;
        // The arguments are the highest indexes, not counts: 2000 gives columns 0 to 2000, as the
        // loop below walks them.
        made.recreate(2000, 2000);
        std::mt19937 random(11);
        for (std::int32_t x = 0; x <= 2000; ++x) {
            auto column = made.column(x);
            // At x 100 and y 200 the slope gives (300 + 1000) / 17 % 200 = 76, and the random part
            // adds 0 to 7. The largest sum is 199 + 7 = 206, so the cast to a byte loses nothing.
            for (std::size_t y = 0; y < column.size(); ++y)
                column[y] = static_cast<std::uint8_t>((x * 3 + static_cast<int>(y) * 5) / 17 % 200 +
                                                      random() % 8);
        }
        return made;
    }();
    return map;
}

std::string scratch(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

double rawWriteSeconds() {
    const HeightMap& map = map2001();
    const std::string path = scratch("quillow-raw.bin");
    const auto start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (const std::int32_t x : map.columns())
        std::fwrite(map.column(x).data(), 1, map.column(x).size(), file);
    // Closing flushes what the stream still buffers, so it belongs inside the timed stretch.
    std::fclose(file);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double rawReadSeconds() {
    const std::string path = scratch("quillow-raw.bin");
    // Allocated and zeroed before the clock starts, so only file work is timed. rawWriteSeconds
    // must have written the file before this is called.
    std::vector<std::uint8_t> bytes(2001u * 2001u);
    const auto start = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    benchmark::DoNotOptimize(read);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ExportHeightMap2001(benchmark::State& state) {
    const HeightMap& map = map2001();
    const std::string path = scratch("quillow-export.png");
    double image = 0;
    double raw = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        exportHeightMap(map, path);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        image += s;
        state.PauseTiming();
        raw += rawWriteSeconds();
        state.ResumeTiming();
    }
    // Both sums cover the same iterations, so 0.9 s over 0.3 s gives 3.
    state.counters["vs_raw"] = image / raw;
    state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_ExportHeightMap2001)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportHeightMap2001(benchmark::State& state) {
    const std::string path = scratch("quillow-export.png");
    // Both input files are written here, so the benchmark also works when a filter leaves the
    // export one out.
    exportHeightMap(map2001(), path);
    rawWriteSeconds();
    double image = 0;
    double raw = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ImportedHeightMap imported = importHeightMap(path);
        benchmark::DoNotOptimize(imported.map.maxX());
        // Read while `imported` is still alive, so freeing the map is not timed.
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        image += s;
        state.PauseTiming();
        raw += rawReadSeconds();
        state.ResumeTiming();
    }
    state.counters["vs_raw"] = image / raw;
}
BENCHMARK(BM_ImportHeightMap2001)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
