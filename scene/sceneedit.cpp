// SPDX-License-Identifier: MIT
#include "scene/sceneedit.h"

#include "core/failure.h"
#include "core/prefault.h"
#include "core/utf8.h"
#include "scene/lexer.h"
#include "scene/textout.h"
#include "core/parallel/team.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <new>

namespace quillow::scene {
namespace {

using Piece = EditPlan::Piece;
using Lines = std::function<void(TextOut&)>;

// Bytes for the opening quote, the prefix, the number and the closing quote of one identifier;
// insertRecords refuses a prefix that leaves too few.
constexpr std::size_t kRoomForPrefixedNumber = 256;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSpace(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

[[noreturn]] void throwTooLarge(std::size_t size) {
    throw TooLargeError("The changed scene file of about " +
                        describeBytes(static_cast<double>(size)) + " does not fit in memory.");
}

// The chunks' bytes, widened to whole lines where nothing else is on them; chunks with only
// whitespace between them are removed as one.
std::vector<Piece> removals(const An8Document& file, const std::vector<std::uint32_t>& chunks) {
    const std::string_view b = file.bytes();
    const char eol = file.lineEndByte();
    std::vector<Piece> ranges;
    for (const std::uint32_t c : chunks) {
        const Chunk& k = file.chunks()[c];
        if (!ranges.empty()) {
            Piece& last = ranges.back();
            const auto gap = b.substr(last.end, k.begin - last.end);
            if (std::all_of(gap.begin(), gap.end(), isSpace)) {
                last.end = k.end;
                continue;
            }
        }
        ranges.push_back({k.begin, k.end, {}});
    }
    for (Piece& r : ranges) {
        std::size_t s = r.begin;
        while (s > 0 && isBlank(b[s - 1])) --s;
        std::size_t e = r.end;
        while (e < b.size() && (isBlank(b[e]) || (b[e] == '\r' && eol == '\n'))) ++e;
        const bool lineBefore = s == 0 || b[s - 1] == eol;
        const bool lineAfter = e == b.size() || b[e] == eol;
        if (lineBefore && lineAfter) {
            r.begin = s;
            r.end = e == b.size() ? e : e + 1;
        }
    }
    return ranges;
}

// Where lines go just before the byte at `at`: at its line's start when only blanks are
// before it there; otherwise at `at` itself, after a line end.
struct InsertPoint {
    std::size_t at = 0;
    bool newLineFirst = false;
};
InsertPoint before(std::string_view b, std::size_t at, char eol) {
    std::size_t s = at;
    while (s > 0 && isBlank(b[s - 1])) --s;
    if (s == 0 || b[s - 1] == eol) return {s, false};
    return {at, true};
}

// Where lines go just after the chunk ending at `end`: the next line's start when only
// blanks follow it on its line.
InsertPoint after(std::string_view b, std::size_t end, char eol) {
    std::size_t e = end;
    while (e < b.size() && (isBlank(b[e]) || (b[e] == '\r' && eol == '\n'))) ++e;
    if (e < b.size() && b[e] == eol) return {e + 1, false};
    return {end, true};
}

std::optional<std::int64_t> numberAfter(std::string_view identifier, std::string_view prefix) {
    // With the prefix eobject, eobject12 gives 12 and eobject007 gives 7, while eobject alone and
    // eobject12a give nothing. A sign is no digit, so the result is never negative.
    if (identifier.size() <= prefix.size() || identifier.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string_view digits = identifier.substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Beyond 64 bits: no number this writes can be the same.
    if (r.ec != std::errc()) return std::nullopt;
    return value;
}

bool namedByPrefix(const An8Document& file, std::uint32_t chunk, std::string_view prefix) {
    return elementKind(file.name(chunk)) == ElementKind::Object &&
           numberAfter(file.identifier(chunk), prefix).has_value();
}

// The scene's objectelements of the prefix and digits, and how many elements go with them,
// those inside them included.
struct Replaced {
    std::vector<std::uint32_t> chunks;
    std::size_t elements = 0;
};

// An element inside a replaced one that the prefix does not name is the user's own, placed
// under it in the modeller. Lifted out, it would move (its place is relative to its parent);
// kept, it would keep its parent of the earlier run. So the file is refused instead.
Replaced replacedElements(const An8Document& file, std::uint32_t scene, std::string_view prefix,
                          bool refuseOthers) {
    Replaced result;
    for (const std::uint32_t c : file.children(scene)) {
        if (!namedByPrefix(file, c, prefix)) continue;
        result.chunks.push_back(c);
        ++result.elements;
        for (std::uint32_t inner = c + 1; inner < file.chunks()[c].after; ++inner) {
            if (!file.isElement(inner)) continue;
            if (namedByPrefix(file, inner, prefix)) {
                ++result.elements;
            } else if (refuseOthers) {
                const TextPosition at = positionOf(file.bytes(), file.chunks()[c].begin);
                throw ConversionError(
                    "The element " + quoteForMessage(file.identifier(c)) + " at line " +
                    std::to_string(at.line) + ", column " + std::to_string(at.column) +
                    " holds the element " + quoteForMessage(file.identifier(inner)) +
                    ", which the prefix " + quoteForMessage(prefix) +
                    " does not name; replacing would remove it too. Move it out in Anim8or "
                    "first, or insert without replacing.");
            }
        }
    }
    return result;
}

struct Indents {
    std::string element;
    std::string sub;
};

// The indentation of the scene's elements, or of its other chunks when it has none.
Indents indentsIn(const An8Document& file, std::uint32_t scene) {
    const std::string sceneIndent(file.indentOf(scene).value_or(""));
    // Stays in force for a scene without an indented chunk: two blanks for an element and four for
    // its sub-chunks, on top of the scene's own.
    Indents result{sceneIndent + "  ", sceneIndent + "    "};
    std::optional<std::uint32_t> model;
    const std::vector<std::uint32_t> children = file.children(scene);
    // The search runs from the back, so new elements look like the last one that has an
    // indentation. Elements about to be replaced count too, as this reads the file before the
    // edit.
    for (auto c = children.rbegin(); c != children.rend() && !model; ++c)
        if (file.isElement(*c) && file.indentOf(*c)) model = *c;
    if (!model) {
        for (const std::uint32_t c : children) {
            if (const auto indent = file.indentOf(c)) {
                result.element = std::string(*indent);
                // One step is what the chunk has beyond the scene's indentation: with none for the
                // scene and a tab for the chunk, elements get one tab and their sub-chunks two. If
                // it is not longer, or begins differently, two blanks serve.
                const std::string unit =
                    result.element.size() > sceneIndent.size() &&
                            result.element.compare(0, sceneIndent.size(), sceneIndent) == 0
                        ? result.element.substr(sceneIndent.size())
                        : std::string("  ");
                result.sub = result.element + unit;
                break;
            }
        }
        return result;
    }
    result.element = std::string(*file.indentOf(*model));
    result.sub = result.element + "  ";
    for (const std::uint32_t c : file.children(*model)) {
        if (const auto indent = file.indentOf(c)) {
            result.sub = std::string(*indent);
            break;
        }
    }
    return result;
}

// The piece that adds lines before the scene's closing brace.
Piece beforeClosingBrace(const An8Document& file, std::uint32_t scene, Lines lines) {
    const std::string_view b = file.bytes();
    const std::size_t close = file.chunks()[scene].end - 1;
    const InsertPoint p = before(b, close, file.lineEndByte());
    const std::string lineEnd(file.lineEnd());
    const std::string sceneIndent(file.indentOf(scene).value_or(""));
    if (!p.newLineFirst) return {p.at, p.at, std::move(lines)};
    return {p.at, p.at, [lines = std::move(lines), lineEnd, sceneIndent](TextOut& out) {
                out.append(lineEnd);
                lines(out);
                out.append(sceneIndent);
            }};
}

}  // namespace

std::uint32_t requireScene(const An8Document& file, std::string_view scene) {
    if (const auto found = file.findScene(scene)) return *found;
    const auto scenes = file.scenes();
    std::string message = "The scene file has no scene " + quoteForMessage(scene);
    if (scenes.empty()) {
        message += "; it has no scene at all.";
    } else {
        message += "; its scenes are";
        for (std::size_t i = 0; i < scenes.size() && i < 10; ++i)
            message += (i == 0 ? " " : ", ") + quoteForMessage(scenes[i].name);
        message += scenes.size() > 10 ? ", ..." : ".";
    }
    throw IndexError(message);
}

namespace {

// The scene an edit goes into; its name is shown in messages and summaries, on one line.
std::uint32_t requireEditableScene(const An8Document& file, std::string_view scene) {
    const std::uint32_t found = requireScene(file, scene);
    if (std::any_of(scene.begin(), scene.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7F;
        })) {
        throw ConversionError("The scene " + quoteForMessage(scene) +
                              " holds a control character in its name; rename it in Anim8or "
                              "before putting anything into it.");
    }
    return found;
}

}  // namespace

void checkPrefix(std::string_view prefix) {
    if (prefix.empty())
        throw ConversionError("The identifier prefix is empty; give one such as \"eobject\".");
    for (const char c : prefix) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            throw ConversionError("The identifier prefix " + quoteForMessage(prefix) +
                                  " holds a control character, which no identifier may hold.");
        }
    }
    if (!isValidUtf8(prefix)) {
        throw ConversionError("The identifier prefix " + quoteForMessage(prefix) +
                              " is not UTF-8 text, which every identifier is.");
    }
}

