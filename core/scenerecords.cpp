// SPDX-License-Identifier: MIT
#include "core/scenerecords.h"

#include "core/failure.h"

#include <charconv>
#include <cstring>
#include <unordered_map>

namespace quillow {
namespace {

// Turns scene text into SceneRecords in one pass from front to back. Scanner holds the text and a
// position that only moves forward, and throws a ConversionError from where it stands. Reader asks
// it for words, strings, numbers and braces and appends what it finds to the records it was given.
// readSceneRecords joins the two, first stripping the quotes into a copy when the text is the
// saved file's quoted lines. Scanner only views its text, so the text must outlive it.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : mText(text) {}

    bool atEnd() {
        skipBlanks();
        return mAt >= mText.size();
    }
    // Gives '\0' at the end, which no character asked for equals, so expect and accept need no
    // bounds check of their own.
    char peek() {
        skipBlanks();
        return mAt < mText.size() ? mText[mAt] : '\0';
    }
    void expect(char c, const char* what) {
        if (peek() != c) fail(what);
        ++mAt;
    }
    bool accept(char c) {
        if (peek() != c) return false;
        ++mAt;
        return true;
    }
    // Empty when the next character cannot belong to a word. Only blanks are passed then, so a
    // caller that loops must move on by other means.
    std::string_view identifier() {
        skipBlanks();
        const std::size_t begin = mAt;
        while (mAt < mText.size() && isIdentifierCharacter(mText[mAt])) ++mAt;
        return mText.substr(begin, mAt - begin);
    }
    // A string's characters with its escapes resolved.
    std::string string(const char* what) {
        expect('"', what);
        std::string value;
        while (mAt < mText.size() && mText[mAt] != '"') {
            // The backslash goes and the character after it stays as it is: \" gives a quote
            // without ending the string, and \n gives the letter n.
            if (mText[mAt] == '\\' && mAt + 1 < mText.size()) ++mAt;
            value += mText[mAt++];
        }
        if (mAt >= mText.size()) fail("a closing quote");
        ++mAt;
        return value;
    }
    double number(const char* what) {
        skipBlanks();
        std::size_t at = mAt;
        // from_chars takes a minus sign but no plus sign, so a plus is stepped over first.
        if (at < mText.size() && mText[at] == '+') ++at;
        double value = 0;
        const auto [end, error] = std::from_chars(mText.data() + at, mText.data() + mText.size(),
                                                  value, std::chars_format::general);
        // mAt has not moved past the number yet, so the message points at its start, also for a
        // value out of a double's range.
        if (error != std::errc()) fail(what);
        mAt = static_cast<std::size_t>(end - mText.data());
        return value;
    }
    // Skips one token, or a whole chunk body when it is an open brace.
    void skipToken() {
        const char c = peek();
        if (c == '"') {
            string("a string");
        } else if (c == '{') {
            skipBody();
        } else if (isIdentifierCharacter(c)) {
            identifier();
        } else {
            // Moves on even at the end of the text, so the caller checks atEnd first.
            ++mAt;
        }
    }
    // From an open brace to its closing brace.
    void skipBody() {
        expect('{', "an open brace");
        int depth = 1;
        while (depth > 0) {
            const char c = peek();
            if (c == '\0') fail("a closing brace");
            // Strings are passed whole, so that a brace in quotes does not count: in { a { "}" } }
            // the depth goes 1, 2, 1, 0.
            if (c == '"') {
                string("a string");
                continue;
            }
            ++mAt;
            if (c == '{') ++depth;
            if (c == '}') --depth;
        }
    }
    [[noreturn]] void fail(const char* expected) const {
        std::size_t line = 1;
        std::size_t column = 1;
        // The place is counted only once something has failed, so scanning keeps no line number.
        // Bytes of the form 10xxxxxx continue a UTF-8 character and add no column: after "aé",
        // three bytes, the column is 3.
        for (std::size_t i = 0; i < mAt && i < mText.size(); ++i) {
            if (mText[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(mText[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        const std::string found =
            mAt < mText.size() ? quoteForMessage(mText.substr(mAt, 20), 20) : "the end";
        throw ConversionError("The scene text, line " + std::to_string(line) + ", column " +
                              std::to_string(column) + ": expected " + expected + ", found " +
                              found + ".");
    }

  private:
    static bool isIdentifierCharacter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    }
    void skipBlanks() {
        while (mAt < mText.size()) {
            const char c = mText[mAt];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++mAt;
            } else if (c == '/' && mAt + 1 < mText.size() && mText[mAt + 1] == '*') {
                // Anim8or writes comments such as /* 8 points, 6 faces */.
                const std::size_t end = mText.find("*/", mAt + 2);
                // A comment that is never closed takes the rest of the text.
                mAt = end == std::string_view::npos ? mText.size() : end + 2;
            } else {
                return;
            }
        }
    }

    std::string_view mText;
    std::size_t mAt = 0;
};

class Reader {
  public:
    explicit Reader(SceneRecords& out) : mOut(out) {}

    void read(std::string_view text) {
        Scanner in(text);
        while (!in.atEnd()) {
            if (in.peek() == '"') {
                in.string("a string");
                continue;
            }
            const std::string_view word = in.identifier();
            if (word.empty()) {
                // The closing brace of a scene ends up here, since only its opening brace is taken
                // below.
                in.skipToken();
                continue;
            }
            // A word without a body is passed alone; what follows it gets its own turn of the
            // loop.
            if (in.peek() != '{') continue;
            if (word == "objectelement")
                element(in);
            else if (word != "scene")  // a scene's elements are read; other chunks skipped
                in.skipBody();
            else
                in.expect('{', "an open brace");
        }
    }

  private:
    void element(Scanner& in) {
        in.expect('{', "an open brace");
        SceneObject o;
        const std::string element = in.string("the element's name in quotes");
        // An offset rather than a view, since elementNames may move as it grows; it must be taken
        // before the name is appended.
        o.elementBegin = mOut.elementNames.size();
        o.elementLength = static_cast<std::uint32_t>(element.size());
        mOut.elementNames += element;
        o.name = nameIndex(in.string("the object's name in quotes"));
        // Chunks may come in any order. One that is missing leaves SceneObject's default, and a
        // repeated one replaces the earlier values.
        while (!in.accept('}')) {
            const std::string_view chunk = in.identifier();
            if (chunk.empty()) in.fail("a chunk or a closing brace");
            if (chunk == "loc") {
                in.expect('{', "an open brace");
                in.expect('(', "\"(\"");
                o.x = in.number("a number");
                // The altitude stands in the middle: ( 1 2 3 ) gives x 1, altitude 2 and y 3.
                o.altitude = in.number("a number");
                o.y = in.number("a number");
                in.expect(')', "\")\"");
                in.expect('}', "a closing brace");
            } else if (chunk == "orientation") {
                in.expect('{', "an open brace");
                in.expect('(', "\"(\"");
                Orientation q;
                q.x = static_cast<float>(in.number("a number"));
                q.y = static_cast<float>(in.number("a number"));
                q.z = static_cast<float>(in.number("a number"));
                q.w = static_cast<float>(in.number("a number"));
                in.expect(')', "\")\"");
                in.expect('}', "a closing brace");
                o.orientation = q;
            } else if (chunk == "scale") {
                in.expect('{', "an open brace");
                o.scale = in.number("a number");
                in.expect('}', "a closing brace");
            } else {
                // A chunk not needed here must still have a body in braces, or this fails.
                in.skipBody();
            }
        }
        mOut.objects.push_back(o);
    }

    // An index is the name's place in names: "a", "b", "a" give 0, 1, 0.
    std::uint32_t nameIndex(std::string name) {
        const auto found = mIndex.find(name);
        if (found != mIndex.end()) return found->second;
        const auto index = static_cast<std::uint32_t>(mOut.names.size());
        // The map copies the name, so this must come before the move below empties it.
        mIndex.emplace(name, index);
        mOut.names.push_back(std::move(name));
        return index;
    }

    SceneRecords& mOut;
    // Mirrors mOut.names and starts empty, so a Reader must be given records without names.
    std::unordered_map<std::string, std::uint32_t> mIndex;
};

// The saved file: every line a record in double quotes.
bool isQuotedLines(std::string_view text) {
    // Only the start of the first line that is not blank decides for the whole text.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text.substr(first, 15) == "\" objectelement";
}

}  // namespace

SceneRecords readSceneRecords(std::string_view text) {
    SceneRecords records;
    Reader reader(records);
    if (!isQuotedLines(text)) {
        reader.read(text);
        return records;
    }
    // Each line on its own, without its quotes; a failure's line is then the file's line.
    std::string unquoted;
    unquoted.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        unquoted.append(line);
        unquoted += '\n';
        // Without a final line break this lands one past the size, which ends the loop.
        at = end + 1;
    }
    // The records keep their own copies of the names, so unquoted may go when this function
    // returns.
    reader.read(unquoted);
    return records;
}

}  // namespace quillow
