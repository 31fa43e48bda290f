// SPDX-License-Identifier: MIT
#include "scene/an8document.h"

#include "scene/lexer.h"
#include "scene/syntaxerror.h"
#include "scene/sample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow::scene {
namespace {

using quillow::testing::kSampleFile;
using quillow::testing::withCrLf;

// Keeps the order and the duplicates of the chunks given, so the tests compare names in the order
// the document lists them.
std::vector<std::string> namesOf(const std::vector<NamedChunk>& chunks) {
    std::vector<std::string> names;
    for (const NamedChunk& c : chunks) names.push_back(c.name);
    return names;
}

// The parameter says whether the sample has CRLF line ends. The tests on this fixture run for both
// forms, so what they expect may not depend on the length of a line end.
class SampleFile : public ::testing::TestWithParam<bool> {
  protected:
    std::string text() const { return GetParam() ? withCrLf(kSampleFile) : kSampleFile; }
};

TEST_P(SampleFile, ListsObjectsScenesAndElements) {
    const An8Document doc = An8Document::parse(text());
    EXPECT_EQ(doc.lineEnd(), GetParam() ? "\r\n" : "\n");
    EXPECT_EQ(namesOf(doc.objects()), (std::vector<std::string>{"tree", "rock \"big\""}));
    EXPECT_EQ(namesOf(doc.scenes()), (std::vector<std::string>{"scene01", "second"}));
    // An optional: it has to be checked with ASSERT before it is dereferenced, as going on without
    // a scene would be undefined behaviour.
    const auto scene = doc.findScene("scene01");
    ASSERT_TRUE(scene);
    const auto elements = doc.elements(*scene);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].kind, ElementKind::Object);
    EXPECT_EQ(elements[0].identifier, "tree01");
    EXPECT_EQ(elements[0].objectName, "tree");
    EXPECT_EQ(elements[1].identifier, "eobject3");
    EXPECT_EQ(elements[2].kind, ElementKind::Camera);
    EXPECT_EQ(elements[2].identifier, "camera01");
    EXPECT_EQ(elements[2].objectName, "");
    // Lists one element more than elements() does: eobject9, which comes third here and is absent
    // above. An element added to the sample may change both counts.
    const auto all = doc.allElements(*scene);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2].identifier, "eobject9");
    EXPECT_EQ(all[2].objectName, "rock \"big\"");
    // A scene that holds no elements gives an empty list, while an unknown name gives no scene at
    // all.
    EXPECT_TRUE(doc.elements(*doc.findScene("second")).empty());
    EXPECT_FALSE(doc.findScene("third"));
}

TEST_P(SampleFile, KeepsEveryChunksOffsets) {
    const std::string bytes = text();
    const An8Document doc = An8Document::parse(bytes);
    ASSERT_EQ(doc.bytes(), bytes);
    std::size_t braces = 0;
    // Counts raw bytes, which equals the number of chunks only while the sample has no opening
    // brace inside a string or comment. Such a brace opens no chunk, and adding one to the sample
    // would fail the next check.
    for (const char c : bytes) braces += c == '{';
    ASSERT_EQ(doc.chunks().size(), braces);
    for (std::uint32_t i = 0; i < doc.chunks().size(); ++i) {
        const Chunk& c = doc.chunks()[i];
        EXPECT_EQ(bytes[c.open], '{');
        // The end lies one past the closing brace, so a chunk is the half-open range from begin to
        // end. For "closed {}" begin is 0, open is 7 and end is 9.
        EXPECT_EQ(bytes[c.end - 1], '}');
        EXPECT_TRUE(doc.text(i).starts_with(doc.name(i)));
        if (c.parent != kNoChunk) {
            const Chunk& p = doc.chunks()[c.parent];
            // A child lies strictly between its parent's braces, so begin and end are compared
            // strictly. The after values of the two may be equal.
            EXPECT_GT(c.begin, p.open);
            EXPECT_LT(c.end, p.end);
            EXPECT_LE(c.after, p.after);
        }
    }
    // A chunk with an empty name still counts as one entry, which the row ObjectWithoutName relies
    // on.
    EXPECT_EQ(namesOf({{"", 0}}).size(), 1u);
    std::vector<std::string> top;
    // Chunks at the top level have kNoChunk as their parent, so asking for its children lists them
    // in file order. Two objects and two scenes appear, so a chunk's name doesn't identify it.
    for (const std::uint32_t c : doc.children(kNoChunk)) top.emplace_back(doc.name(c));
    EXPECT_EQ(top, (std::vector<std::string>{"header", "description", "environment", "object",
                                             "object", "scene", "scene"}));
    const auto scene = *doc.findScene("scene01");
    EXPECT_EQ(doc.indentOf(scene), "");
    // The indent is just the two blanks before the element on its own line. The same is expected
    // with CRLF, so no part of the line end before it may slip in.
    EXPECT_EQ(doc.indentOf(doc.elements(scene)[0].chunk), "  ");
}