std::size_t countReplaced(const An8Document& file, std::string_view scene,
                          std::string_view prefix) {
    checkPrefix(prefix);
    return replacedElements(file, requireEditableScene(file, scene), prefix, false).elements;
}

namespace {

// An edit being planned: the pieces, and the lines that go before the scene's closing brace,
// in their order.
struct Planned {
    std::vector<Piece> pieces;
    std::vector<Lines> beforeClose;
    std::size_t added = 0;
};

// The records' part of an insert. `added` is the identifier of an element another part of the
// same plan adds to the scene, which numbering passes over as it would in the file.
SceneEdit planRecords(const An8Document& file, const RecordSet& records,
                      const InsertRequest& request, Planned& plan, std::string_view added = {}) {
    checkPrefix(request.prefix);
    const std::uint32_t scene = requireEditableScene(file, request.scene);
    const Replaced replaced =
        request.replace ? replacedElements(file, scene, request.prefix, true) : Replaced{};
    const std::vector<std::uint32_t>& removed = replaced.chunks;
    // The highest number of the prefix left in the scene, counted on several threads: a
    // scene of a million elements names each of them.
    const std::uint32_t stop = file.chunks()[scene].after;
    const std::size_t span = stop - scene - 1;
    const unsigned threads = threadsFor(span, 1 << 15);
    std::vector<std::int64_t> highestOf(threads, -1);
    runParts(threads, threads, [&](std::size_t t) {
        const auto from = static_cast<std::uint32_t>(scene + 1 + partBegin(span, threads, t));
        const auto to = static_cast<std::uint32_t>(scene + 1 + partBegin(span, threads, t + 1));
        // The removed are in the order of the chunks; what is inside one goes with it.
        auto next = std::lower_bound(removed.begin(), removed.end(), from);
        std::int64_t highest = -1;
        for (std::uint32_t c = from; c < to; ++c) {
            if (next != removed.end() && c == *next) {
                c = file.chunks()[c].after - 1;
                ++next;
                continue;
            }
            // Inside a removed chunk that began in an earlier part.
            bool inside = false;
            if (c == from && next != removed.begin()) {
                const std::uint32_t before = *(next - 1);
                if (file.chunks()[before].after > c) {
                    c = file.chunks()[before].after - 1;
                    inside = true;
                }
            }
            if (inside || !file.isElement(c)) continue;
            if (const auto n = numberAfter(file.identifier(c), request.prefix))
                highest = std::max(highest, *n);
        }
        highestOf[t] = highest;
    });
    std::int64_t highest = -1;
    for (const std::int64_t h : highestOf) highest = std::max(highest, h);
    if (const auto n = numberAfter(added, request.prefix)) highest = std::max(highest, *n);
    // The last record's number, highest + size (and the first, highest + 1), must still be
    // a number.
    const auto numbered = static_cast<std::int64_t>(std::max<std::size_t>(records.size(), 1));
    if (highest > std::numeric_limits<std::int64_t>::max() - numbered) {
        throw OverflowError("The scene's identifiers of the prefix " +
                            quoteForMessage(request.prefix) +
                            " already reach the largest number; choose another prefix.");
    }
    SceneEdit edit;
    edit.firstNumber = highest + 1;
    edit.inserted = records.size();
    edit.removed = replaced.elements;

    for (Piece& r : removals(file, removed)) plan.pieces.push_back(std::move(r));
    const Indents indents = indentsIn(file, scene);
    const std::string lineEnd(file.lineEnd());
    std::string quotedPrefix;
    appendQuoted(quotedPrefix, request.prefix);
    quotedPrefix.pop_back();  // the closing quote follows the number
    if (quotedPrefix.size() + 24 > kRoomForPrefixedNumber) {
        throw ConversionError("The identifier prefix " + quoteForMessage(request.prefix) +
                              " is longer than " + std::to_string(kRoomForPrefixedNumber - 28) +
                              " characters.");
    }
    // About what the lines take, for a caller that joins them: the records' own text, and
    // an indent and a line end for each of a few sub-chunks.
    std::size_t recordBytes = 0;
    for (std::size_t i = 0; i < records.size(); ++i) recordBytes += records.record(i).size();
    plan.added +=
        recordBytes + records.size() * (quotedPrefix.size() + 24 + 2 * indents.element.size() +
                                        4 * (indents.sub.size() + lineEnd.size()));
    // The element lines of a long run are written on several threads.
    plan.beforeClose.push_back(
        [&records, quotedPrefix, first = edit.firstNumber, indents, lineEnd](TextOut& out) {
            out.appendEach(records.size(), [&](std::string& piece, std::size_t i) {
                char id[kRoomForPrefixedNumber];
                std::memcpy(id, quotedPrefix.data(), quotedPrefix.size());
                char* end = std::to_chars(id + quotedPrefix.size(), id + sizeof id,
                                          first + static_cast<std::int64_t>(i))
                                .ptr;
                *end++ = '"';
                appendElementLines(piece, records.record(i),
                                   std::string_view(id, static_cast<std::size_t>(end - id)),
                                   indents.element, indents.sub, lineEnd);
            });
        });
    return edit;
}

EditPlan finish(const An8Document& file, std::string_view sceneName, Planned&& planned) {
    if (!planned.beforeClose.empty()) {
        const std::uint32_t scene = requireScene(file, sceneName);
        planned.pieces.push_back(
            beforeClosingBrace(file, scene, [lines = std::move(planned.beforeClose)](TextOut& out) {
                for (const Lines& l : lines) l(out);
            }));
    }
    return EditPlan(file.bytes(), std::move(planned.pieces), planned.added + 256);
}

}  // namespace

