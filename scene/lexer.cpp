// SPDX-License-Identifier: MIT
#include "scene/lexer.h"

#include "core/failure.h"
#include "core/utf8.h"
#include "scene/syntaxerror.h"

#include <array>
#include <cstdio>

namespace quillow::scene {
namespace {

// Cuts .an8 text into tokens, which are plain byte ranges of it, and turns string tokens into
// their values and values back into escaped text. A call of next() starts at mAt, skips whitespace
// and comments, chooses the token's kind by the class of its first byte and lets a helper find its
// end. mAt then moves behind the token, so position() and seek() let a caller look ahead and go
// back. A token holds no value: the caller takes its spelling from spell() and gives it to
// decodeString() when needed. Line and column are worked out only when a SyntaxError is made.
enum Class : std::uint8_t {
    kBad,
    kSpace,
    kLetter,  // and _
    kDigit,
    kQuote,
    kOpenBrace,
    kCloseBrace,
    kOpenParen,
    kCloseParen,
    kSign,
    kDot,
    kSlash,
    kOther,
};

// Bytes given no class here stay 0, which is kBad: most control characters, 0x7F and the bytes
// from 0x80 up. The loop for kOther must come first, since the lines after it overwrite its
// entries for letters, digits and the marks with a class of their own.
constexpr std::array<std::uint8_t, 256> makeClasses() {
    std::array<std::uint8_t, 256> c{};
    for (int i = 0x21; i < 0x7F; ++i) c[i] = kOther;
    c[' '] = c['\t'] = c['\r'] = c['\n'] = c['\f'] = c['\v'] = kSpace;
    for (int i = 'a'; i <= 'z'; ++i) c[i] = kLetter;
    for (int i = 'A'; i <= 'Z'; ++i) c[i] = kLetter;
    c['_'] = kLetter;
    for (int i = '0'; i <= '9'; ++i) c[i] = kDigit;
    c['"'] = kQuote;
    c['{'] = kOpenBrace;
    c['}'] = kCloseBrace;
    c['('] = kOpenParen;
    c[')'] = kCloseParen;
    c['+'] = c['-'] = kSign;
    c['.'] = kDot;
    c['/'] = kSlash;
    return c;
}
constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

// The cast matters where char is signed: a byte such as 0xC3 would otherwise be a negative index.
std::uint8_t classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) {
    const std::uint8_t k = classOf(c);
    return k == kLetter || k == kDigit;
}

}  // namespace

TextPosition positionOf(std::string_view text, std::size_t offset) {
    TextPosition p;
    if (offset > text.size()) offset = text.size();
    std::size_t lineStart = 0;
    // A text without LF may end its lines with CR alone, as old Mac editors do.
    const char lineEnd = text.find('\n') == std::string_view::npos ? '\r' : '\n';
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == lineEnd) {
            ++p.line;
            lineStart = i + 1;
        }
    }
    for (std::size_t i = lineStart; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes (binary 10xxxxxx) are not counted, so a character of several
        // bytes moves the column by one. A CR before the LF is not counted either.
        if ((c & 0xC0) != 0x80 && c != '\r') ++p.column;
    }
    return p;
}

void Lexer::failRaw(std::size_t offset, const std::string& detail) const {
    const TextPosition p = positionOf(mText, offset);
    std::string message(mSubject);
    message += " at line " + std::to_string(p.line) + ", column " + std::to_string(p.column) +
               ": " + detail;
    throw SyntaxError(message, p.line, p.column, offset);
}

std::string Lexer::describe(const Token& t) const {
    switch (t.kind) {
        case TokenKind::End:
            return "the end of the text";
        case TokenKind::String:
        case TokenKind::WideString:
            return "the string " + quoteForMessage(decodeString(spell(t)), 30);
        case TokenKind::Number:
            // A number may have any count of digits, so only its first 30 characters go into the
            // message.
            return "the number " + std::string(spell(t).substr(0, 30));
        default:
            return quoteForMessage(spell(t), 30);
    }
}

// Looks at the single byte at `offset` rather than at a token, so it also serves where no token
// can be formed. failAt() is for a token already read.
void Lexer::fail(std::size_t offset, std::string_view expected) const {
    std::string found;
    if (offset >= mText.size()) {
        found = "the end of the text";
    } else {
        const auto c = static_cast<unsigned char>(mText[offset]);
        if (c == '\r' || c == '\n') {
            found = "the end of the line";
        } else if (c < 0x20 || c >= 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            found = std::string("the byte ") + code + ", which is no part of .an8 text";
        } else {
            found = quoteForMessage(mText.substr(offset, 1));
        }
    }
    failRaw(offset, "expected " + std::string(expected) + ", found " + found + ".");
}

void Lexer::failAt(const Token& found, std::string_view expected) const {
    failRaw(found.begin, "expected " + std::string(expected) + ", found " + describe(found) + ".");
}

