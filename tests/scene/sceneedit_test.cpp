// SPDX-License-Identifier: MIT
#include "scene/sceneedit.h"

#include "core/failure.h"
#include "core/objectelement.h"
#include "scene/sample.h"
#include "support/expectfailure.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quillow::scene {
namespace {

using quillow::testing::kSampleFile;

// Writes the elements one after another in the order given. The numbers they carry serve the text
// alone: an insert numbers the records anew, so 0 and 1 can end up as 10 and 11.
std::string records(std::initializer_list<ObjectElement> elements) {
    std::string text;
    for (const ObjectElement& e : elements) appendObjectElement(text, e);
    return text;
}

// One record lacks an altitude, which is written as 0 in the middle of its loc, and has no flags.
// The other has an altitude, a name with quotes and a cast shadow, so between them both forms of
// these values are covered.
const std::string kTwoRecords =
    records({{0, "tree", "1.5", std::nullopt, "-2", "0.5", false, false},
             {1, "rock \"big\"", "3", "4", "5", "1.25", true, false}});

// The bytes of `edited` minus those inserted at `at` give `original` back.
void expectOnlyInsertedAt(const std::string& original, const std::string& edited, std::size_t at,
                          std::size_t length) {
    // The size is asserted first because the substr calls below throw when the position lies
    // beyond the end of a string that came out too short.
    ASSERT_EQ(edited.size(), original.size() + length);
    EXPECT_EQ(edited.substr(0, at), original.substr(0, at));
    EXPECT_EQ(edited.substr(at + length), original.substr(at));
}

// The sample file with each of the line ends a file may have.
std::string withLineEnds(const std::string& text, std::string_view eol) {
    // The text is expected to use LF alone. With CRLF each line feed becomes two bytes, so offsets
    // found in the plain sample do not hold in the result.
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += eol;
        else
            out += c;
    }
    return out;
}

// The parameter is the line end itself. The plain tests named Insert further down form a suite of
// their own and cannot call these two helpers.
class Insert : public ::testing::TestWithParam<const char*> {
  protected:
    std::string file() const { return withLineEnds(kSampleFile, eol()); }
    std::string eol() const { return GetParam(); }
};

TEST_P(Insert, AddsLinesBeforeTheClosingBraceAndChangesNothingElse) {
    // Kept beside the edit so that the bytes around the insert can be compared with what was
    // there.
    const std::string original = file();
    const An8Document doc = An8Document::parse(original);
    const SceneEdit edit =
        insertRecords(doc, RecordSet::parse(kTwoRecords), InsertRequest{"scene01"});
    // eobject3 and eobject9 are taken: the run goes on from 10.
    EXPECT_EQ(edit.firstNumber, 10);
    EXPECT_EQ(edit.inserted, 2u);
    EXPECT_EQ(edit.removed, 0u);
    const std::string n = eol();
    // Elements stand at two spaces and their fields at four, as in the sample's scene, and the
    // line ends are the file's own. The first record's missing altitude appears as the 0 in its
    // loc.
    const std::string lines = "  objectelement { \"eobject10\" \"tree\"" + n +
                              "    loc { (1.5 0 -2) }" + n + "    scale { 0.5 }" + n + "  }" + n +
                              "  objectelement { \"eobject11\" \"rock \\\"big\\\"\"" + n +
                              "    loc { (3 4 5) }" + n + "    scale { 1.25 }" + n +
                              "    castshadow { }" + n + "  }" + n;
    // A chunk's end lies one past its closing brace. The brace opens its line in the sample, so
    // text put at its position makes whole lines and leaves the brace on a line of its own.
    const std::size_t close = doc.chunks()[*doc.findScene("scene01")].end - 1;
    ASSERT_EQ(original[close], '}');
    EXPECT_EQ(edit.bytes.substr(close, lines.size()), lines);
    expectOnlyInsertedAt(original, edit.bytes, close, lines.size());

    // Read back: the scene holds the run with its values.
    const An8Document again = An8Document::parse(edit.bytes);
    // This list holds the scene's direct elements: tree01, eobject3 and camera01, then the two new
    // ones at 3 and 4. The eobject9 inside eobject3 is not among them, though its number counted
    // when the run was numbered.
    const auto elements = again.elements(*again.findScene("scene01"));
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[3].identifier, "eobject10");
    EXPECT_EQ(elements[4].objectName, "rock \"big\"");
    const auto v = readObjectElement(again.text(elements[4].chunk));
    EXPECT_EQ(v.loc, (std::array<double, 3>{3, 4, 5}));
    EXPECT_EQ(v.scale, 1.25);
    EXPECT_TRUE(v.castShadow);
}