EditPlan::EditPlan(std::string_view bytes, std::vector<Piece> pieces, std::size_t added)
    : mBytes(bytes), mPieces(std::move(pieces)), mAdded(added) {
    std::stable_sort(mPieces.begin(), mPieces.end(), [](const Piece& a, const Piece& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
    });
}

void EditPlan::write(TextOut& out) const {
    std::size_t at = 0;
    for (const Piece& p : mPieces) {
        out.append(mBytes.substr(at, p.begin - at));
        if (p.write) p.write(out);
        at = p.end;
    }
    out.append(mBytes.substr(at));
}

std::string EditPlan::join() const {
    std::string out;
    try {
        out.reserve(mBytes.size() + mAdded);
        prefaultPages(out.data(), mBytes.size() + mAdded);
        StringTextOut text(out);
        write(text);
    } catch (const std::bad_alloc&) {
        throwTooLarge(mBytes.size() + mAdded);
    } catch (const std::length_error&) {
        throwTooLarge(mBytes.size() + mAdded);
    }
    return out;
}

void EditPlan::stream(const std::function<void(std::string_view)>& sink) const {
    StreamTextOut out(sink);
    write(out);
    out.finish();
}

PlannedEdit planInsert(const An8Document& file, const RecordSet& records,
                       const InsertRequest& request) {
    Planned planned;
    PlannedEdit result;
    result.edit = planRecords(file, records, request, planned);
    result.plan = finish(file, request.scene, std::move(planned));
    return result;
}