// Returns the offset behind the number that begins at `at`: a sign, digits, a dot with digits, and
// an exponent, all but the digits optional. The text "-.5e+3" passes as a whole. It only finds the
// end and leaves the value to the caller.
std::size_t Lexer::skipNumber(std::size_t at) const {
    const char* const data = mText.data();
    const char* p = data + at;
    const char* const end = data + mText.size();
    const auto digitsFrom = [end](const char* q) {
        while (q < end && static_cast<unsigned char>(*q - '0') < 10) ++q;
        return q;
    };
    // There is no test against `end` here: `at` must be the place of an existing byte, as it is in
    // both callers, which have looked at that byte before.
    if (*p == '+' || *p == '-') ++p;
    const char* q = digitsFrom(p);
    // Digits on one side of the dot are enough, so 5. and .5 are numbers while a dot alone is
    // none.
    bool digits = q != p;
    p = q;
    if (p < end && *p == '.') {
        q = digitsFrom(p + 1);
        digits = digits || q != p + 1;
        p = q;
    }
    if (!digits) fail(at, "a number");
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        q = digitsFrom(p);
        if (q == p) fail(static_cast<std::size_t>(p - data), "the digits of the number's exponent");
        p = q;
    }
    // Without this, 12ab would be read as a number and then a word. A sign or a dot does end a
    // number: 1-2 gives the tokens 1 and -2.
    if (p < end && isWordChar(*p))
        fail(static_cast<std::size_t>(p - data), "a space or delimiter after the number");
    return static_cast<std::size_t>(p - data);
}

// Returns the offset behind the closing quote. `tokenBegin` differs from `quote` for L"...", where
// the message has to point at the L.
std::size_t Lexer::stringEnd(std::size_t quote, std::size_t tokenBegin) const {
    const char* const data = mText.data();
    const std::size_t n = mText.size();
    std::size_t e = quote + 1;
    for (;;) {
        if (e >= n || data[e] == '\n' || data[e] == '\r') {
            failRaw(tokenBegin,
                    "the string that begins here is not closed with \" before the end of its "
                    "line.");
        }
        // An escaped character, unless the backslash ends the line.
        if (data[e] == '\\' && e + 1 < n && data[e + 1] != '\n' && data[e + 1] != '\r') {
            // Both bytes are passed over, so the escaped quote in "a\"b" does not end the string.
            // A backslash that ends its line is passed over alone, and the next round reports the
            // line's end.
            e += 2;
            continue;
        }
        if (data[e] == '"') return e + 1;
        ++e;
    }
}

// Reads escapes by the same rule as decodeString() does for a wide string, so both must change
// together. next() calls it before it hands out the token.
void Lexer::checkWideEscapes(std::size_t begin, std::size_t end) const {
    for (std::size_t i = begin; i + 1 < end; ++i) {
        if (mText[i] != '\\') continue;
        const std::size_t escape = i++;
        std::uint32_t code = 0;
        std::size_t k = 0;
        // Six octal digits give at most 0x3FFFF, which is below the last Unicode code point, so
        // the UTF-16 halves are the only codes to refuse. One example is \154000, which is 0xD800.
        while (k < 6 && i < end && mText[i] >= '0' && mText[i] <= '7') {
            code = code * 8 + static_cast<std::uint32_t>(mText[i] - '0');
            ++i;
            ++k;
        }
        if (k == 0) continue;  // an escaped character, passed over with it
        // `i` stands behind the last digit and the loop adds one more. Without the step back, the
        // backslash of an escape that follows directly would be missed.
        --i;
        // Half of a UTF-16 pair alone is no character, and its UTF-8 would be no UTF-8.
        if (code >= 0xD800 && code <= 0xDFFF) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(code));
            failRaw(escape, "the escape " + quoteForMessage(mText.substr(escape, i + 1 - escape)) +
                                " stands for U+" + hex +
                                ", half of a UTF-16 pair, which is no character by itself.");
        }
    }
}

Token Lexer::nextBeyondValues(std::vector<std::size_t>& open) {
    const char* const data = mText.data();
    const std::size_t n = mText.size();
    std::size_t at = mAt;
    for (;;) {
        while (at < n && classOf(data[at]) == kSpace) ++at;
        if (at >= n) break;
        const char c = data[at];
        const std::uint8_t k = classOf(c);
        if (k == kDigit || ((k == kSign || k == kDot) && at + 1 < n && isDigit(data[at + 1]))) {
            at = skipNumber(at);
        } else if (k == kOpenParen) {
            // The innermost open parenthesis is last in `open`. The vector belongs to the caller
            // and carries the state over from one call to the next.
            open.push_back(at);
            ++at;
        } else if (k == kCloseParen && !open.empty()) {
            open.pop_back();
            ++at;
        } else {
            break;
        }
    }
    // next() starts at mAt, so the place reached here must be stored first.
    mAt = at;
    return next();
}