TEST_P(Insert, ReplaceRemovesOnlyThePrefixAndDigitsAndNumbersFromWhatIsLeft) {
    const std::string original = file();
    const An8Document doc = An8Document::parse(original);
    // What follows the prefix must be digits to the end. The prefix "e" therefore counts nothing,
    // as "object3" is left over, and camera01 fits its prefix but is another kind of element.
    EXPECT_EQ(countReplaced(doc, "scene01", "eobject"), 2u);  // eobject3 and eobject9 in it
    EXPECT_EQ(countReplaced(doc, "scene01", "tree"), 1u);
    EXPECT_EQ(countReplaced(doc, "scene01", "camera"), 0u);  // not an objectelement
    EXPECT_EQ(countReplaced(doc, "scene01", "e"), 0u);
    const SceneEdit edit = insertRecords(doc, RecordSet::parse(kTwoRecords),
                                         InsertRequest{"scene01", "eobject", true});
    EXPECT_EQ(edit.removed, 2u);
    // The numbers are taken after the removal. Counted before it, the run would have gone on from
    // 10 as in a plain insert.
    EXPECT_EQ(edit.firstNumber, 0);  // eobject3 and the eobject9 inside it are gone
    const An8Document again = An8Document::parse(edit.bytes);
    std::vector<std::string> ids;
    // The new records go to the end of the scene, after the camera, and not to the place where the
    // removed element stood.
    for (const Element& e : again.allElements(*again.findScene("scene01")))
        ids.push_back(e.identifier);
    EXPECT_EQ(ids, (std::vector<std::string>{"tree01", "camera01", "eobject0", "eobject1"}));
    // The removed element's lines are gone whole; everything before it is as it was.
    const std::size_t removedAt = original.find("  objectelement { \"eobject3\"");
    EXPECT_EQ(edit.bytes.substr(0, removedAt), original.substr(0, removedAt));
    // The search string began with the line's indentation, so the camera's whole line must now
    // start at that very offset, with no blank line or stray spaces left behind.
    EXPECT_TRUE(edit.bytes.substr(removedAt).starts_with("  camera { \"camera01\"" + eol()));

    // Replacing again leaves the same file: a forest regenerated does not pile up.
    const SceneEdit twice = insertRecords(again, RecordSet::parse(kTwoRecords),
                                          InsertRequest{"scene01", "eobject", true});
    // The two removed this time are eobject0 and eobject1 of the first edit. The numbering starts
    // at 0 again and the place is the same, hence the equal bytes.
    EXPECT_EQ(twice.removed, 2u);
    EXPECT_EQ(twice.bytes, edit.bytes);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, Insert, ::testing::Values("\n", "\r\n", "\r"),
                         [](const auto& info) {
                             // A test name may hold letters, digits and underscores, so the line
                             // ends need words to stand for them.
                             return std::string(info.param) == "\n"     ? "Lf"
                                    : std::string(info.param) == "\r\n" ? "CrLf"
                                                                        : "Cr";
                         });

struct LayoutRow {
    const char* name;
    std::string file;
    // The whole file after the insert, so a change anywhere outside the new lines fails too.
    std::string expected;
};

void PrintTo(const LayoutRow& row, std::ostream* out) { *out << row.name; }

class Layout : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(Layout, FollowsTheScenesOwnIndentation) {
    // The record has no flags and no altitude, which leaves a loc and a scale as the lines whose
    // indentation is compared.
    const std::string record = records({{0, "t", "1", std::nullopt, "2", "3", false, false}});
    const SceneEdit edit = insertRecords(An8Document::parse(GetParam().file),
                                         RecordSet::parse(record), InsertRequest{"s"});
    EXPECT_EQ(edit.bytes, GetParam().expected);
}