SceneEdit insertRecords(const An8Document& file, const RecordSet& records,
                        const InsertRequest& request) {
    PlannedEdit planned = planInsert(file, records, request);
    planned.edit.bytes = planned.plan.join();
    return std::move(planned.edit);
}

PlannedEdit planRemove(const An8Document& file, std::string_view scene, std::string_view prefix) {
    checkPrefix(prefix);
    // As a replace: an element of the user's own inside one of the prefix refuses the file.
    const Replaced removed = replacedElements(file, requireScene(file, scene), prefix, true);
    if (removed.chunks.empty()) {
        throw IndexError("Scene " + quoteForMessage(scene) + " holds no element named " +
                         quoteForMessage(prefix) + " and digits; nothing to remove.");
    }
    PlannedEdit result;
    result.edit.removed = removed.elements;
    result.plan = EditPlan(file.bytes(), removals(file, removed.chunks), 0);
    return result;
}

SceneEdit removeRecords(const An8Document& file, std::string_view scene, std::string_view prefix) {
    PlannedEdit planned = planRemove(file, scene, prefix);
    planned.edit.bytes = planned.plan.join();
    return std::move(planned.edit);
}

std::string recordsOnGround(const RecordSet& records, const TerrainGrid& grid) {
    std::string text;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string_view record = records.record(i);
        const ObjectElementValues values = readObjectElement(record);
        const auto skip = [&](std::size_t at, bool blank) {
            while (at < record.size() && (record[at] == ' ') == blank) ++at;
            return at;
        };
        // `loc { ( x altitude y ) }` as the runs write it, after the identifier and the object
        // name, which may hold any text.
        std::size_t names = record.find('"');
        for (int string = 0; string < 2; ++string) {
            ++names;
            while (names < record.size() && record[names] != '"')
                names += record[names] == '\\' ? 2 : 1;
            if (string == 0) names = record.find('"', names + 1);
        }
        const std::size_t open = record.find('(', record.find("loc", names));
        const std::size_t altitude = skip(skip(skip(open + 1, true), false), true);
        const std::size_t end = skip(altitude, false);
        text += ' ';
        text.append(record.substr(0, altitude));
        appendNumber(text, grid.heightAt(values.loc[0], values.loc[2]));
        text.append(record.substr(end));
        text += ' ';
    }
    return text;
}

