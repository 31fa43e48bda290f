// SPDX-License-Identifier: MIT
// The scene file's heavy actions: a million records inserted into a 100 MB file, from
// reading it to writing the new one, beside reading the file and writing the same bytes
// without parsing ("vs_copy"); and the ground of a 2001 × 2001 map as .obj and .an8 text.
#include "core/failure.h"
#include "core/filewriter.h"
#include "core/objectelement.h"
#include "heightmap/heightmap.h"
#include "scene/an8document.h"
#include "scene/records.h"
#include "scene/scenefiles.h"
#include "scene/sceneedit.h"
#include "scene/terrain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace quillow {
namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Plain buffered writes, as the program's writer does before its rename.
class PlainWriter : public FileWriter {
  public:
    // Replaces what the path held. A file that cannot be opened ends in an IoError, which names
    // the path.
    void writeFile(const std::string& path, std::string_view bytes) override {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) throw IoError("Cannot write " + path);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

// A scene file of about `bytes` as a user's could be: a large mesh, then a scene holding an
// earlier forest, one sub-chunk a line.
std::string sceneFile(std::size_t bytes) {
    std::string text = "header {\n  version { \"1.00\" }\n  build { \"2017.5.29\" }\n}\n";
    text += "object { \"tree\"\n  mesh {\n    name { \"mesh01\" }\n    points {\n";
    std::mt19937 random(1);
    std::uniform_real_distribution<double> value(-500, 500);
    char buffer[256];
    // The mesh fills the first half and the scene's records the rest: for 100,000,000 bytes the
    // mesh stops just past 50,000,000. Each loop tests the size before it appends, so the text
    // ends slightly above `bytes`.
    while (text.size() < bytes / 2) {
        text += "     ";
        for (int k = 0; k < 3; ++k) {
            // One point takes far less than the 256 characters of the buffer, so `n` is the count
            // really written and can serve as the length to append.
            const int n = std::snprintf(buffer, sizeof buffer, " (%.5g %.5g %.5g)", value(random),
                                        value(random), value(random));
            text.append(buffer, static_cast<std::size_t>(n));
        }
        text += '\n';
    }
    // Closes points, mesh and object before the scene opens. The scene's name must stay the one
    // that the benchmark passes to insertRecords.
    text += "    }\n  }\n}\nscene { \"forest\"\n  frames { 120 }\n  groundgrid { 1 }\n";
    for (int k = 0; text.size() < bytes; ++k) {
        const int n = std::snprintf(buffer, sizeof buffer,
                                    "  objectelement { \"old%d\" \"tree\"\n    loc { (%.6g 0 "
                                    "%.6g) }\n    scale { 1.5 }\n  }\n",
                                    k, value(random), value(random));
        text.append(buffer, static_cast<std::size_t>(n));
    }
    text += "}\n";
    return text;
}

std::string runRecords(std::size_t count) {
    std::mt19937 random(2);
    std::uniform_real_distribution<double> value(-250, 250);
    std::string text;
    // Room for 110 bytes a record, 110 MB for a million, spares most of the copying as the text
    // grows.
    text.reserve(count * 110);
    for (std::size_t k = 0; k < count; ++k) {
        // The draws lie in -250 to 250, so the second number stays within 25 of zero and the
        // fourth between 0 and 2: a draw of 125 gives 125 / 250 + 1 = 1.5.
        appendObjectElement(
            text, FieldElementValues{static_cast<std::int64_t>(k), "object01", value(random),
                                     value(random) / 10, value(random), value(random) / 250 + 1,
                                     false, false, std::nullopt});
    }
    return text;
}

void BM_SceneInsert1MInto100MB(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "quillow-scene-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "forest.an8").string();
    const std::string out = (dir / "forest-new.an8").string();
    PlainWriter writer;
    // The scene file and the records are made once, before the loop, so that no iteration pays for
    // them.
    writer.writeFile(path, sceneFile(100'000'000));
    const std::string records = runRecords(1'000'000);
    double insertTotal = 0;
    double copyTotal = 0;
    std::size_t bytes = 0;
    std::size_t fileBytes = 0;
    // Seconds summed over the iterations, in the order of the counter names further down; the two
    // lists must change together.
    double phases[5] = {};
    for (auto _ : state) {
        auto start = Clock::now();
        {
            // The inner block makes the file text, document, record set and result die before the
            // total is taken, so freeing them counts as part of the insert.
            std::string file = scene::readFile(path);
            const auto read = Clock::now();
            const scene::An8Document doc = scene::An8Document::parse(std::move(file));
            const auto parsed = Clock::now();
            const scene::RecordSet set = scene::RecordSet::parse(records);
            const auto checked = Clock::now();
            const scene::SceneEdit edit = scene::insertRecords(doc, set, {"forest"});
            const auto edited = Clock::now();
            writer.writeFile(out, edit.bytes);
            // The sums are formed only after the write, from time points already taken, so the
            // bookkeeping falls in the last phase alone.
            phases[0] += seconds(read - start);
            phases[1] += seconds(parsed - read);
            phases[2] += seconds(checked - parsed);
            phases[3] += seconds(edited - checked);
            phases[4] += seconds(Clock::now() - edited);
            bytes = edit.bytes.size();
            // The size comes from the document because `file` was moved into the parser and no
            // longer holds the text.
            fileBytes = doc.bytes().size();
        }
        // Taken after the block has ended, so this total is a little more than the five phases
        // together: it includes the freeing.
        const double insert = seconds(Clock::now() - start);
        state.SetIterationTime(insert);
        insertTotal += insert;

        // The same bytes without a look at them: the file read, the records copied after it.
        start = Clock::now();
        {
            std::string same = scene::readFile(path);
            same.resize(bytes);
            // Copies no more than the result grew by. With a file of 100 bytes, records of 40 and
            // a result of 145, 40 bytes go in at offset 100 and the last 5 stay zero from the
            // resize. The result must not be shorter than the file, as the subtraction is
            // unsigned.
            std::memcpy(same.data() + fileBytes, records.data(),
                        std::min(records.size(), bytes - fileBytes));
            benchmark::DoNotOptimize(same.data());
            writer.writeFile(out, same);
        }
        copyTotal += seconds(Clock::now() - start);
    }
    std::filesystem::remove_all(dir);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // The same iterations feed both sums, so 6 s of inserts over 2 s of copies gives 3.
    state.counters["vs_copy"] = insertTotal / copyTotal;
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    const char* names[] = {"read_ms", "parse_ms", "records_ms", "edit_ms", "write_ms"};
    // Summed seconds become mean milliseconds: 0.6 s over 3 iterations is 200.
    for (int k = 0; k < 5; ++k)
        state.counters[names[k]] = phases[k] * 1e3 / static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copyTotal * 1e3 / static_cast<double>(state.iterations());
    state.counters["result_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SceneInsert1MInto100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

HeightMap paintedMap() {
    HeightMap map;
    map.recreate(2000, 2000);
    std::mt19937 random(3);
    // The cast keeps the low eight bits of each draw, so heights cover 0 to 255 without any slope:
    // 300 becomes 44. The fixed seed gives both terrain benchmarks the same map.
    for (const std::int32_t x : map.columns())
        for (std::uint8_t& h : map.column(x)) h = static_cast<std::uint8_t>(random());
    return map;
}

void BM_TerrainObj2001(benchmark::State& state) {
    const HeightMap map = paintedMap();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Building the terrain from the map is timed along with the text, and so is freeing both.
        const std::string text = scene::objText(scene::mapTerrain(map, 5), "terrain");
        benchmark::DoNotOptimize(text.data());
        bytes = text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_TerrainObj2001)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TerrainAn8Object2001(benchmark::State& state) {
    const HeightMap map = paintedMap();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh string each time, since the call appends: a reused one would grow and `bytes`
        // would count earlier objects too.
        std::string text;
        scene::appendAn8Object(text, scene::mapTerrain(map, 5), "terrain", "", "\r\n");
        benchmark::DoNotOptimize(text.data());
        bytes = text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_TerrainAn8Object2001)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace quillow

BENCHMARK_MAIN();
