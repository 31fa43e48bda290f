// SPDX-License-Identifier: MIT
#include "scene/an8document.h"

#include "core/failure.h"
#include "scene/lexer.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace quillow::scene {
namespace {

constexpr std::string_view kSubject = "The scene file";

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

std::optional<ElementKind> elementKind(std::string_view chunkName) {
    if (chunkName == "objectelement") return ElementKind::Object;
    if (chunkName == "figureelement") return ElementKind::Figure;
    if (chunkName == "camera") return ElementKind::Camera;
    if (chunkName == "light") return ElementKind::Light;
    if (chunkName == "null") return ElementKind::Null;
    return std::nullopt;
}

An8Document An8Document::parse(std::string bytes, std::string_view subject) {
    An8Document doc;
    doc.mBytes = std::move(bytes);
    const std::string_view text = doc.mBytes;
    const std::size_t firstLf = text.find('\n');
    doc.mCrLf = firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r';
    doc.mCr = firstLf == std::string_view::npos && text.find('\r') != std::string_view::npos;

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
    std::vector<Chunk>& chunks = doc.mChunks;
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
                    return doc;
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
    lexer.seek(mChunks[chunk].open + 1);
    const Token first = lexer.next();
    if (first.kind == TokenKind::String || first.kind == TokenKind::WideString) {
        e.identifier = decodeString(lexer.spell(first));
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