bool hasObject(const An8Document& file, std::string_view objectName) {
    const auto objects = file.objects();
    return std::any_of(objects.begin(), objects.end(),
                       [&](const NamedChunk& o) { return o.name == objectName; });
}

namespace {

// The ground's part of a plan; the identifier of the element it adds to the scene, or none.
SceneEdit planGround(const An8Document& file, const TerrainGrid& grid,
                     const TerrainRequest& request, Planned& plan, std::string& addedIdentifier) {
    if (request.objectName.empty())
        throw ConversionError("The ground's object name is empty; give one such as \"terrain\".");
    checkPrefix(request.objectName);
    const std::uint32_t scene = requireEditableScene(file, request.scene);
    const std::string_view b = file.bytes();
    const std::string lineEnd(file.lineEnd());
    SceneEdit edit;

    // The mesh is written as it is made: never held whole.
    const auto writeObject = [&grid, objectName = request.objectName, lineEnd](TextOut& out,
                                                                               bool lastLineEnd) {
        writeAn8Object(out, grid, objectName, "", lineEnd, lastLineEnd);
    };
    const auto objects = file.objects();
    const auto same = std::find_if(objects.begin(), objects.end(), [&](const NamedChunk& o) {
        return o.name == request.objectName;
    });
    if (same != objects.end()) {
        if (!request.replaceObject) {
            throw ConversionError("The scene file already has an object " +
                                  quoteForMessage(request.objectName) + ".");
        }
        std::vector<Piece> gone = removals(file, {same->chunk});
        Piece& r = gone.front();
        const bool wholeLines =
            r.begin != file.chunks()[same->chunk].begin || r.end != file.chunks()[same->chunk].end;
        r.write = [writeObject, wholeLines](TextOut& out) { writeObject(out, wholeLines); };
        plan.pieces.push_back(std::move(r));
        edit.removed = 1;
    } else {
        InsertPoint p{b.size(), !b.empty() && b.back() != file.lineEndByte()};
        if (!objects.empty()) {
            p = after(b, file.chunks()[objects.back().chunk].end, file.lineEndByte());
        } else {
            for (const std::uint32_t c : file.children(kNoChunk)) {
                const std::string_view n = file.name(c);
                if (n == "figure" || n == "sequence" || n == "scene") {
                    p = before(b, file.chunks()[c].begin, file.lineEndByte());
                    break;
                }
            }
        }
        plan.pieces.push_back({p.at, p.at, [writeObject, p, lineEnd](TextOut& out) {
                                   if (p.newLineFirst) out.append(lineEnd);
                                   writeObject(out, true);
                               }});
    }

    // Whether an element of the scene shows the object already, and the identifiers that
    // could be the new element's (its name, or its name, "_" and more), looked at on several
    // threads: a scene of a million elements names each of them.
    const std::uint32_t stop = file.chunks()[scene].after;
    const std::size_t span = stop - scene - 1;
    const unsigned threads = threadsFor(span, 1 << 15);
    std::vector<char> shownIn(threads, 0);
    std::vector<std::vector<std::string>> takenIn(threads);
    const std::string stem = request.objectName + "_";
    runParts(threads, threads, [&](std::size_t t) {
        const auto from = static_cast<std::uint32_t>(scene + 1 + partBegin(span, threads, t));
        const auto to = static_cast<std::uint32_t>(scene + 1 + partBegin(span, threads, t + 1));
        for (std::uint32_t c = from; c < to; ++c) {
            const std::optional<Element> e = file.element(c);
            if (!e) continue;
            if (e->kind == ElementKind::Object && e->objectName == request.objectName)
                shownIn[t] = 1;
            if (e->identifier == request.objectName || e->identifier.starts_with(stem))
                takenIn[t].push_back(e->identifier);
        }
    });
    const bool shown = std::find(shownIn.begin(), shownIn.end(), 1) != shownIn.end();
    std::vector<std::string> taken;
    for (auto& part : takenIn)
        for (std::string& identifier : part) taken.push_back(std::move(identifier));
    if (!shown) {
        std::string identifier = request.objectName;
        for (int k = 2; std::find(taken.begin(), taken.end(), identifier) != taken.end(); ++k)
            identifier = request.objectName + "_" + std::to_string(k);
        std::string quotedId;
        appendQuoted(quotedId, identifier);
        std::string record = "objectelement { \"\" ";
        appendQuoted(record, request.objectName);
        record += " loc { (0 0 0) } }";
        const Indents indents = indentsIn(file, scene);
        plan.beforeClose.push_back([record, quotedId, indents, lineEnd](TextOut& out) {
            std::string lines;
            appendElementLines(lines, record, quotedId, indents.element, indents.sub, lineEnd);
            out.append(lines);
        });
        edit.inserted = 1;
        addedIdentifier = identifier;
    }
    plan.added += grid.pointCount() * 40 + grid.triangleCount() * 34 + 1024;
    return edit;
}

}  // namespace