INSTANTIATE_TEST_SUITE_P(LineEnds, SampleFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CrLf" : "Lf"; });

struct ReadRow {
    const char* name;
    std::string text;
    std::vector<std::string> objects;
    std::vector<std::string> scenes;
    // Counts chunks at every depth, not only objects and scenes: a scene whose name stands in a
    // chunk of its own adds two.
    std::size_t chunks;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of ReadRow.
// Without it a failure would print the row as raw bytes.
void PrintTo(const ReadRow& row, std::ostream* out) { *out << row.name; }

class Reads : public ::testing::TestWithParam<ReadRow> {};

TEST_P(Reads, GivesItsObjectsScenesAndChunks) {
    const ReadRow& row = GetParam();
    const An8Document doc = An8Document::parse(row.text);
    EXPECT_EQ(namesOf(doc.objects()), row.objects);
    EXPECT_EQ(namesOf(doc.scenes()), row.scenes);
    EXPECT_EQ(doc.chunks().size(), row.chunks);
}

// In WideString the octal digits 020254 are 8364, or U+20AC, which comes out as three bytes of
// UTF-8. In SeveralScenes the third scene's name chunk makes the fourth chunk. ObjectWithoutName
// still lists its object, with an empty name, and the rows with braces in comments and strings
// show that those open nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, Reads,
    ::testing::Values(
        ReadRow{"OneEmptyChunk", "closed {}", {}, {}, 1},
        ReadRow{"NoScene", "object { \"a\" }\nobject { \"b\" }\n", {"a", "b"}, {}, 2},
        ReadRow{"SeveralScenes",
                "scene { \"s1\" } scene { \"s2\" } scene { name { \"s3\" } }",
                {},
                {"s1", "s2", "s3"},
                4},
        ReadRow{"Nested", "a { b { c { d { } } } e { } }", {}, {}, 5},
        ReadRow{"Escapes", R"(object { "say \"hi\" \\ there" })", {"say \"hi\" \\ there"}, {}, 1},
        ReadRow{"WideString", R"(object { L"\020254 \101" })", {"\xE2\x82\xAC A"}, {}, 1},
        ReadRow{"NumbersOfEveryForm",
                "p { 1 -2 +3 4.5 -.5 6. 7e3 8E-2 -9.5e+10 ( 1 2 3 ) , ; }",
                {},
                {},
                1},
        ReadRow{
            "CommentsAnywhere", "/* a { */ object /* x */ { /* } */ \"o\" } /**/", {"o"}, {}, 1},
        ReadRow{"BracesInStrings", "object { \"{ } ( \" }", {"{ } ( "}, {}, 1},
        ReadRow{"NonAsciiInStrings", "object { \"\xC3\xA9rable\" }", {"\xC3\xA9rable"}, {}, 1},
        ReadRow{"ObjectWithoutName", "object { mesh { } }", {""}, {}, 2},
        ReadRow{"ByteOrderMarkFirst", "\xEF\xBB\xBFobject { \"o\" }", {"o"}, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Line and column count from 1 and are also spelled out in the message, so a row that changes must
// change in both places.
struct FaultRow {
    const char* name;
    std::string text;
    std::size_t line;
    std::size_t column;
    std::string message;
};

void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }

class Refuses : public ::testing::TestWithParam<FaultRow> {};

TEST_P(Refuses, NamingLineColumnAndWhatWasExpected) {
    const FaultRow& row = GetParam();
    try {
        An8Document::parse(row.text);
        // Reached only if the parser took the text. An exception of another type isn't caught here
        // and fails the test through GoogleTest.
        FAIL() << "accepted";
    } catch (const SyntaxError& e) {
        EXPECT_EQ(e.what(), row.message);
        EXPECT_EQ(e.line(), row.line);
        EXPECT_EQ(e.column(), row.column);
        EXPECT_EQ(e.kind(), Failure::Kind::Conversion);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Refuses,
    ::testing::Values(
        FaultRow{"Empty", "", 1, 1,
                 "The scene file at line 1, column 1: expected a chunk such as header { ... }, "
                 "found the end of the text."},
        FaultRow{"OnlyBlanksAndComments", "  \r\n /* nothing */ \r\n", 3, 1,
                 "The scene file at line 3, column 1: expected a chunk such as header { ... }, "
                 "found the end of the text."},
        FaultRow{"BinaryJunk", std::string("\x89PNG\r\n\x1a\n\0\0", 10), 1, 1,
                 "The scene file at line 1, column 1: expected a chunk, a number, a string or a "
                 "delimiter, found the byte 0x89, which is no part of .an8 text."},
        FaultRow{"NulInsideAChunk", std::string("a {\n  b\0 }", 10), 2, 4,
                 "The scene file at line 2, column 4: expected a chunk, a number, a string or a "
                 "delimiter, found the byte 0x00, which is no part of .an8 text."},
        FaultRow{"UnclosedChunk", "header {\n  version { \"1\" }\n", 3, 1,
                 "The scene file at line 3, column 1: expected \"}\" to close the chunk "
                 "\"header\" at line 1, column 1, found the end of the text."},
        FaultRow{"BraceWithoutChunk", "a { }\n}", 2, 1,
                 "The scene file at line 2, column 1: expected a chunk such as header { ... }, "
                 "found \"}\"."},
        FaultRow{"BraceWithoutName", "a { { } }", 1, 5,
                 "The scene file at line 1, column 5: expected a chunk's name before \"{\", "
                 "found \"{\"."},
        FaultRow{"ValueAtTopLevel", "a { }\n42", 2, 1,
                 "The scene file at line 2, column 1: expected a chunk such as header { ... }, "
                 "found the number 42."},
        FaultRow{"NameWithoutBrace", "header version", 1, 1,
                 "The scene file at line 1, column 1: expected \"{\" after the chunk's name, "
                 "found \"header\"."},
        FaultRow{"UnterminatedString", "object { \"tree\n}", 1, 10,
                 "The scene file at line 1, column 10: the string that begins here is not "
                 "closed with \" before the end of its line."},
        FaultRow{"UnterminatedComment", "a { } /* b { }", 1, 7,
                 "The scene file at line 1, column 7: the comment that begins here is not "
                 "closed with */ before the end of the text."},
        FaultRow{"UnclosedParenthesis", "p { (1 2 3 }", 1, 12,
                 "The scene file at line 1, column 12: expected \")\" to close the \"(\" at "
                 "line 1, column 5, found \"}\"."},
        FaultRow{"ParenthesisClosedTwice", "p { (1) ) }", 1, 9,
                 "The scene file at line 1, column 9: expected a value, or \"}\" to end the "
                 "chunk, found \")\"."},
        FaultRow{"ExponentWithoutDigits", "p { 1e }", 1, 7,
                 "The scene file at line 1, column 7: expected the digits of the number's "
                 "exponent, found \" \"."},
        FaultRow{"LetterAfterNumber", "p { 12ab }", 1, 7,
                 "The scene file at line 1, column 7: expected a space or delimiter after the "
                 "number, found \"a\"."},
        FaultRow{"LoneHalfOfAUtf16Pair", "object { L\"\\154000x\" }", 1, 12,
                 "The scene file at line 1, column 12: the escape \"\\154000\" stands for "
                 "U+D800, half of a UTF-16 pair, which is no character by itself."},
        FaultRow{"LoneHalfAfterOtherEscapes", "a {\n  b { L\"\\\\\\\"\\1577777\" }\n}", 2, 13,
                 "The scene file at line 2, column 13: the escape \"\\157777\" stands for "
                 "U+DFFF, half of a UTF-16 pair, which is no character by itself."},
        FaultRow{"CrOnlyLineEnds", "a {\r}\r}", 3, 1,
                 "The scene file at line 3, column 1: expected a chunk such as header { ... }, "
                 "found \"}\"."},
        FaultRow{"ColumnsCountCharacters", "object { \"\xC3\xA9\xC3\xA9\" } \x01", 1, 17,
                 "The scene file at line 1, column 17: expected a chunk, a number, a string or "
                 "a delimiter, found the byte 0x01, which is no part of .an8 text."}),
    [](const auto& info) { return std::string(info.param.name); });

// Read in pieces of every size, a text gives the chunks, or the fault, that reading it whole
// gives: pieces begin at lines that a comment, a parenthesis or a chunk's name runs across.
TEST(Pieces, OfEverySizeReadAsTheWholeText) {
    std::vector<std::string> texts = {kSampleFile, withCrLf(kSampleFile)};
    // The chunk's name and its brace stand on different lines, and the comment holds braces at a
    // line's start, so a piece that begins there must not take them for real ones.
    texts.emplace_back("a {\n  b\n  {\n    1 2\n  }\n}\nc { /* a\n } { \n*/ }\n");
    texts.emplace_back("p {\n  ( 1\n 2 )\n q { ( 3 ) }\n}\n");
    // This text and the next three put a fault at the top level after a sound chunk, so it may
    // fall into a later piece than the chunk does.
    texts.emplace_back("a {\n b { }\n}\n42\n");
    texts.emplace_back("a {\n b { }\n}\nname\n");
    texts.emplace_back("a {\n b { }\n}\n(\n)\n");
    texts.emplace_back("a {\n b { }\n}\n}\nc { }\n");
    texts.emplace_back("a {\n b {\n}\n");
    texts.emplace_back("a {\n \"x\" 1 y\n}\nb {\n c { d { } }\n}\ne {\n}\n");
    // The literal is split because a hex escape takes in every hex digit after it, and the "a"
    // would become part of the last byte.
    texts.emplace_back(
        "\xEF\xBB\xBF"
        "a {\n b { }\n}\nc {\n}\n");
    texts.emplace_back("a {\n b { 1e }\n}\nc {\n}\n");
    // Turns either outcome into a string: five numbers for each chunk, or the message and the
    // offset of the fault. One comparison then covers chunks, positions and errors, and a text
    // refused in one way of reading but accepted in the other shows as a difference.
    const auto read = [](const std::string& text, std::size_t pieceBytes) {
        try {
            const An8Document doc = An8Document::parse(text, "The scene file", pieceBytes);
            std::string chunks;
            for (const Chunk& c : doc.chunks())
                chunks += std::to_string(c.begin) + " " + std::to_string(c.open) + " " +
                          std::to_string(c.end) + " " + std::to_string(c.parent) + " " +
                          std::to_string(c.after) + "\n";
            return chunks;
        } catch (const SyntaxError& e) {
            return std::string(e.what()) + " " + std::to_string(e.offset());
        }
    };
    for (const std::string& text : texts) {
        // A piece as large as the text serves as the reference. The loop then tries each smaller
        // size, so a text of 16 bytes is read in pieces of 1 to 15.
        const std::string whole = read(text, text.size());
        for (std::size_t pieceBytes = 1; pieceBytes < text.size(); ++pieceBytes)
            EXPECT_EQ(read(text, pieceBytes), whole) << text << "\nin pieces of " << pieceBytes;
    }
}

// A file cut where a chunk begins, opens or ends: at the top level it is a shorter file,
// inside a chunk it is refused at its end, naming the chunk left open.
TEST(Truncation, AtEveryChunkBoundaryOfASmallFile) {
    const An8Document whole = An8Document::parse(kSampleFile);
    // Four cuts for each chunk: before its name, just after its opening brace, just before its
    // closing brace and just after that.
    std::vector<std::size_t> cuts;
    for (const Chunk& c : whole.chunks()) {
        cuts.push_back(c.begin);
        cuts.push_back(c.open + 1);
        cuts.push_back(c.end - 1);
        cuts.push_back(c.end);
    }
    for (const std::size_t cut : cuts) {
        const std::string text = kSampleFile.substr(0, cut);
        std::size_t depth = 0;
        std::size_t topChunks = 0;
        for (const Chunk& c : whole.chunks()) {
            // Counts the chunks the cut leaves open; one that begins or ends exactly at the cut
            // isn't among them. In "a { b { } }" a cut at 8 leaves two open, at 9 one, and at 11
            // none, with one chunk complete at the top level.
            if (c.begin < cut && c.end > cut) ++depth;
            if (c.parent == kNoChunk && c.end <= cut) ++topChunks;
        }
        // A cut before the first chunk leaves nothing open but no chunk either, and such a text is
        // refused like an empty one, so it goes on to the check below.
        if (depth == 0 && topChunks > 0) {
            EXPECT_EQ(An8Document::parse(text).children(kNoChunk).size(), topChunks) << cut;
            continue;
        }
        try {
            An8Document::parse(text);
            // Not fatal, unlike FAIL, so the remaining cuts are still tried.
            ADD_FAILURE() << "accepted the file cut at " << cut;
        } catch (const SyntaxError& e) {
            // The fault belongs at the end of the shortened text, where the missing part was
            // expected, and not where the open chunk began.
            const TextPosition end = positionOf(text, text.size());
            EXPECT_EQ(e.line(), end.line) << cut << ": " << e.what();
            EXPECT_EQ(e.offset(), text.size()) << cut << ": " << e.what();
        }
    }
}

TEST(Strings, DecodeAndQuoteRoundTrip) {
    // A backslash before a character with no special meaning is dropped, so \d gives d.
    EXPECT_EQ(decodeString(R"("a\"b\\c\d")"), "a\"b\\cd");
    EXPECT_EQ(decodeString(R"("\101\102")"), "AB");
    EXPECT_EQ(decodeString(R"(L"\020254")"), "\xE2\x82\xAC");
    // A wide escape takes six octal digits and no more, so the last 1 is a character by itself.
    // The expected literal is split because the 1 would otherwise join the hex escape.
    EXPECT_EQ(decodeString(R"(L"\0202541")"),
              "\xE2\x82\xAC"
              "1");
    EXPECT_EQ(decodeString(R"("")"), "");
    // The values with a backslash at the end matter most: if it weren't doubled, it would escape
    // the closing quote and the string would not end.
    for (const std::string value : {"", "plain", "say \"hi\"", "C:\\x\\", "\\\"\\"}) {
        std::string quoted;
        appendQuoted(quoted, value);
        EXPECT_EQ(decodeString(quoted), value);
        // Reads the quoted form inside a whole document as well, so the parser must find the
        // string's end where decodeString does.
        EXPECT_EQ(An8Document::parse("object { " + quoted + " }").objects()[0].name, value);
    }
}

}  // namespace
}  // namespace quillow::scene