// Existing lines set the indentation: a tab in the first row, and four spaces doubled to eight for
// the fields in the second. A scene on one line has none to follow and gets two and four, with a
// line break put in before the element and the brace moved to a line of its own. In the last row
// the scene is itself indented by two, so its elements stand at four and their fields at six.
// There the null element named eobject4 takes its number as well, and the record becomes eobject5.
INSTANTIATE_TEST_SUITE_P(
    Files, Layout,
    ::testing::Values(
        LayoutRow{"Tabs",
                  "scene { \"s\"\n\tobjectelement { \"a\" \"t\"\n\t\tloc { (0 0 0) }\n\t}\n}\n",
                  "scene { \"s\"\n\tobjectelement { \"a\" \"t\"\n\t\tloc { (0 0 0) }\n\t}\n"
                  "\tobjectelement { \"eobject0\" \"t\"\n\t\tloc { (1 0 2) }\n\t\tscale { 3 }\n"
                  "\t}\n}\n"},
        LayoutRow{"NoElementsYet", "scene { \"s\"\n    frames { 1 }\n}",
                  "scene { \"s\"\n    frames { 1 }\n    objectelement { \"eobject0\" \"t\"\n"
                  "        loc { (1 0 2) }\n        scale { 3 }\n    }\n}"},
        LayoutRow{"EmptyOnOneLine", "x { } scene { \"s\" }\n",
                  "x { } scene { \"s\" \n  objectelement { \"eobject0\" \"t\"\n    loc { (1 0 2) "
                  "}\n    scale { 3 }\n  }\n}\n"},
        LayoutRow{"CrOnly", "scene { \"s\"\r  frames { 1 }\r}\r",
                  "scene { \"s\"\r  frames { 1 }\r  objectelement { \"eobject0\" \"t\"\r"
                  "    loc { (1 0 2) }\r    scale { 3 }\r  }\r}\r"},
        LayoutRow{"CrOnlyBraceAfterAnElement", "scene { \"s\"\r  null { \"n\" } }",
                  "scene { \"s\"\r  null { \"n\" } \r  objectelement { \"eobject0\" \"t\"\r"
                  "    loc { (1 0 2) }\r    scale { 3 }\r  }\r}"},
        LayoutRow{"NestedAndIndented",
                  "a { }\r\n  scene { name { \"s\" }\r\n    null { \"eobject4\" }\r\n  }\r\n",
                  "a { }\r\n  scene { name { \"s\" }\r\n    null { \"eobject4\" }\r\n"
                  "    objectelement { \"eobject5\" \"t\"\r\n      loc { (1 0 2) }\r\n"
                  "      scale { 3 }\r\n    }\r\n  }\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Insert, PrefixIsEscapedAndComparedByItsValue) {
    const std::string file =
        "scene { \"s\"\n  objectelement { \"a\\\"7\" \"t\" loc { (0 0 0) } }\n}\n";
    // The prefix is given as plain text, a letter and a quote, while the file spells that quote
    // with a backslash. Compared by value, the identifier there is the prefix and 7, so the run
    // starts at 8.
    const SceneEdit edit = insertRecords(An8Document::parse(file), RecordSet::parse(kTwoRecords),
                                         InsertRequest{"s", "a\"", false});
    EXPECT_EQ(edit.firstNumber, 8);
    // On the way out the quote is escaped again; written bare it would end the identifier early.
    EXPECT_NE(edit.bytes.find("objectelement { \"a\\\"8\" \"tree\""), std::string::npos);
    EXPECT_NE(edit.bytes.find("objectelement { \"a\\\"9\" \"rock"), std::string::npos);
}

TEST(Insert, RefusesAMissingSceneOrABadPrefixNamingIt) {
    const An8Document doc = An8Document::parse(kSampleFile);
    const RecordSet set = RecordSet::parse(kTwoRecords);
    // Scene names are compared with their case, so "Scene01" is not "scene01". The message lists
    // the names there are, to choose from.
    EXPECT_THROW_MSG(insertRecords(doc, set, InsertRequest{"Scene01"}), IndexError,
                     "The scene file has no scene \"Scene01\"; its scenes are \"scene01\", "
                     "\"second\".");
    EXPECT_THROW_MSG(insertRecords(An8Document::parse("object { \"o\" }"), set, InsertRequest{"s"}),
                     IndexError, "The scene file has no scene \"s\"; it has no scene at all.");
    // An empty prefix and one holding a line break are refused although the scene exists.
    EXPECT_THROW(insertRecords(doc, set, InsertRequest{"scene01", ""}), ConversionError);
    EXPECT_THROW(insertRecords(doc, set, InsertRequest{"scene01", "a\nb"}), ConversionError);
}

// Many records of every kind of value go in and come back with the same values.
TEST(Insert, RoundTripOfAThousandRecords) {
    // A fixed seed gives the same draws in each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    // The names need escaping for quotes and for a backslash, and the last holds a letter of two
    // UTF-8 bytes.
    const std::vector<std::string> names = {"oak", "say \"hi\"", "C:\\tree", "\xC3\xA9rable"};
    std::vector<FieldElementValues> written;
    std::string text;
    for (std::int64_t k = 0; k < 1000; ++k) {
        // Values in braces are evaluated left to right, so the draws keep their order. Each third
        // record has no altitude and draws one value fewer. The scale is brought down to between
        // -1 and 1, and the two flags change at different steps, so they meet in all four
        // combinations.
        FieldElementValues v{k,
                             names[static_cast<std::size_t>(k) % names.size()],
                             value(random),
                             k % 3 == 0 ? std::nullopt : std::optional<double>(value(random)),
                             value(random),
                             value(random) / 1e6,
                             k % 2 == 0,
                             k % 5 == 0,
                             std::nullopt};
        // The values are kept in the order written, which is how they are matched with what is
        // read back.
        written.push_back(v);
        appendObjectElement(text, v);
    }
    // The scene "second" has no elements before the insert, so the numbers start at 0 and the
    // element at position k is record k.
    const SceneEdit edit = insertRecords(An8Document::parse(kSampleFile), RecordSet::parse(text),
                                         InsertRequest{"second"});
    const An8Document doc = An8Document::parse(edit.bytes);
    const auto elements = doc.elements(*doc.findScene("second"));
    // A shorter list has to stop the test here, as the loop indexes it by the records written.
    ASSERT_EQ(elements.size(), written.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        const FieldElementValues& w = written[k];
        const ObjectElementValues r = readObjectElement(doc.text(elements[k].chunk));
        EXPECT_EQ(r.identifier, "eobject" + std::to_string(k));
        EXPECT_EQ(r.objectName, w.objectName);
        // Written with 15 significant digits, as the records are.
        EXPECT_NEAR(r.loc[0], w.x, 1e-9 * std::fabs(w.x));
        // A record without an altitude must come back as exactly 0, for the tolerance is then 0
        // too. For the others it is a billionth of the value, which leaves room for 15 digits.
        EXPECT_NEAR(r.loc[1], w.altitude.value_or(0), 1e-9 * std::fabs(w.altitude.value_or(0)));
        EXPECT_NEAR(r.loc[2], w.y, 1e-9 * std::fabs(w.y));
        ASSERT_TRUE(r.scale);
        EXPECT_NEAR(*r.scale, w.scale, 1e-9 * std::fabs(w.scale));
        EXPECT_EQ(r.castShadow, w.castShadow);
        EXPECT_EQ(r.receiveShadows, w.receiveShadows);
    }
}

// ---- Replacing what holds other elements ----

const std::string kNested =
    "scene { \"s\"\n"
    "  objectelement { \"eobject3\" \"tree\"\n"
    "    loc { (1 2 3) }\n"
    "    objectelement { \"eobject4\" \"tree\"\n"
    "      objectelement { \"eobject5\" \"tree\" }\n"
    "    }\n"
    "  }\n"
    "  objectelement { \"mine\" \"tree\" }\n"
    "}\n";

TEST(Replace, CountsAndRemovesTheElementsInsideTheReplacedOnes) {
    const An8Document doc = An8Document::parse(kNested);
    // The elements are nested three deep: eobject3 holds eobject4, which holds eobject5. Counting
    // the scene's direct elements alone would give 1.
    EXPECT_EQ(countReplaced(doc, "s", "eobject"), 3u);
    const SceneEdit edit =
        insertRecords(doc, RecordSet::parse(kTwoRecords), InsertRequest{"s", "eobject", true});
    // The number removed agrees with the count given beforehand, so a question asked with that
    // count tells what will go.
    EXPECT_EQ(edit.removed, 3u);
    EXPECT_EQ(edit.firstNumber, 0);
    const An8Document again = An8Document::parse(edit.bytes);
    std::vector<std::string> ids;
    for (const Element& e : again.allElements(*again.findScene("s"))) ids.push_back(e.identifier);
    // The element "mine" stands beside the replaced one, not inside it, and so stays.
    EXPECT_EQ(ids, (std::vector<std::string>{"mine", "eobject0", "eobject1"}));
}

struct NestedRow {
    const char* name;
    std::string inner;    // a sub-chunk of eobject3
    std::string holds;    // the element named in the refusal
    std::size_t counted;  // the elements of the prefix, all removed with Yes
};

// Gives failures the row's name in place of the struct's bytes.
void PrintTo(const NestedRow& row, std::ostream* out) { *out << row.name; }

class ReplaceRefuses : public ::testing::TestWithParam<NestedRow> {};

// The user's own element placed under one of an earlier insert is neither lost nor moved.
TEST_P(ReplaceRefuses, AFileWhoseReplacedElementsHoldOthersNamingThem) {
    const std::string file =
        "scene { \"s\"\n  frames { 1 }\n  objectelement { \"eobject3\" \"tree\"\n" +
        GetParam().inner + "\n  }\n}\n";
    const An8Document doc = An8Document::parse(file);
    // Counting does not refuse such a file; it gives the number of elements of the prefix. The
    // refusal comes with the replacing insert.
    EXPECT_EQ(countReplaced(doc, "s", "eobject"), GetParam().counted);
    // The message names the outermost replaced element, eobject3, even where the foreign one lies
    // deeper, inside eobject2.
    EXPECT_THROW_MSG(
        insertRecords(doc, RecordSet::parse(kTwoRecords), InsertRequest{"s", "eobject", true}),
        ConversionError,
        "The element \"eobject3\" at line 3, column 3 holds the element " + GetParam().holds +
            ", which the prefix \"eobject\" does not name; replacing would remove it too. Move "
            "it out in Anim8or first, or insert without replacing.");
    // Without replacing, it is an insert like any other.
    EXPECT_EQ(insertRecords(doc, RecordSet::parse(kTwoRecords), InsertRequest{"s", "eobject"})
                  .firstNumber,
              4);
}

// Any of these kinds blocks the replacement, be it an objectelement, a light or a figureelement.
// In the last row eobject2 fits the prefix and could go by itself, which makes the count 2, but
// the "f" it holds does not.
INSTANTIATE_TEST_SUITE_P(
    Inner, ReplaceRefuses,
    ::testing::Values(
        NestedRow{"AnObjectOfTheUser", "    objectelement { \"myrock\" \"rock\" }", "\"myrock\"",
                  1},
        NestedRow{"ALight", "    light { \"lamp\" }", "\"lamp\"", 1},
        NestedRow{"DeeperDown",
                  "    objectelement { \"eobject2\" \"t\" figureelement { \"f\" \"fig\" } }",
                  "\"f\"", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Numbers up to the largest ----

struct NumberRow {
    const char* name;
    std::string highest;  // the scene's identifier
    std::size_t records;
    std::optional<std::int64_t> first;  // none: refused
};

void PrintTo(const NumberRow& row, std::ostream* out) { *out << row.name; }

class LargestNumber : public ::testing::TestWithParam<NumberRow> {};

TEST_P(LargestNumber, IsUsedAndNotPassed) {
    const NumberRow& row = GetParam();
    const std::string file =
        "scene { \"s\"\n  objectelement { \"" + row.highest + "\" \"t\" }\n}\n";
    std::string text;
    // The number of records decides whether the run still fits between the scene's highest number
    // and the largest one.
    for (std::size_t k = 0; k < row.records; ++k)
        appendObjectElement(text, ObjectElement{static_cast<std::int64_t>(k), "t", "1",
                                                std::nullopt, "2", "3", false, false});
    const An8Document doc = An8Document::parse(file);
    const RecordSet set = RecordSet::parse(text);
    if (row.first) {
        const SceneEdit edit = insertRecords(doc, set, InsertRequest{"s"});
        // The run starts one past the highest number in the scene, or at 0 where no identifier
        // counts for the prefix.
        EXPECT_EQ(edit.firstNumber, *row.first);
        // The closing quote is part of the search, so a longer number that merely begins with
        // these digits does not match.
        EXPECT_NE(edit.bytes.find("\"eobject" + std::to_string(*row.first) + "\""),
                  std::string::npos);
    } else {
        // The last number of the run is what matters, not the first: a run whose start would still
        // fit is refused as a whole if its end would not.
        EXPECT_THROW_MSG(insertRecords(doc, set, InsertRequest{"s"}), OverflowError,
                         "The scene's identifiers of the prefix \"eobject\" already reach the "
                         "largest number; choose another prefix.");
    }
}

// The largest number is that of a signed 64-bit integer, ending in 807. After 806 one record takes
// 807, and after 805 two take 806 and 807. Two records after 806 would need 808, and after 807
// nothing is left. An identifier ending in 808 does not fit the type, so it does not count as a
// number of the prefix and the run starts at 0.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, LargestNumber,
    ::testing::Values(
        NumberRow{"OneBelowTheLargestTakesTheLast", "eobject9223372036854775806", 1,
                  9223372036854775807},
        NumberRow{"TwoBelowTakesTwo", "eobject9223372036854775805", 2, 9223372036854775806},
        NumberRow{"OneBelowCannotTakeTwo", "eobject9223372036854775806", 2, std::nullopt},
        NumberRow{"TheLargestTakesNone", "eobject9223372036854775807", 1, std::nullopt},
        NumberRow{"BeyondIsNoNumberOfThePrefix", "eobject9223372036854775808", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Prefixes and scene names that no message or identifier can carry ----

TEST(Insert, RefusesAPrefixThatIsNoUtf8AndASceneNameWithAControlCharacter) {
    const RecordSet set = RecordSet::parse(kTwoRecords);
    // The doubled backslash puts an escape into the file's text, not a line break itself. The
    // second scene has a plain name for the checks that concern the prefix.
    const An8Document doc = An8Document::parse("scene { \"s\\012t\" }\nscene { \"u\" }\n");
    // The message carries the bytes as they were given.
    EXPECT_THROW_MSG(insertRecords(doc, set, InsertRequest{"u", "\xFF\xFE"}), ConversionError,
                     "The identifier prefix \"\xFF\xFE\" is not UTF-8 text, which every "
                     "identifier is.");
    // These three bytes have the shape of a UTF-8 sequence but encode a surrogate, which UTF-8
    // does not allow. A check of lead and following bytes alone would let them through.
    EXPECT_THROW_MSG(checkPrefix("e\xED\xA0\x80"), ConversionError,
                     "The identifier prefix \"e\xED\xA0\x80\" is not UTF-8 text, which every "
                     "identifier is.");
    // Letters beyond ASCII are allowed as long as they are well-formed.
    EXPECT_NO_THROW(checkPrefix("\xC3\xA9rable"));
    // The message spells the line break as a backslash and an n, which keeps the message on one
    // line.
    EXPECT_THROW_MSG(insertRecords(doc, set, InsertRequest{"s\nt"}), ConversionError,
                     "The scene \"s\\nt\" holds a control character in its name; rename it in "
                     "Anim8or before putting anything into it.");
    // Counting refuses the name as well, so the error comes before any question about replacing.
    EXPECT_THROW(countReplaced(doc, "s\nt", "eobject"), ConversionError);
    // The other scene of the same file can still be edited; the odd name stands in the way of its
    // own scene alone.
    EXPECT_NO_THROW(insertRecords(doc, set, InsertRequest{"u"}));
}

// ---- A file of CR-only line ends keeps them ----

TEST(Replace, KeepsCrOnlyLineEnds) {
    const std::string file =
        "scene { \"s\"\r  objectelement { \"eobject0\" \"t\"\r    loc { (0 0 0) }\r  }\r}\r";
    // The single eobject0 is replaced, so the two records become eobject0 and eobject1.
    const SceneEdit edit = insertRecords(An8Document::parse(file), RecordSet::parse(kTwoRecords),
                                         InsertRequest{"s", "eobject", true});
    // The whole file is compared, and it holds no line feed: the new lines end in CR like those
    // around them.
    EXPECT_EQ(edit.bytes,
              "scene { \"s\"\r  objectelement { \"eobject0\" \"tree\"\r    loc { (1.5 0 -2) }\r"
              "    scale { 0.5 }\r  }\r  objectelement { \"eobject1\" \"rock \\\"big\\\"\"\r"
              "    loc { (3 4 5) }\r    scale { 1.25 }\r    castshadow { }\r  }\r}\r");
}

}  // namespace
}  // namespace quillow::scene
