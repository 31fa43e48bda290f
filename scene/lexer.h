// SPDX-License-Identifier: MIT
// The tokens of .an8 text: identifiers, numbers, strings (also L"..."), braces, parentheses
// and other delimiters, with whitespace and /* */ comments skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::scene {

enum class TokenKind : std::uint8_t {
    End,
    Identifier,
    Number,
    String,      // "..." with its quotes
    WideString,  // L"..." with the L and its quotes
    OpenBrace,
    CloseBrace,
    OpenParen,
    CloseParen,
    Delimiter,  // any other printable ASCII character: , ; + - and so on
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t begin = 0;
    std::size_t end = 0;
};

class Lexer {
  public:
    // `subject` names the text in messages: "The scene file", "The records".
    Lexer(std::string_view text, std::string_view subject) : mText(text), mSubject(subject) {}

    // The next token from `at`; SyntaxError for a byte no token begins with, an unclosed
    // string or comment, or a malformed number.
    Token next();
    // The next token that is no number and no parenthesis inside a chunk's values: those are
    // checked and passed over, the open parentheses kept in `open`. A ")" with none open is
    // returned like the other tokens.
    Token nextBeyondValues(std::vector<std::size_t>& open);
    std::size_t position() const { return mAt; }
    void seek(std::size_t at) { mAt = at; }
    std::string_view text() const { return mText; }
    std::string_view spell(const Token& t) const { return mText.substr(t.begin, t.end - t.begin); }

    // Throws a SyntaxError at `offset`: "<subject> at line L, column C: expected <expected>,
    // found <what is there>."
    [[noreturn]] void fail(std::size_t offset, std::string_view expected) const;
    [[noreturn]] void failAt(const Token& found, std::string_view expected) const;
    // How the token reads in a message.
    std::string describe(const Token& t) const;

  private:
    [[noreturn]] void failRaw(std::size_t offset, const std::string& detail) const;
    std::size_t skipNumber(std::size_t at) const;
    std::size_t stringEnd(std::size_t quote, std::size_t tokenBegin) const;
    // SyntaxError at an octal escape in [begin, end) that stands for no character.
    void checkWideEscapes(std::size_t begin, std::size_t end) const;

    std::string_view mText;
    std::string_view mSubject;
    std::size_t mAt = 0;
};

// Line and column (both from 1, the column in UTF-8 characters) of a byte offset.
struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};
TextPosition positionOf(std::string_view text, std::size_t offset);

// A string token's value: \" and \\ give the character they escape, as does a backslash
// before any character that is no octal digit; digits after a backslash are an octal code
// (up to 3, or up to 6 in an L"..." string), written as UTF-8.
std::string decodeString(std::string_view token);
// `value` on one line: a backslash, a control character and a byte that is no part of UTF-8
// written with the format's escapes (\\, \012), every other character as it is.
void appendEscaped(std::string& out, std::string_view value);
// `value` in double quotes with " and \ escaped, as the format reads it.
void appendQuoted(std::string& out, std::string_view value);

}  // namespace quillow::scene
