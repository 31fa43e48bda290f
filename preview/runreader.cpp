// SPDX-License-Identifier: MIT
#include "preview/runreader.h"

#include "core/failure.h"
#include "core/parallel/team.h"
#include "core/parallel/threadcount.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillow {
namespace {

constexpr std::string_view kWord = "objectelement";
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether a record starts at `at`: the word, then a space or its brace, after a closing brace
// and spaces (joined records, one a line) or at a line's start quote (the saved file). A cut
// inside a quoted name leaves the piece before it ending in an open string, which does not
// read, and the whole text is read again.
bool recordStartsAt(std::string_view text, std::size_t at) {
    std::size_t word = at;
    if (text[at] == '"') {
        if (at == 0 || text[at - 1] != '\n') return false;
        ++word;
    }
    if (text.compare(word, kWord.size(), kWord) != 0) return false;
    const std::size_t after = word + kWord.size();
    if (after >= text.size() || !(isSpace(text[after]) || text[after] == '{')) return false;
    if (text[at] == '"') return true;
    std::size_t before = at;
    while (before > 0 && isSpace(text[before - 1])) --before;
    return before > 0 && text[before - 1] == '}';
}

// The first record start at or after `from`; npos when there is none.
std::size_t nextRecordStart(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find(kWord, from); at != std::string_view::npos;
         at = text.find(kWord, at + 1)) {
        const std::size_t start = at > 0 && text[at - 1] == '"' ? at - 1 : at;
        if (start >= from && recordStartsAt(text, start)) return start;
    }
    return std::string_view::npos;
}

}  // namespace

scene::SceneRecords readRunRecords(std::string_view text, unsigned threads,
                                   std::size_t leastPiece) {
    const std::size_t first = text.find_first_not_of(" \t\r\n\"");
    const bool isRun =
        first != std::string_view::npos && text.compare(first, kWord.size(), kWord) == 0;
    const unsigned pieces = static_cast<unsigned>(std::min<std::size_t>(
        std::max(threads, 1u), text.size() / std::max<std::size_t>(leastPiece, 1)));
    if (!isRun || pieces < 2) return scene::readSceneRecords(text);

    std::vector<std::size_t> cuts{0};
    for (unsigned p = 1; p < pieces; ++p) {
        const std::size_t cut =
            nextRecordStart(text, std::max(cuts.back() + 1, text.size() / pieces * p));
        if (cut == std::string_view::npos) break;
        cuts.push_back(cut);
    }
    cuts.push_back(text.size());
    const std::size_t count = cuts.size() - 1;
    std::vector<scene::SceneRecords> parts(count);
    std::atomic<bool> failed = false;
    runParts(static_cast<unsigned>(count), count, [&](std::size_t p) {
        try {
            parts[p] = scene::readSceneRecords(text.substr(cuts[p], cuts[p + 1] - cuts[p]));
        } catch (...) {
            failed = true;
        }
    });
    // The whole text names the first fault, with the line and column of the text itself. A
    // piece without a record was cut where the text is no run of the program's forms, and
    // the whole text may read otherwise: it is read whole, too.
    if (failed || std::any_of(parts.begin(), parts.end(),
                              [](const scene::SceneRecords& part) { return part.objects.empty(); }))
        return scene::readSceneRecords(text);

    scene::SceneRecords records;
    std::unordered_map<std::string_view, std::uint32_t> known;
    std::vector<std::vector<std::uint32_t>> nameOf(count);
    std::vector<std::size_t> objectsBefore(count + 1, 0);
    std::vector<std::size_t> elementNamesBefore(count + 1, 0);
    for (std::size_t p = 0; p < count; ++p) {
        for (const std::string& name : parts[p].names) {
            const auto [it, added] =
                known.try_emplace(name, static_cast<std::uint32_t>(records.names.size()));
            if (added) records.names.push_back(name);
            nameOf[p].push_back(it->second);
        }
        objectsBefore[p + 1] = objectsBefore[p] + parts[p].objects.size();
        elementNamesBefore[p + 1] = elementNamesBefore[p] + parts[p].elementNames.size();
    }
    records.objects.resize(objectsBefore[count]);
    records.elementNames.resize(elementNamesBefore[count]);
    runParts(static_cast<unsigned>(count), count, [&](std::size_t p) {
        std::copy(
            parts[p].elementNames.begin(), parts[p].elementNames.end(),
            records.elementNames.begin() + static_cast<std::ptrdiff_t>(elementNamesBefore[p]));
        scene::SceneObject* out = records.objects.data() + objectsBefore[p];
        for (scene::SceneObject o : parts[p].objects) {
            o.name = nameOf[p][o.name];
            o.elementBegin += elementNamesBefore[p];
            *out++ = o;
        }
        parts[p] = {};
    });
    return records;
}

RunValues runValuesOf(const scene::SceneRecords& records, unsigned threads) {
    if (records.names.size() > RunValues::kMostNames)
        throw TooLargeError("The records name " + std::to_string(records.names.size()) +
                            " objects; the views show at most " +
                            std::to_string(RunValues::kMostNames) + ".");
    RunValues values;
    values.names = records.names;
    const std::size_t n = records.objects.size();
    values.objects.resize(n);
    const std::size_t parts = std::clamp<std::size_t>(n >> 16, 1, std::max(threads, 1u));
    std::atomic<bool> ownNames = true;
    runParts(threads, parts, [&](std::size_t p) {
        bool own = true;
        std::string expected = "eobject";
        for (std::size_t i = partBegin(n, parts, p); i < partBegin(n, parts, p + 1); ++i) {
            const scene::SceneObject& o = records.objects[i];
            RunObject& r = values.objects[i];
            r.x = static_cast<float>(o.x);
            r.y = static_cast<float>(o.y);
            r.altitude = static_cast<float>(o.altitude);
            r.scale = static_cast<float>(o.scale);
            if (o.orientation) r.turn = PackedTurn::of(*o.orientation);
            r.name = static_cast<std::uint16_t>(o.name);
            if (own) {
                expected.resize(7);
                expected += std::to_string(i);
                own = records.elementName(o) == expected;
            }
        }
        if (!own) ownNames = false;
    });
    // Element names the program wrote itself follow from the index; others are kept.
    if (!ownNames) {
        values.elementEnds.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            values.elementNames += records.elementName(records.objects[i]);
            values.elementEnds[i] = static_cast<std::uint32_t>(values.elementNames.size());
        }
    }
    return values;
}

RunValues readRunValues(std::string_view text, unsigned threads) {
    return runValuesOf(readRunRecords(text, threads), threads);
}

}  // namespace quillow
