// SPDX-License-Identifier: MIT
#include "scene/an8document.h"

#include "core/failure.h"
#include "core/parallel/team.h"
#include "scene/lexer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace quillow::scene {
namespace {

// Turns .an8 text into a flat list of chunk offsets and answers queries on that list. parse makes
// the one checking pass and fills in every chunk's parent and `after` index; the queries then walk
// index ranges and cut views out of the one byte buffer. Names, titles and identifiers are not
// stored but read again from the bytes, strings through a fresh Lexer set just past a chunk's
// brace. Chunk arguments are indices checked by at(), except that children and elements also take
// kNoChunk for the top level.
constexpr std::string_view kSubject = "The scene file";

// Reads the name from the bytes because this runs while the chunk is still unclosed, with `end`
// not yet set. The slash ends a name that a comment follows directly.
std::string chunkAt(std::string_view text, const Chunk& c) {
    const TextPosition p = positionOf(text, c.begin);
    const std::size_t nameEnd = text.find_first_of(" \t\r\n{/", c.begin);
    std::string out = "\"";
    out += text.substr(c.begin, nameEnd - c.begin);
    out += "\" at line ";
    out += std::to_string(p.line);
    out += ", column ";
    out += std::to_string(p.column);
    return out;
}

}  // namespace

// The match is exact and case-sensitive. isElement and elementOf both rely on it, so a kind added
// here shows up in elements and allElements too.
std::optional<ElementKind> elementKind(std::string_view chunkName) {
    if (chunkName == "objectelement") return ElementKind::Object;
    if (chunkName == "figureelement") return ElementKind::Figure;
    if (chunkName == "camera") return ElementKind::Camera;
    if (chunkName == "light") return ElementKind::Light;
    if (chunkName == "null") return ElementKind::Null;
    return std::nullopt;
}

An8Document An8Document::parse(std::string bytes, std::string_view subject) {
    return parse(std::move(bytes), subject, kPieceBytes);
}

An8Document An8Document::parse(std::string bytes, std::string_view subject,
                               std::size_t pieceBytes) {
    An8Document doc;
    doc.mBytes = std::move(bytes);
    const std::string_view text = doc.mBytes;
    const std::size_t firstLf = text.find('\n');
    doc.mCrLf = firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r';
    doc.mCr = firstLf == std::string_view::npos && text.find('\r') != std::string_view::npos;
    if (doc.readInPieces(subject, pieceBytes)) return doc;
    doc.mChunks.clear();
    doc.readWhole(subject);
    return doc;
}