PlannedEdit planTerrain(const An8Document& file, const TerrainGrid& grid,
                        const TerrainRequest& request) {
    Planned planned;
    std::string added;
    PlannedEdit result;
    result.edit = planGround(file, grid, request, planned, added);
    result.plan = finish(file, request.scene, std::move(planned));
    return result;
}

SceneEdit addTerrain(const An8Document& file, const TerrainGrid& grid,
                     const TerrainRequest& request) {
    PlannedEdit planned = planTerrain(file, grid, request);
    planned.edit.bytes = planned.plan.join();
    return std::move(planned.edit);
}

std::optional<PlannedPlant> planPlant(const An8Document& file, const TerrainGrid& grid,
                                      const TerrainRequest& terrain, const RecordSet& records,
                                      const InsertRequest& request) {
    Planned planned;
    std::string added;
    PlannedPlant result;
    result.terrain = planGround(file, grid, terrain, planned, added);
    // In one plan the ground's element and the records go in together before the scene's
    // closing brace. Where that brace shares its line with something else, or the prefix
    // names the ground's element, the file with the ground would be edited otherwise.
    const std::uint32_t scene = requireEditableScene(file, request.scene);
    if (request.scene != terrain.scene ||
        before(file.bytes(), file.chunks()[scene].end - 1, file.lineEndByte()).newLineFirst ||
        numberAfter(added, request.prefix))
        return std::nullopt;
    result.records = planRecords(file, records, request, planned, added);
    result.plan = finish(file, request.scene, std::move(planned));
    return result;
}

}  // namespace quillow::scene