// mAt is written only when a token is complete, so after a SyntaxError the position is still the
// one before the call. At the end of the text, further calls give End again.
Token Lexer::next() {
    const char* const data = mText.data();
    const std::size_t n = mText.size();
    std::size_t at = mAt;
    for (;;) {
        while (at < n && classOf(data[at]) == kSpace) ++at;
        if (at + 1 < n && data[at] == '/' && data[at + 1] == '*') {
            const std::size_t close = mText.find("*/", at + 2);
            if (close == std::string_view::npos) {
                failRaw(at,
                        "the comment that begins here is not closed with */ before the end of "
                        "the text.");
            }
            at = close + 2;
            continue;
        }
        break;
    }
    Token t;
    t.begin = at;
    if (at >= n) {
        t.kind = TokenKind::End;
        t.end = at;
        mAt = at;
        return t;
    }
    const char c = data[at];
    switch (classOf(c)) {
        case kLetter: {
            std::size_t e = at + 1;
            // Only an L directly before the quote makes a wide string. With a space between them,
            // L is an identifier and a plain string follows.
            if (c == 'L' && e < n && data[e] == '"') {
                t.kind = TokenKind::WideString;
                t.end = stringEnd(e, at);
                checkWideEscapes(e + 1, t.end - 1);
                break;
            }
            while (e < n && isWordChar(data[e])) ++e;
            t.kind = TokenKind::Identifier;
            t.end = e;
            break;
        }
        case kDigit:
            t.kind = TokenKind::Number;
            t.end = skipNumber(at);
            break;
        case kSign:
        case kDot:
            // A sign or a dot begins a number only when a digit follows, directly or, for a sign,
            // after a dot: -5, .5 and -.5 are numbers. Otherwise it is a delimiter by itself.
            if ((at + 1 < n && isDigit(data[at + 1])) ||
                (c != '.' && at + 2 < n && data[at + 1] == '.' && isDigit(data[at + 2]))) {
                t.kind = TokenKind::Number;
                t.end = skipNumber(at);
            } else {
                t.kind = TokenKind::Delimiter;
                t.end = at + 1;
            }
            break;
        case kQuote:
            t.kind = TokenKind::String;
            t.end = stringEnd(at, at);
            break;
        case kOpenBrace:
            t.kind = TokenKind::OpenBrace;
            t.end = at + 1;
            break;
        case kCloseBrace:
            t.kind = TokenKind::CloseBrace;
            t.end = at + 1;
            break;
        case kOpenParen:
            t.kind = TokenKind::OpenParen;
            t.end = at + 1;
            break;
        case kCloseParen:
            t.kind = TokenKind::CloseParen;
            t.end = at + 1;
            break;
        // A slash that begins a comment was passed over above, so one that comes here stands for
        // itself.
        case kSlash:
        case kOther:
            t.kind = TokenKind::Delimiter;
            t.end = at + 1;
            break;
        default:
            fail(at, "a chunk, a number, a string or a delimiter");
    }
    mAt = t.end;
    return t;
}

namespace {

// Writes 1 to 4 bytes by the size of the code: 0xE9 becomes C3 A9. Halves of UTF-16 pairs are not
// tested here but in checkWideEscapes().
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((code >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

void appendEscaped(std::string& out, std::string_view value) {
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        const std::size_t length = utf8Length(value, i);
        if (c == '\\') {
            out += "\\\\";
        } else if (length == 0 || c < 0x20 || c == 0x7F) {
            char code[8];
            // Three digits, even for small codes, keep a digit that follows out of the escape: LF
            // and then 1 becomes \0121, which a plain string reads as \012 and 1.
            std::snprintf(code, sizeof code, "\\%03o", static_cast<unsigned>(c));
            out += code;
        } else {
            out.append(value.substr(i, length));
            i += length;
            continue;
        }
        ++i;
    }
}

// Expects the token with its quotes, as spell() gives it. Anything shorter than two bytes after
// the L gives an empty string.
std::string decodeString(std::string_view token) {
    const bool wide = !token.empty() && token.front() == 'L';
    if (wide) token.remove_prefix(1);
    if (token.size() < 2) return {};
    const std::string_view body = token.substr(1, token.size() - 2);
    std::string out;
    // The value is never longer than the body, since each escape takes more bytes than what it
    // stands for, so this one reservation is enough.
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        const char e = body[++i];
        if (e >= '0' && e <= '7') {
            // In a plain string \1234 is the code 0123, an S, followed by the character 4. In a
            // wide string it is the single code 01234, which is U+029C.
            const std::size_t most = wide ? 6 : 3;
            std::uint32_t code = 0;
            std::size_t k = 0;
            while (k < most && i < body.size() && body[i] >= '0' && body[i] <= '7') {
                code = code * 8 + static_cast<std::uint32_t>(body[i] - '0');
                ++i;
                ++k;
            }
            --i;
            // A wide code is a character and is written as UTF-8, but a plain one is a single
            // byte, so a character beyond ASCII takes several escapes there: \303\251 gives the
            // bytes C3 A9.
            if (wide)
                appendUtf8(out, code);
            else
                out += static_cast<char>(code & 0xFF);
        } else {
            out += e;
        }
    }
    return out;
}

// The two marks escaped here are those that would end the string early or begin an escape: a"b
// becomes "a\"b".
void appendQuoted(std::string& out, std::string_view value) {
    out += '"';
    for (const char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace quillow::scene
