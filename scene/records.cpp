// SPDX-License-Identifier: MIT
#include "scene/records.h"

#include "core/failure.h"
#include "scene/lexer.h"

#include <charconv>
#include <new>

namespace quillow::scene {
namespace {

constexpr std::string_view kSubject = "The records";
constexpr int kDeepestChunk = 64;

double numberOf(const Lexer& lexer, const Token& t) {
    std::string_view s = lexer.spell(t);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        lexer.failAt(t, "a number within the range of a double");
    return value;
}

Token expect(Lexer& lexer, TokenKind kind, std::string_view what) {
    const Token t = lexer.next();
    if (t.kind != kind) lexer.failAt(t, what);
    return t;
}

bool isString(const Token& t) {
    return t.kind == TokenKind::String || t.kind == TokenKind::WideString;
}

// ( n n ... ) } with `count` numbers.
template <std::size_t N>
std::array<double, N> readPoint(Lexer& lexer, std::string_view chunkName) {
    std::string what = N == 3 ? "(x y z) in " : "(x y z w) in ";
    what += chunkName;
    what += " { }";
    std::array<double, N> values{};
    expect(lexer, TokenKind::OpenParen, "\"(\" to begin the " + what);
    for (std::size_t i = 0; i < N; ++i)
        values[i] = numberOf(lexer, expect(lexer, TokenKind::Number, "a number of the " + what));
    expect(lexer, TokenKind::CloseParen, "\")\" to end the " + what);
    expect(lexer, TokenKind::CloseBrace, "\"}\" to end " + std::string(chunkName) + " { }");
    return values;
}

// The rest of a chunk whose { was read: any values, balanced parentheses and chunks.
void skipChunkBody(Lexer& lexer) {
    int depth = 1;
    int parentheses = 0;
    while (depth > 0) {
        const Token t = lexer.next();
        switch (t.kind) {
            case TokenKind::End:
                lexer.failAt(t, "\"}\" to end the chunk");
            case TokenKind::OpenBrace:
                lexer.failAt(t, "a chunk's name before \"{\"");
            case TokenKind::CloseBrace:
                if (parentheses > 0) lexer.failAt(t, "\")\"");
                --depth;
                break;
            case TokenKind::OpenParen:
                ++parentheses;
                break;
            case TokenKind::CloseParen:
                if (parentheses == 0) lexer.failAt(t, "a value, or \"}\" to end the chunk");
                --parentheses;
                break;
            case TokenKind::Identifier: {
                const std::size_t back = lexer.position();
                if (lexer.next().kind == TokenKind::OpenBrace) {
                    if (parentheses > 0) lexer.failAt(t, "\")\"");
                    if (++depth > kDeepestChunk) lexer.failAt(t, "fewer chunks inside each other");
                } else {
                    lexer.seek(back);
                }
                break;
            }
            default:
                break;
        }
    }
}

// One record from its `objectelement` on; fills `values` when given.
void readRecord(Lexer& lexer, const Token& head, ObjectElementValues* values) {
    if (head.kind != TokenKind::Identifier || lexer.spell(head) != "objectelement")
        lexer.failAt(head, "objectelement { ... }");
    expect(lexer, TokenKind::OpenBrace, "\"{\" after objectelement");
    const Token id = lexer.next();
    if (!isString(id)) lexer.failAt(id, "the element's identifier in double quotes");
    const Token object = lexer.next();
    if (!isString(object)) lexer.failAt(object, "the object's name in double quotes");
    if (values) {
        values->identifier = decodeString(lexer.spell(id));
        values->objectName = decodeString(lexer.spell(object));
    }
    bool hasLoc = false;
    for (;;) {
        const Token t = lexer.next();
        if (t.kind == TokenKind::CloseBrace) break;
        if (t.kind != TokenKind::Identifier)
            lexer.failAt(
                t, hasLoc ? "a sub-chunk such as scale { ... }, or \"}\"" : "loc { (x y z) }");
        expect(lexer, TokenKind::OpenBrace, "\"{\" after " + std::string(lexer.spell(t)));
        const std::string_view name = lexer.spell(t);
        if (name == "loc") {
            const auto p = readPoint<3>(lexer, name);
            if (values) values->loc = p;
            hasLoc = true;
        } else if (name == "orientation") {
            const auto q = readPoint<4>(lexer, name);
            if (values) values->orientation = q;
        } else if (name == "scale") {
            const double s =
                numberOf(lexer, expect(lexer, TokenKind::Number, "a number in scale { }"));
            expect(lexer, TokenKind::CloseBrace, "\"}\" to end scale { }");
            if (values) values->scale = s;
        } else {
            if (values && name == "castshadow") values->castShadow = true;
            if (values && (name == "receiveshadows" || name == "receiveshadow"))
                values->receiveShadows = true;
            skipChunkBody(lexer);
        }
    }
    if (!hasLoc) lexer.fail(lexer.position() - 1, "loc { (x y z) } before the element ends");
}

// Blanks the quotes of the saved file's lines; SyntaxError for a line that has none.
void unquoteLines(std::string& text) {
    const Lexer lexer(text, kSubject);
    std::size_t lineBegin = 0;
    while (lineBegin < text.size()) {
        std::size_t lineEnd = text.find('\n', lineBegin);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::size_t last = lineEnd;
        while (last > lineBegin &&
               (text[last - 1] == '\r' || text[last - 1] == ' ' || text[last - 1] == '\t'))
            --last;
        std::size_t first = lineBegin;
        while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
        if (first < last) {
            if (text[first] != '"')
                lexer.fail(first, "a line in double quotes, as the saved file holds them");
            if (last - first < 2 || text[last - 1] != '"')
                lexer.fail(last, "the closing double quote of the line");
            text[first] = ' ';
            text[last - 1] = ' ';
        }
        lineBegin = lineEnd + 1;
    }
}

}  // namespace

RecordSet RecordSet::parse(std::string text) {
    RecordSet set;
    try {
        set.mText = std::move(text);
        const std::size_t first = set.mText.find_first_not_of(" \t\r\n");
        if (first != std::string::npos && set.mText[first] == '"') unquoteLines(set.mText);
        Lexer lexer(set.mText, kSubject);
        for (;;) {
            const Token head = lexer.next();
            if (head.kind == TokenKind::End) {
                if (set.mBegins.empty()) lexer.failAt(head, "objectelement { ... }");
                break;
            }
            readRecord(lexer, head, nullptr);
            set.mBegins.push_back(head.begin);
            set.mEnds.push_back(lexer.position());
        }
    } catch (const std::bad_alloc&) {
        throw TooLargeError("The records do not fit in the memory available to read them.");
    }
    return set;
}

std::string_view RecordSet::record(std::size_t i) const {
    return std::string_view(mText).substr(mBegins.at(i), mEnds.at(i) - mBegins.at(i));
}

ObjectElementValues readObjectElement(std::string_view chunk) {
    Lexer lexer(chunk, "The element");
    ObjectElementValues values;
    readRecord(lexer, lexer.next(), &values);
    return values;
}

void appendElementLines(std::string& out, std::string_view record,
                        std::string_view quotedIdentifier, std::string_view indent,
                        std::string_view subIndent, std::string_view lineEnd) {
    Lexer lexer(record, kSubject);
    lexer.next();  // objectelement
    lexer.next();  // {
    lexer.next();  // the record's identifier, replaced
    const Token object = lexer.next();
    out += indent;
    out += "objectelement { ";
    out += quotedIdentifier;
    out += ' ';
    out += lexer.spell(object);
    out += lineEnd;
    for (;;) {
        const Token name = lexer.next();
        if (name.kind != TokenKind::Identifier) break;  // the record's closing brace
        lexer.next();                                   // its {
        out += subIndent;
        out += lexer.spell(name);
        out += " {";
        int depth = 1;
        bool tight = false;  // just after "(": no space
        while (depth > 0) {
            const Token t = lexer.next();
            switch (t.kind) {
                case TokenKind::CloseBrace:
                    out += " }";
                    --depth;
                    tight = false;
                    break;
                case TokenKind::OpenParen:
                    if (!tight) out += ' ';
                    out += '(';
                    tight = true;
                    break;
                case TokenKind::CloseParen:
                    out += ')';
                    tight = false;
                    break;
                default: {
                    if (!tight) out += ' ';
                    out += lexer.spell(t);
                    tight = false;
                    if (t.kind == TokenKind::Identifier) {
                        const std::size_t back = lexer.position();
                        if (lexer.next().kind == TokenKind::OpenBrace) {
                            out += " {";
                            ++depth;
                        } else {
                            lexer.seek(back);
                        }
                    }
                    break;
                }
            }
        }
        out += lineEnd;
    }
    out += indent;
    out += '}';
    out += lineEnd;
}

}  // namespace quillow::scene
