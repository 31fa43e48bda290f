// SPDX-License-Identifier: MIT
// The terrain tools: fBm on all cores beside one thread and beside the same noise in NumPy
// (bench/noise_numpy.py, which must give the same levels), thermal erosion, and a map's .obj
// written as it is worked out beside writing the same bytes, with the memory the windows'
// export of it takes.
#include "core/atomicfile.h"
#include "heightmap/erosion.h"
#include "heightmap/noise.h"
#include "scene/terrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillow {
namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const auto& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

NoiseOptions fbm8() {
    NoiseOptions o;
    o.octaves = 8;
    o.seed = 7;
    o.featureSize = 256;
    return o;
}

HeightMap noiseMap(std::int32_t last, const NoiseOptions& options, unsigned threads) {
    HeightMap map;
    map.recreate(last, last);
    generateNoise(map, options, threads);
    return map;
}

// NumPy's time for the same noise, and whether its levels are the map's; none without NumPy.
std::pair<double, bool> numpyRun(const HeightMap& map, const NoiseOptions& o) {
    const std::string out = (std::filesystem::temp_directory_path() / "quillow-numpy.raw").string();
    const std::string command =
        "/usr/bin/python3 '" QUILLOW_NUMPY_SCRIPT "' " + std::to_string(map.maxX() + 1) + " " +
        std::to_string(map.maxY() + 1) + " " + std::to_string(o.octaves) + " " +
        std::to_string(o.seed) + " " + std::to_string(o.featureSize) + " '" + out + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {0, false};
    double seconds = 0;
    const bool read = std::fscanf(pipe, "%lf", &seconds) == 1;
    if (::pclose(pipe) != 0 || !read) return {0, false};
    std::vector<std::uint16_t> levels(static_cast<std::size_t>(map.maxX() + 1) * (map.maxY() + 1));
    std::ifstream in(out, std::ios::binary);
    in.read(reinterpret_cast<char*>(levels.data()),
            static_cast<std::streamsize>(levels.size() * 2));
    std::filesystem::remove(out);
    bool same = true;
    std::size_t k = 0;
    for (const std::int32_t x : map.columns())
        for (const std::uint16_t level : map.levels(x)) same = same && level == levels[k++];
    return {seconds, same};
}

// Seconds of one generation on a fresh map, whose planes are new memory as a user's are.
double fbmSeconds(const NoiseOptions& options, unsigned threads) {
    HeightMap map;
    map.recreate(4096, 4096);
    return secondsOf([&] { generateNoise(map, options, threads); });
}

// The machine's load over the last minute, as the system counts it (other programs running).
double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

void BM_Fbm4097(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const NoiseOptions options = fbm8();
    double seconds = 0;
    for (auto _ : state) {
        const double s = fbmSeconds(options, threads);
        state.SetIterationTime(s);
        seconds += s;
    }
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["cells/s"] = 4097.0 * 4097.0 / perRun;
    if (threads != 0) return;
    // Beside it, in the same run: one thread, the two taken in turns so that what else the
    // machine does weighs on both alike, the best of each; and NumPy.
    constexpr int kRounds = 4;
    double all = perRun;
    double oneThread = 1e300;
    state.counters["load_before"] = loadAverage();
    for (int round = 0; round < kRounds; ++round) {
        oneThread = std::min(oneThread, fbmSeconds(options, 1));
        all = std::min(all, fbmSeconds(options, threads));
    }
    state.counters["load_after"] = loadAverage();
    state.counters["best_all_ms"] = all * 1e3;
    state.counters["best_one_ms"] = oneThread * 1e3;
    state.counters["of_one_thread"] = all / oneThread;
    state.counters["speedup"] = oneThread / all;
    HeightMap map;
    map.recreate(4096, 4096);
    generateNoise(map, options, threads);
    const auto [numpy, same] = numpyRun(map, options);
    if (numpy > 0) {
        state.counters["of_numpy"] = all / numpy;
        state.counters["numpy_s"] = numpy;
        state.counters["numpy_same_levels"] = same ? 1 : 0;
    }
}
BENCHMARK(BM_Fbm4097)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_Thermal100On2049(benchmark::State& state) {
    NoiseOptions ridged = fbm8();
    ridged.kind = NoiseKind::Ridged;
    ridged.featureSize = 64;
    const HeightMap start = noiseMap(2048, ridged, 0);
    double steepest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HeightMap map = start.copied();
        state.ResumeTiming();
        erodeThermal(map, {35, 100});
        state.PauseTiming();
        steepest = steepestSlope(map);
        state.ResumeTiming();
    }
    state.counters["steepest_deg"] = steepest;
}
BENCHMARK(BM_Thermal100On2049)->Unit(benchmark::kMillisecond)->Iterations(1);

// A 2001 × 2001 map of fine heights, as a generated terrain is.
const HeightMap& map2001() {
    static const HeightMap map = noiseMap(2000, fbm8(), 0);
    return map;
}

// Writes through a 1 MiB buffer to `fd`.
class BufferedFile {
  public:
    explicit BufferedFile(const std::string& path)
        : mFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        mBuffer.reserve(1 << 20);
    }
    ~BufferedFile() {
        flush();
        ::close(mFd);
    }
    void write(std::string_view text) {
        if (mBuffer.size() + text.size() > (1 << 20)) flush();
        if (text.size() >= (1 << 20)) {
            put(text);
            return;
        }
        mBuffer.append(text);
    }

  private:
    void flush() {
        put(mBuffer);
        mBuffer.clear();
    }
    void put(std::string_view text) {
        while (!text.empty()) {
            const ssize_t n = ::write(mFd, text.data(), text.size());
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    int mFd;
    std::string mBuffer;
};

// The process's resident bytes now.
double residentBytes() {
    std::ifstream in("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    in >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// The memory the windows' Export Terrain of the map (through the program's writer) takes
// beyond what the process held, in a process of its own: its peak less its size at the start.
double exportGrowthBytes(const HeightMap& map, const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const double before = residentBytes();
        AtomicFileWriter().writeFileInPieces(
            path, [&](const auto& sink) { scene::writeMapObj(map, 5, 1, "terrain", sink); });
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const double growth = static_cast<double>(usage.ru_maxrss) * 1024 - before;
        const bool sent = ::write(fds[1], &growth, sizeof growth) == sizeof growth;
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    double growth = -1;
    if (child < 0 || ::read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return growth;
}

void BM_TerrainObjStreamed2001(benchmark::State& state) {
    const HeightMap& map = map2001();
    const std::string path =
        (std::filesystem::temp_directory_path() / "quillow-ground.obj").string();
    state.counters["peak_beyond_map_MB"] = exportGrowthBytes(map, path) / 1e6;
    const std::string same = scene::objText(scene::mapTerrain(map, 5), "terrain");
    double streamed = 0;
    double written = 0;
    for (auto _ : state) {
        const double s = secondsOf([&] {
            BufferedFile file(path);
            scene::writeMapObj(map, 5, 1, "terrain",
                               [&](std::string_view text) { file.write(text); });
        });
        state.SetIterationTime(s);
        streamed += s;
        written += secondsOf([&] {
            BufferedFile file(path);
            for (std::size_t at = 0; at < same.size(); at += 1 << 16)
                file.write(std::string_view(same).substr(at, 1 << 16));
        });
    }
    state.counters["vs_write"] = streamed / written;
    state.counters["MB"] = static_cast<double>(same.size()) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_TerrainObjStreamed2001)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
