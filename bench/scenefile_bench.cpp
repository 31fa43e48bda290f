// SPDX-License-Identifier: MIT
// The real program's `insert` and `plant` of 1,000,000 records into a 100 MB scene file, each
// beside `cp` of the file it wrote, in the same run: the time against the copy, and the
// program's peak memory against the size of the file it wrote.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillow {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct ChildRun {
    double seconds = 0;
    double peakBytes = 0;
    int status = -1;
};

// Runs `args` as a process of its own, its output to /dev/null; its time and peak memory.
ChildRun runChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// In a process of its own: a child's peak memory counts what its parent held when it forked,
// so that this process keeps as little as it can.
void runQuillow(std::vector<std::string> args) {
    args.insert(args.begin(), QUILLOW_PROGRAM);
    if (runChild(args).status != 0) throw std::runtime_error("quillow " + args[1] + " failed");
}

// A folder with a scene file of about 100 MB (an object and 800,000 elements of its own, in
// the modeller's layout) and a run of 1,000,000 records to put into it.
class SceneFixture {
  public:
    SceneFixture() {
        std::string pattern = (fs::temp_directory_path() / "quillow-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        mFolder = pattern;
        const fs::path elements = mFolder / "elements.txt";
        runQuillow({"field", "--records", "800000", "--name", "tree", "--format", "an8", "-o",
                    elements.string()});
        // The file's own elements are named apart from the ones an insert adds.
        const std::string run = readAll(elements);
        std::string own;
        own.reserve(run.size());
        for (std::size_t at = 0;;) {
            const std::size_t next = run.find("\"eobject", at);
            own.append(run, at, next == std::string::npos ? std::string::npos : next - at);
            if (next == std::string::npos) break;
            own += "\"mine";
            at = next + 8;
        }
        std::ofstream(original(), std::ios::binary)
            << "header {\r\n  version { \"1.00\" }\r\n}\r\nobject { \"tree\"\r\n}\r\n"
               "scene { \"scene01\"\r\n  frames { 120 }\r\n"
            << own << "}\r\n";
        fs::remove(elements);
        runQuillow({"field", "--records", "1000000", "--name", "tree", "-o", records().string()});
        ::malloc_trim(0);
    }
    ~SceneFixture() {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    fs::path original() const { return mFolder / "original.an8"; }
    fs::path records() const { return mFolder / "run.txt"; }
    fs::path scene() const { return mFolder / "forest.an8"; }
    fs::path copy() const { return mFolder / "copy.an8"; }
    // The scene as it was, and no backup of an earlier iteration; all of it on disk, so that
    // the command's own syncs do not wait for what the iteration before left to write.
    void reset() const {
        fs::copy_file(original(), scene(), fs::copy_options::overwrite_existing);
        std::error_code ignored;
        fs::remove(scene().string() + ".bak", ignored);
        fs::remove(copy(), ignored);
        ::sync();
    }

  private:
    fs::path mFolder;
};

const SceneFixture& fixture() {
    static const SceneFixture f;
    return f;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The command as a user runs it (the default backup included), then cp of what it wrote,
// each from the same state: its input in the page cache, every earlier write on disk. The
// ratio is the median of the iterations' own ratios, so that a moment of load on a shared
// machine weighs on one iteration only.
void measureAgainstCp(benchmark::State& state, const std::vector<std::string>& command) {
    const SceneFixture& f = fixture();
    std::vector<double> ratios;
    double cpSeconds = 0;
    double peak = 0;
    double result = 0;
    for (auto _ : state) {
        f.reset();
        const ChildRun run = runChild(command);
        if (run.status != 0) {
            state.SkipWithError(("status " + std::to_string(run.status)).c_str());
            break;
        }
        ::sync();
        const ChildRun cp = runChild({"/bin/cp", f.scene().string(), f.copy().string()});
        state.SetIterationTime(run.seconds);
        ratios.push_back(run.seconds / cp.seconds);
        cpSeconds += cp.seconds;
        peak = std::max(peak, run.peakBytes);
        result = static_cast<double>(fs::file_size(f.scene()));
    }
    if (ratios.empty() || result == 0) return;
    state.counters["result_MB"] = result / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["cp_ms"] = cpSeconds / static_cast<double>(ratios.size()) * 1e3;
    state.counters["vs_cp"] = median(ratios);
    state.counters["peak_vs_result"] = peak / result;
}

void BM_InsertCommand1MInto100MB(benchmark::State& state) {
    const SceneFixture& f = fixture();
    measureAgainstCp(state, {QUILLOW_PROGRAM, "insert", f.scene().string(), f.records().string(),
                             "--scene", "scene01"});
}
BENCHMARK(BM_InsertCommand1MInto100MB)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PlantCommand1MInto100MB(benchmark::State& state) {
    const SceneFixture& f = fixture();
    measureAgainstCp(state, {QUILLOW_PROGRAM, "plant", f.scene().string(), "--scene", "scene01",
                             "--size", "999", "999", "--objects", "1000000", "--name", "tree"});
}
BENCHMARK(BM_PlantCommand1MInto100MB)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