void An8Document::readWhole(std::string_view subject) {
    An8Document& doc = *this;
    const std::string_view text = doc.mBytes;
    Lexer lexer(text, subject);
    // A text editor may have put a UTF-8 byte order mark first.
    if (text.starts_with("\xEF\xBB\xBF")) lexer.seek(3);
    try {
        // Every chunk has a brace of its own; those in strings and comments are few.
        doc.mChunks.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '{')));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    std::vector<std::uint32_t> open;       // the chunks not yet closed, innermost last
    std::vector<std::size_t> parentheses;  // the ( not yet closed in the innermost chunk
    auto& chunks = doc.mChunks;
    const auto closeParentheses = [&](const Token& t) {
        if (parentheses.empty()) return;
        const TextPosition p = positionOf(text, parentheses.back());
        lexer.failAt(t, "\")\" to close the \"(\" at line " + std::to_string(p.line) + ", column " +
                            std::to_string(p.column));
    };
    try {
        Token t = lexer.next();
        for (;;) {
            switch (t.kind) {
                case TokenKind::Identifier: {
                    const Token after = lexer.next();
                    if (after.kind == TokenKind::OpenBrace) {
                        closeParentheses(after);
                        Chunk c;
                        c.begin = t.begin;
                        c.open = after.begin;
                        c.parent = open.empty() ? kNoChunk : open.back();
                        if (chunks.size() >= kNoChunk - 1)
                            throw TooLargeError("The scene file holds too many chunks to read.");
                        chunks.push_back(c);
                        open.push_back(static_cast<std::uint32_t>(chunks.size() - 1));
                        t = lexer.nextBeyondValues(parentheses);
                        continue;
                    }
                    if (open.empty()) lexer.failAt(t, "\"{\" after the chunk's name");
                    t = after;
                    continue;
                }
                case TokenKind::OpenBrace:
                    lexer.failAt(t, "a chunk's name before \"{\"");
                case TokenKind::CloseBrace: {
                    if (open.empty()) lexer.failAt(t, "a chunk such as header { ... }");
                    closeParentheses(t);
                    Chunk& c = chunks[open.back()];
                    c.end = t.end;
                    c.after = static_cast<std::uint32_t>(chunks.size());
                    open.pop_back();
                    break;
                }
                case TokenKind::End:
                    if (!open.empty()) {
                        closeParentheses(t);
                        lexer.failAt(
                            t, "\"}\" to close the chunk " + chunkAt(text, chunks[open.back()]));
                    }
                    if (chunks.empty()) lexer.failAt(t, "a chunk such as header { ... }");
                    return;
                case TokenKind::OpenParen:
                    if (open.empty()) lexer.failAt(t, "a chunk such as header { ... }");
                    parentheses.push_back(t.begin);
                    break;
                case TokenKind::CloseParen:
                    if (open.empty()) lexer.failAt(t, "a chunk such as header { ... }");
                    if (parentheses.empty()) lexer.failAt(t, "a value, or \"}\" to end the chunk");
                    parentheses.pop_back();
                    break;
                default:
                    if (open.empty()) lexer.failAt(t, "a chunk such as header { ... }");
                    break;
            }
            t = open.empty() ? lexer.next() : lexer.nextBeyondValues(parentheses);
        }
    } catch (const std::bad_alloc&) {
        throw TooLargeError("The scene file's " + describeBytes(static_cast<double>(text.size())) +
                            " do not fit in the memory available to read them.");
    }
}

namespace {

// A chunk opened in a piece whose parent was opened before it: the flag, and how many chunks
// the piece had closed of those before it then.
constexpr std::uint32_t kOuterParent = 0x80000000u;

// What a piece read on its own tells of the text's chunks.
struct PieceRead {
    std::size_t first = 0;   // where its chunks go in the document, as counted ahead
    std::size_t count = 0;   // how many it found
    std::size_t lowest = 0;  // how many chunks opened before it it closed
    // A value, a parenthesis or a name without its brace where none of its own chunks was
    // open and it had closed `lowest` of those before it: at the top level, such a token is
    // no .an8 text.
    bool valueAtLowest = false;
    struct Close {
        std::uint64_t end = 0;
        std::uint32_t after = 0;  // its own chunks found by then
    };
    std::vector<Close> closes;        // of chunks opened before it, in their order
    std::vector<std::uint32_t> open;  // its own chunks still open at its end
    bool failed = false;
};

// Reads [begin, end) of `text` alone, its chunks into `chunks` from `first` on, `room` at
// most. Any doubt (a fault, a comment or parenthesis running on past its end) fails it.
void readPiece(std::string_view text, std::size_t begin, std::size_t end, std::string_view subject,
               Chunk* chunks, std::size_t room, PieceRead& out) {
    Lexer lexer(text.substr(0, end), subject);
    lexer.seek(begin);
    std::vector<std::uint32_t>& open = out.open;
    std::vector<std::size_t> parentheses;
    std::size_t closed = 0;  // chunks before the piece closed so far
    const auto value = [&] {
        if (open.empty() && closed == out.lowest) out.valueAtLowest = true;
    };
    Token t = lexer.next();
    for (;;) {
        switch (t.kind) {
            case TokenKind::Identifier: {
                const Token after = lexer.next();
                if (after.kind != TokenKind::OpenBrace) {
                    value();
                    t = after;
                    continue;
                }
                if (!parentheses.empty() || out.count >= room) {
                    out.failed = true;
                    return;
                }
                Chunk& c = chunks[out.count];
                c.begin = t.begin;
                c.open = after.begin;
                c.end = 0;
                c.after = 0;
                c.parent =
                    open.empty() ? kOuterParent | static_cast<std::uint32_t>(closed) : open.back();
                open.push_back(static_cast<std::uint32_t>(out.count++));
                t = lexer.nextBeyondValues(parentheses);
                continue;
            }
            case TokenKind::CloseBrace:
                if (!parentheses.empty()) {
                    out.failed = true;
                    return;
                }
                if (open.empty()) {
                    out.closes.push_back({t.end, static_cast<std::uint32_t>(out.count)});
                    out.lowest = ++closed;
                    out.valueAtLowest = false;
                } else {
                    Chunk& c = chunks[open.back()];
                    c.end = t.end;
                    c.after = static_cast<std::uint32_t>(out.count);
                    open.pop_back();
                }
                break;
            case TokenKind::End:
                // A parenthesis left open runs on into the next piece.
                if (!parentheses.empty()) out.failed = true;
                return;
            case TokenKind::OpenParen:
                if (open.empty()) value();
                parentheses.push_back(t.begin);
                break;
            case TokenKind::CloseParen:
                if (parentheses.empty()) {
                    out.failed = true;
                    return;
                }
                parentheses.pop_back();
                break;
            case TokenKind::OpenBrace:
                out.failed = true;
                return;
            default:
                value();
                break;
        }
        t = open.empty() ? lexer.next() : lexer.nextBeyondValues(parentheses);
    }
}

}  // namespace

