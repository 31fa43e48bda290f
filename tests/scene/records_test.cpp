// SPDX-License-Identifier: MIT
#include "scene/records.h"

#include "core/objectelement.h"
#include "scene/syntaxerror.h"
#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow::scene {
namespace {

// Two records as a run writes them, the second with an altitude, flags and an escaped name.
std::vector<std::string> runRecords() {
    // The numbers are passed as text. The first record has no altitude, which the tests expect to
    // read back as 0.
    return {buildObjectElement({0, "oak", "1.5", std::nullopt, "-2.25", "0.75", false, false}),
            buildObjectElement({1, "say \"hi\"", "-3", "12", "4e-05", "1", true, true})};
}

std::string joined() {
    std::string text;
    for (const std::string& r : runRecords()) text += r;
    return text;
}

std::string quotedLines(std::string_view lineEnd) {
    std::string text;
    // The quotes inside the record are not escaped for the outer pair, so the closing quote of a
    // line can be told only by its place at the line's end, not as the next quote found.
    for (const std::string& r : runRecords()) text += "\"" + r + "\"" + std::string(lineEnd);
    return text;
}

std::string plainLines() {
    std::string text;
    // Drops one character at each end of the record, so that the line starts right at the word
    // objectelement.
    for (const std::string& r : runRecords()) text += r.substr(1, r.size() - 2) + "\n";
    return text;
}

struct FormRow {
    const char* name;
    std::string text;
};

void PrintTo(const FormRow& row, std::ostream* out) { *out << row.name; }

class TextForms : public ::testing::TestWithParam<FormRow> {};

TEST_P(TextForms, GiveTheSameRecordsAndValues) {
    const RecordSet set = RecordSet::parse(GetParam().text);
    ASSERT_EQ(set.size(), 2u);
    const ObjectElementValues a = readObjectElement(set.record(0));
    EXPECT_EQ(a.identifier, "eobject0");
    EXPECT_EQ(a.objectName, "oak");
    EXPECT_EQ(a.loc, (std::array<double, 3>{1.5, 0, -2.25}));
    EXPECT_EQ(a.scale, 0.75);
    // Only the hand-written form has an orientation. The name is made a std::string because
    // comparing two char pointers would compare addresses, not text.
    EXPECT_EQ(a.orientation.has_value(), std::string(GetParam().name) == "WithOrientation");
    EXPECT_FALSE(a.castShadow);
    EXPECT_FALSE(a.receiveShadows);
    const ObjectElementValues b = readObjectElement(set.record(1));
    EXPECT_EQ(b.identifier, "eobject1");
    EXPECT_EQ(b.objectName, "say \"hi\"");
    EXPECT_EQ(b.loc, (std::array<double, 3>{-3, 12, 4e-05}));
    EXPECT_TRUE(b.castShadow);
    EXPECT_TRUE(b.receiveShadows);
    // A record is only the chunk itself, without the blanks or the outer quotes of its line,
    // whichever form the text had.
    EXPECT_TRUE(set.record(1).starts_with("objectelement {"));
    EXPECT_TRUE(set.record(1).ends_with("}"));
}

// The last form swaps the first plain line for one with an orientation and keeps the second: the
// substr() starts just after the first line break.
INSTANTIATE_TEST_SUITE_P(
    Forms, TextForms,
    ::testing::Values(FormRow{"JoinedAsText1HoldsThem", joined()},
                      FormRow{"QuotedCrLfLinesAsSaved", quotedLines("\r\n")},
                      FormRow{"QuotedLfLines", quotedLines("\n")},
                      FormRow{"PlainLines", plainLines()},
                      FormRow{"WithOrientation",
                              "objectelement { \"eobject0\" \"oak\" loc { (1.5 0 -2.25) } "
                              "orientation { (0 0.5 0 0.8660254) } scale { 0.75 } }\n" +
                                  plainLines().substr(plainLines().find('\n') + 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Records, OrientationIsReadBack) {
    // The negative w must be kept as written. Turning all four signs round would describe the same
    // rotation but would no longer be the values of the file.
    const auto v = readObjectElement(
        R"(objectelement { "e" "o" loc { (1 2 3) } orientation { (0 0.5 0 -0.8660254) } })");
    ASSERT_TRUE(v.orientation);
    EXPECT_EQ(*v.orientation, (std::array<double, 4>{0, 0.5, 0, -0.8660254}));
    // A scale that is not in the record stays empty instead of turning into 1, so the caller can
    // tell the two apart.
    EXPECT_FALSE(v.scale);
}

struct BadRow {
    const char* name;
    std::string text;
    std::string message;
};

void PrintTo(const BadRow& row, std::ostream* out) { *out << row.name; }

class Refused : public ::testing::TestWithParam<BadRow> {};

TEST_P(Refused, AtTheFirstBadPosition) {
    EXPECT_THROW_MSG(RecordSet::parse(GetParam().text), SyntaxError, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Refused,
    ::testing::Values(
        BadRow{"Empty", "  \n",
               "The records at line 2, column 1: expected objectelement { ... }, found the end "
               "of the text."},
        BadRow{"ProseAfterARecord", joined() + "\nhello",
               "The records at line 2, column 1: expected objectelement { ... }, found "
               "\"hello\"."},
        BadRow{"OtherChunk", "camera { \"c\" loc { (0 0 0) } }",
               "The records at line 1, column 1: expected objectelement { ... }, found "
               "\"camera\"."},
        BadRow{"NoIdentifier", "objectelement { loc { (0 0 0) } }",
               "The records at line 1, column 17: expected the element's identifier in double "
               "quotes, found \"loc\"."},
        BadRow{"NoLoc", "objectelement { \"e\" \"o\" scale { 1 } }",
               "The records at line 1, column 37: expected loc { (x y z) } before the element "
               "ends, found \"}\"."},
        BadRow{"TwoNumbersInLoc", "objectelement { \"e\" \"o\" loc { (1 2) } }",
               "The records at line 1, column 35: expected a number of the (x y z) in loc { }, "
               "found \")\"."},
        BadRow{"WordInScale", "objectelement { \"e\" \"o\" loc { (1 2 3) } scale { big } }",
               "The records at line 1, column 49: expected a number in scale { }, found "
               "\"big\"."},
        BadRow{"CutShort", joined().substr(0, 150),
               "The records at line 1, column 151: expected a sub-chunk such as scale { ... }, "
               "or \"}\", found the end of the text."},
        BadRow{"QuotedLineWithoutQuotes", quotedLines("\r\n") + "objectelement { }\r\n",
               "The records at line 3, column 1: expected a line in double quotes, as the saved "
               "file holds them, found \"o\"."},
        BadRow{"QuotedLineCut",
               "\" objectelement { \"e\" \"o\" loc { (1 2 3) } } \"\r\n\" "
               "objectelement {\r\n",
               "The records at line 2, column 18: expected the closing double quote of the "
               "line, found the end of the line."},
        BadRow{"UnescapedQuoteInName",
               " objectelement { \"eobject0\" \"say \"hi\"\"    loc { "
               "( 1 0  2 ) }  scale {  1 }  } ",
               "The records at line 1, column 37: expected \"{\" after hi, found the string "
               "\"\"."}),
    [](const auto& info) { return std::string(info.param.name); });

// A long text is checked in slices on several threads; a name holding the word that slices
// are cut at, and a fault far in, come out as reading it in one piece gives them.
TEST(Records, LongTextsGiveTheSameRecordsAndFaultsAsShortOnes) {
    for (const bool tricky : {false, true}) {
        std::string text;
        std::vector<std::size_t> begins;
        for (std::int64_t k = 0; k < 60000; ++k) {
            // A record is written with one blank in front, so the chunk begins one past the
            // present end of the text.
            begins.push_back(text.size() + 1);
            // In the tricky round every seventh name holds what looks like the start of a record,
            // including a quote that has to be escaped. A slice that began there would start
            // inside a string.
            appendObjectElement(
                text, FieldElementValues{k, tricky && k % 7 == 0 ? "x objectelement { \"" : "oak",
                                         1.5 * static_cast<double>(k), std::nullopt, -2, 0.5,
                                         k % 2 == 0, false, std::nullopt});
        }
        // Guards the premise of the test: with less than about 70 bytes a record, 60,000 of them
        // would not reach 4 MiB.
        ASSERT_GT(text.size(), std::size_t{4} << 20);
        const RecordSet set = RecordSet::parse(text);
        ASSERT_EQ(set.size(), begins.size());
        // Checks a sample of 61 records. As 997 is no multiple of 7, the sample has both plain and
        // tricky names.
        for (std::size_t k = 0; k < begins.size(); k += 997) {
            // Records are views into one text, so the distance between their pointers is their
            // distance in it. Measuring from the first record leaves out where that text lies in
            // memory.
            EXPECT_EQ(set.record(k).data() - set.record(0).data(),
                      static_cast<std::ptrdiff_t>(begins[k] - begins[0]));
            EXPECT_EQ(readObjectElement(set.record(k)).identifier, "eobject" + std::to_string(k));
        }
        std::string bad = text;
        const std::size_t at = bad.find("scale {", begins[45678]);
        // The number starts 9 characters after the "s" of scale: seven for "scale {" and two
        // blanks. Both "0.5" and "big" have three characters, so nothing after it moves.
        bad.replace(at + 9, 3, "big");
        try {
            RecordSet::parse(bad);
            FAIL();
        } catch (const SyntaxError& e) {
            // The offset must count from the start of the whole text, not of the slice in which
            // the fault was found.
            EXPECT_EQ(e.offset(), at + 9);
            EXPECT_EQ(e.line(), 1u);
            EXPECT_EQ(e.column(), at + 10);
        }
    }
}

TEST(ElementLines, AreWrittenOneSubChunkALine) {
    std::string out = "x";
    // The new identifier is passed with its quotes and replaces eobject1, while the object's name
    // keeps its escapes. The first indent is for the lines that open and close the element, the
    // second for its sub-chunks. The parsed set is a temporary that lives until the end of this
    // statement, so its record may be used only within the call.
    appendElementLines(out, RecordSet::parse(runRecords()[1]).record(0), "\"tree7\"", "  ", "    ",
                       "\r\n");
    // The leading x shows that the lines are appended to what the string already holds.
    EXPECT_EQ(out,
              "x  objectelement { \"tree7\" \"say \\\"hi\\\"\"\r\n"
              "    loc { (-3 12 4e-05) }\r\n"
              "    scale { 1 }\r\n"
              "    castshadow { }\r\n"
              "    receiveshadows { }\r\n"
              "  }\r\n");
}

}  // namespace
}  // namespace quillow::scene