bool An8Document::readInPieces(std::string_view subject, std::size_t pieceBytes) {
    const std::string_view text = mBytes;
    const std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    if (text.size() < start || (text.size() - start) / 2 < pieceBytes) return false;
    // Pieces begin at a line's start: there no string, number or name goes on from before.
    // A comment may; the piece before it then fails, and the whole text is read in one.
    std::vector<std::size_t> cuts{start};
    while (cuts.back() + pieceBytes < text.size()) {
        const std::size_t lineEnd = text.find('\n', cuts.back() + pieceBytes);
        if (lineEnd == std::string_view::npos || lineEnd + 1 >= text.size()) break;
        cuts.push_back(lineEnd + 1);
    }
    if (cuts.size() < 2) return false;
    const std::size_t pieces = cuts.size();
    cuts.push_back(text.size());
    const unsigned threads = threadsFor(text.size(), pieceBytes);
    try {
        // Room for a chunk at every brace: those in strings and comments are few.
        std::vector<std::size_t> room(pieces);
        runParts(threads, pieces, [&](std::size_t p) {
            room[p] = static_cast<std::size_t>(
                std::count(text.begin() + static_cast<std::ptrdiff_t>(cuts[p]),
                           text.begin() + static_cast<std::ptrdiff_t>(cuts[p + 1]), '{'));
        });
        std::vector<PieceRead> reads(pieces);
        std::size_t total = 0;
        for (std::size_t p = 0; p < pieces; ++p) {
            reads[p].first = total;
            total += room[p];
        }
        if (total >= kNoChunk - 1) return false;
        mChunks.resize(total);
        std::atomic<bool> failed{false};
        runParts(threads, pieces, [&](std::size_t p) {
            if (failed.load(std::memory_order_relaxed)) return;
            try {
                readPiece(text, cuts[p], cuts[p + 1], subject, mChunks.data() + reads[p].first,
                          room[p], reads[p]);
            } catch (...) {
                reads[p].failed = true;
            }
            if (reads[p].failed) failed.store(true, std::memory_order_relaxed);
        });
        if (failed.load()) return false;

        // The pieces joined in order: the chunks each closed or left open of those before it,
        // and the parents of its chunks opened at its own top level. Only those few are
        // looked at here; each piece then puts its own chunks right on several threads.
        std::vector<std::uint32_t> stack;  // the chunks open, by their final index
        std::vector<std::size_t> bound;    // and where each is now
        std::vector<std::size_t> finalFirst(pieces);
        std::vector<std::vector<std::uint32_t>> outerParents(pieces);
        std::size_t at = 0;
        for (std::size_t p = 0; p < pieces; ++p) {
            const PieceRead& r = reads[p];
            finalFirst[p] = at;
            if (r.lowest > stack.size()) return false;
            if (r.lowest == stack.size() && r.valueAtLowest) return false;
            for (std::size_t k = 0; k <= r.lowest; ++k)
                outerParents[p].push_back(stack.size() > k ? stack[stack.size() - 1 - k]
                                                           : kNoChunk);
            for (const PieceRead::Close& close : r.closes) {
                Chunk& c = mChunks[bound.back()];
                c.end = close.end;
                c.after = static_cast<std::uint32_t>(at + close.after);
                stack.pop_back();
                bound.pop_back();
            }
            for (const std::uint32_t k : r.open) {
                stack.push_back(static_cast<std::uint32_t>(at + k));
                bound.push_back(r.first + k);
            }
            at += r.count;
        }
        if (!stack.empty() || at == 0) return false;
        runParts(threads, pieces, [&](std::size_t p) {
            const PieceRead& r = reads[p];
            const auto shift = static_cast<std::uint32_t>(finalFirst[p]);
            Chunk* own = mChunks.data() + r.first;
            auto openAtEnd = r.open.begin();  // in increasing order
            for (std::size_t k = 0; k < r.count; ++k) {
                Chunk& c = own[k];
                c.parent = (c.parent & kOuterParent) ? outerParents[p][c.parent & ~kOuterParent]
                                                     : c.parent + shift;
                // Closed in a later piece: put right already.
                if (openAtEnd != r.open.end() && *openAtEnd == k)
                    ++openAtEnd;
                else
                    c.after += shift;
            }
        });
        // Moved down to their final places, over the room the braces of strings and comments
        // took, in order, each piece's chunks over that room.
        for (std::size_t p = 0; p < pieces; ++p) {
            if (reads[p].first != finalFirst[p])
                std::memmove(mChunks.data() + finalFirst[p], mChunks.data() + reads[p].first,
                             reads[p].count * sizeof(Chunk));
        }
        mChunks.resize(at);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

std::string_view An8Document::name(std::uint32_t chunk) const {
    const Chunk& c = mChunks.at(chunk);
    std::size_t e = c.begin;
    while (e < c.open) {
        const char ch = mBytes[e];
        if (!(ch == '_' || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
              (ch >= '0' && ch <= '9')))
            break;
        ++e;
    }
    return std::string_view(mBytes).substr(c.begin, e - c.begin);
}

std::string_view An8Document::text(std::uint32_t chunk) const {
    const Chunk& c = mChunks.at(chunk);
    return std::string_view(mBytes).substr(c.begin, c.end - c.begin);
}

// Jumps from one sibling to the next through `after`, which passes over grandchildren. A chunk
// without sub-chunks has `after` equal to its own index plus one, so the loop does not run.
std::vector<std::uint32_t> An8Document::children(std::uint32_t chunk) const {
    std::vector<std::uint32_t> result;
    std::uint32_t i = chunk == kNoChunk ? 0 : chunk + 1;
    const std::uint32_t stop =
        chunk == kNoChunk ? static_cast<std::uint32_t>(mChunks.size()) : mChunks.at(chunk).after;
    while (i < stop) {
        result.push_back(i);
        i = mChunks[i].after;
    }
    return result;
}

// Only the start of the chunk counts: a string, or `name {` with a string right behind the brace.
// A string further on is not looked for, and an empty string is still a title, unlike no string at
// all.
std::optional<std::string> An8Document::title(std::uint32_t chunk) const {
    Lexer lexer(mBytes, kSubject);
    lexer.seek(mChunks.at(chunk).open + 1);
    Token t = lexer.next();
    if (t.kind == TokenKind::Identifier && lexer.spell(t) == "name") {
        if (lexer.next().kind != TokenKind::OpenBrace) return std::nullopt;
        t = lexer.next();
    }
    if (t.kind == TokenKind::String || t.kind == TokenKind::WideString)
        return decodeString(lexer.spell(t));
    return std::nullopt;
}

std::vector<NamedChunk> An8Document::objects() const {
    std::vector<NamedChunk> result;
    for (const std::uint32_t c : children(kNoChunk)) {
        if (name(c) != "object") continue;
        // A chunk without a title stays in the list under an empty name, so its index is not lost
        // to the caller.
        result.push_back({title(c).value_or(std::string()), c});
    }
    return result;
}

std::vector<NamedChunk> An8Document::scenes() const {
    std::vector<NamedChunk> result;
    for (const std::uint32_t c : children(kNoChunk)) {
        if (name(c) != "scene") continue;
        result.push_back({title(c).value_or(std::string()), c});
    }
    return result;
}

// Scenes are tried in file order, so the first one wins when two share a name.
std::optional<std::uint32_t> An8Document::findScene(std::string_view sceneName) const {
    for (const NamedChunk& s : scenes())
        if (s.name == sceneName) return s.chunk;
    return std::nullopt;
}

std::optional<Element> An8Document::elementOf(std::uint32_t chunk) const {
    const auto kind = elementKind(name(chunk));
    if (!kind) return std::nullopt;
    Element e;
    e.kind = *kind;
    e.chunk = chunk;
    Lexer lexer(mBytes, kSubject);
    // Plain indexing is enough here, since name(chunk) above has already checked the index.
    lexer.seek(mChunks[chunk].open + 1);
    const Token first = lexer.next();
    if (first.kind == TokenKind::String || first.kind == TokenKind::WideString) {
        e.identifier = decodeString(lexer.spell(first));
        // The second string counts only when it directly follows the first; otherwise objectName
        // stays empty. `objectelement { "a" "box" }` gives identifier `a` and objectName `box`.
        const Token second = lexer.next();
        if (second.kind == TokenKind::String || second.kind == TokenKind::WideString)
            e.objectName = decodeString(lexer.spell(second));
    } else {
        e.identifier = title(chunk).value_or(std::string());
    }
    return e;
}

std::string An8Document::identifier(std::uint32_t chunk) const {
    Lexer lexer(mBytes, kSubject);
    lexer.seek(mChunks.at(chunk).open + 1);
    const Token first = lexer.next();
    if (first.kind == TokenKind::String || first.kind == TokenKind::WideString)
        return decodeString(lexer.spell(first));
    return title(chunk).value_or(std::string());
}

std::vector<Element> An8Document::elements(std::uint32_t chunk) const {
    std::vector<Element> result;
    for (const std::uint32_t c : children(chunk))
        if (auto e = elementOf(c)) result.push_back(std::move(*e));
    return result;
}

// Sub-chunks at every depth fill the indices from scene + 1 up to `after`, so a plain count
// reaches elements nested in any kind of chunk, in file order. Unlike elements, this does not
// accept kNoChunk.
std::vector<Element> An8Document::allElements(std::uint32_t scene) const {
    std::vector<Element> result;
    const std::uint32_t stop = mChunks.at(scene).after;
    for (std::uint32_t c = scene + 1; c < stop; ++c)
        if (auto e = elementOf(c)) result.push_back(std::move(*e));
    return result;
}

std::optional<std::string_view> An8Document::indentOf(std::uint32_t chunk) const {
    const std::size_t begin = mChunks.at(chunk).begin;
    std::size_t s = begin;
    while (s > 0 && (mBytes[s - 1] == ' ' || mBytes[s - 1] == '\t')) --s;
    if (s > 0 && mBytes[s - 1] != lineEndByte()) return std::nullopt;
    return std::string_view(mBytes).substr(s, begin - s);
}

}  // namespace quillow::scene
