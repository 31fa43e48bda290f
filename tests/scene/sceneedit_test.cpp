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
using quillow::testing::withCrLf;

// Checks insertRecords and countReplaced on scene text held in memory. Record text built by
// records() goes through RecordSet::parse, the scene through An8Document::parse, and the SceneEdit
// that comes back is judged twice: byte for byte against the original, and by parsing its bytes
// again. The Insert fixture repeats its tests with LF and CR LF, since an edit has to keep the
// file's own line ends. The Layout rows do the same for indentation, and the last tests cover
// escaping, refusals and a large round trip.
std::string records(std::initializer_list<ObjectElement> elements) {
    std::string text;
    for (const ObjectElement& e : elements) appendObjectElement(text, e);
    return text;
}

// The fields run number, object name, x, altitude, y, scale, then the two shadow flags. The first
// record has no altitude, which has to come out as 0 in loc, and the second has quotes in its name
// and casts a shadow. The numbers 0 and 1 do not survive insertion: the edit gives out its own.
const std::string kTwoRecords =
    records({{0, "tree", "1.5", std::nullopt, "-2", "0.5", false, false},
             {1, "rock \"big\"", "3", "4", "5", "1.25", true, false}});

// The bytes of `edited` minus those inserted at `at` give `original` back.
void expectOnlyInsertedAt(const std::string& original, const std::string& edited, std::size_t at,
                          std::size_t length) {
    // Stops the helper on a wrong size, because the substr calls below throw when asked to start
    // past the end.
    ASSERT_EQ(edited.size(), original.size() + length);
    EXPECT_EQ(edited.substr(0, at), original.substr(0, at));
    EXPECT_EQ(edited.substr(at + length), original.substr(at));
}

// The parameter is true for CR LF. Plain TEST(Insert, ...) cases further down share the name but
// not this fixture, so they run once and cannot call file() or eol().
class Insert : public ::testing::TestWithParam<bool> {
  protected:
    std::string file() const { return GetParam() ? withCrLf(kSampleFile) : kSampleFile; }
    std::string eol() const { return GetParam() ? "\r\n" : "\n"; }
};

// Builds the expected lines by hand and compares them at the brace, so a change in spacing, field
// order or line end shows up even where the parsed values would still agree.
TEST_P(Insert, AddsLinesBeforeTheClosingBraceAndChangesNothingElse) {
    const std::string original = file();
    const An8Document doc = An8Document::parse(original);
    const SceneEdit edit =
        insertRecords(doc, RecordSet::parse(kTwoRecords), InsertRequest{"scene01"});
    // eobject3 and eobject9 are taken: the run goes on from 10.
    EXPECT_EQ(edit.firstNumber, 10);
    // Only the two new elements count as inserted, and without the replace flag nothing is taken
    // out, though the scene already has an eobject3.
    EXPECT_EQ(edit.inserted, 2u);
    EXPECT_EQ(edit.removed, 0u);
    const std::string n = eol();
    // The names are escaped again on writing, and a false shadow flag leaves no line at all: only
    // the second element gets castshadow.
    const std::string lines = "  objectelement { \"eobject10\" \"tree\"" + n +
                              "    loc { (1.5 0 -2) }" + n + "    scale { 0.5 }" + n + "  }" + n +
                              "  objectelement { \"eobject11\" \"rock \\\"big\\\"\"" + n +
                              "    loc { (3 4 5) }" + n + "    scale { 1.25 }" + n +
                              "    castshadow { }" + n + "  }" + n;
    // A chunk's end is one past its closing brace, hence the minus one. This brace stands at the
    // start of its line, so whole lines can go in right there.
    const std::size_t close = doc.chunks()[*doc.findScene("scene01")].end - 1;
    ASSERT_EQ(original[close], '}');
    EXPECT_EQ(edit.bytes.substr(close, lines.size()), lines);
    expectOnlyInsertedAt(original, edit.bytes, close, lines.size());

    // Read back: the scene holds the run with its values.
    const An8Document again = An8Document::parse(edit.bytes);
    // Five are the three already directly in the scene (tree01, eobject3, camera01) plus the two
    // new ones. The nested eobject9 is not among them, so the new elements have indexes 3 and 4.
    const auto elements = again.elements(*again.findScene("scene01"));
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[3].identifier, "eobject10");
    EXPECT_EQ(elements[4].objectName, "rock \"big\"");
    const auto v = readObjectElement(again.text(elements[4].chunk));
    EXPECT_EQ(v.loc, (std::array<double, 3>{3, 4, 5}));
    EXPECT_EQ(v.scale, 1.25);
    EXPECT_TRUE(v.castShadow);
}

// Counts what would be replaced, replaces it, then replaces again on the result to show that the
// edit is stable.
TEST_P(Insert, ReplaceRemovesOnlyThePrefixAndDigitsAndNumbersFromWhatIsLeft) {
    const std::string original = file();
    const An8Document doc = An8Document::parse(original);
    // One, not two: eobject9 lies inside eobject3 and is not counted apart from it, though it goes
    // when its parent goes.
    EXPECT_EQ(countReplaced(doc, "scene01", "eobject"), 1u);
    EXPECT_EQ(countReplaced(doc, "scene01", "tree"), 1u);
    EXPECT_EQ(countReplaced(doc, "scene01", "camera"), 0u);  // not an objectelement
    // What follows the prefix must be digits alone. After "e" the identifier eobject3 goes on with
    // "object3", so it does not match.
    EXPECT_EQ(countReplaced(doc, "scene01", "e"), 0u);
    const SceneEdit edit = insertRecords(doc, RecordSet::parse(kTwoRecords),
                                         InsertRequest{"scene01", "eobject", true});
    EXPECT_EQ(edit.removed, 1u);
    EXPECT_EQ(edit.firstNumber, 0);  // eobject3 and the eobject9 inside it are gone
    const An8Document again = An8Document::parse(edit.bytes);
    std::vector<std::string> ids;
    for (const Element& e : again.allElements(*again.findScene("scene01")))
        ids.push_back(e.identifier);
    EXPECT_EQ(ids, (std::vector<std::string>{"tree01", "camera01", "eobject0", "eobject1"}));
    // The removed element's lines are gone whole; everything before it is as it was.
    const std::size_t removedAt = original.find("  objectelement { \"eobject3\"");
    // removedAt is taken in the original and includes the two spaces of indentation. Finding the
    // camera's line at the same offset next shows that no blank line or stray space stays behind.
    EXPECT_EQ(edit.bytes.substr(0, removedAt), original.substr(0, removedAt));
    EXPECT_TRUE(edit.bytes.substr(removedAt).starts_with("  camera { \"camera01\"" + eol()));

    // Replacing again leaves the same file: a forest regenerated does not pile up.
    const SceneEdit twice = insertRecords(again, RecordSet::parse(kTwoRecords),
                                          InsertRequest{"scene01", "eobject", true});
    // The second pass removes eobject0 and eobject1 from the first, so numbering starts at 0 again
    // and the bytes come out equal.
    EXPECT_EQ(twice.removed, 2u);
    EXPECT_EQ(twice.bytes, edit.bytes);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, Insert, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CrLf" : "Lf"; });

// One scene file and the whole text expected after the same single record is inserted. The name
// serves both as the test's name and in failure messages.
struct LayoutRow {
    const char* name;
    std::string file;
    std::string expected;
};

// gtest finds this by argument-dependent lookup; without it a failing row would be printed as raw
// bytes.
void PrintTo(const LayoutRow& row, std::ostream* out) { *out << row.name; }

class Layout : public ::testing::TestWithParam<LayoutRow> {};

// The record is the same for each row: x 1, no altitude, y 2 and scale 3, hence loc (1 0 2). Only
// the surroundings differ, so a difference in the result comes from the layout.
TEST_P(Layout, FollowsTheScenesOwnIndentation) {
    const std::string record = records({{0, "t", "1", std::nullopt, "2", "3", false, false}});
    const SceneEdit edit = insertRecords(An8Document::parse(GetParam().file),
                                         RecordSet::parse(record), InsertRequest{"s"});
    EXPECT_EQ(edit.bytes, GetParam().expected);
}

// Tabs copies the indentation of an existing element, and NoElementsYet takes four spaces from
// frames and doubles them for the fields. EmptyOnOneLine has no inner line to copy and gets two
// spaces. In NestedAndIndented the null element's eobject4 also holds a number, so the new element
// is eobject5.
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
        LayoutRow{"NestedAndIndented",
                  "a { }\r\n  scene { name { \"s\" }\r\n    null { \"eobject4\" }\r\n  }\r\n",
                  "a { }\r\n  scene { name { \"s\" }\r\n    null { \"eobject4\" }\r\n"
                  "    objectelement { \"eobject5\" \"t\"\r\n      loc { (1 0 2) }\r\n"
                  "      scale { 3 }\r\n    }\r\n  }\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file spells the identifier a\"7, whose value is a"7. With the prefix a" the number 7 is seen
// as taken and the run goes on at 8; comparing the escaped spelling would miss it.
TEST(Insert, PrefixIsEscapedAndComparedByItsValue) {
    const std::string file =
        "scene { \"s\"\n  objectelement { \"a\\\"7\" \"t\" loc { (0 0 0) } }\n}\n";
    const SceneEdit edit = insertRecords(An8Document::parse(file), RecordSet::parse(kTwoRecords),
                                         InsertRequest{"s", "a\"", false});
    EXPECT_EQ(edit.firstNumber, 8);
    EXPECT_NE(edit.bytes.find("objectelement { \"a\\\"8\" \"tree\""), std::string::npos);
    EXPECT_NE(edit.bytes.find("objectelement { \"a\\\"9\" \"rock"), std::string::npos);
}

TEST(Insert, RefusesAMissingSceneOrABadPrefixNamingIt) {
    const An8Document doc = An8Document::parse(kSampleFile);
    const RecordSet set = RecordSet::parse(kTwoRecords);
    // Scene names are matched with their case, and the message lists both scenes, whichever way
    // they are named.
    EXPECT_THROW_MSG(insertRecords(doc, set, InsertRequest{"Scene01"}), IndexError,
                     "The scene file has no scene \"Scene01\"; its scenes are \"scene01\", "
                     "\"second\".");
    EXPECT_THROW_MSG(insertRecords(An8Document::parse("object { \"o\" }"), set, InsertRequest{"s"}),
                     IndexError, "The scene file has no scene \"s\"; it has no scene at all.");
    // An empty prefix and one with a line break are turned down even though the scene exists.
    EXPECT_THROW(insertRecords(doc, set, InsertRequest{"scene01", ""}), ConversionError);
    EXPECT_THROW(insertRecords(doc, set, InsertRequest{"scene01", "a\nb"}), ConversionError);
}

// Many records of every kind of value go in and come back with the same values.
TEST(Insert, RoundTripOfAThousandRecords) {
    // A fixed seed keeps the values the same from run to run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    const std::vector<std::string> names = {"oak", "say \"hi\"", "C:\\tree", "\xC3\xA9rable"};
    std::vector<FieldElementValues> written;
    std::string text;
    for (std::int64_t k = 0; k < 1000; ++k) {
        // The braces evaluate their values from left to right, which fixes the order of the draws.
        // The periods 3, 2 and 5 share no factor, so each mix of missing altitude and the two
        // flags turns up within 30 records. The scale lies between -1 and 1 and may be negative.
        FieldElementValues v{k,
                             names[static_cast<std::size_t>(k) % names.size()],
                             value(random),
                             k % 3 == 0 ? std::nullopt : std::optional<double>(value(random)),
                             value(random),
                             value(random) / 1e6,
                             k % 2 == 0,
                             k % 5 == 0,
                             std::nullopt};
        written.push_back(v);
        appendObjectElement(text, v);
    }
    // The scene "second" starts without elements, so element k is record k and is named eobject
    // plus k. Numbers used in scene01 do not matter here.
    const SceneEdit edit = insertRecords(An8Document::parse(kSampleFile), RecordSet::parse(text),
                                         InsertRequest{"second"});
    const An8Document doc = An8Document::parse(edit.bytes);
    const auto elements = doc.elements(*doc.findScene("second"));
    ASSERT_EQ(elements.size(), written.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        const FieldElementValues& w = written[k];
        const ObjectElementValues r = readObjectElement(doc.text(elements[k].chunk));
        EXPECT_EQ(r.identifier, "eobject" + std::to_string(k));
        EXPECT_EQ(r.objectName, w.objectName);
        // Written with 15 significant digits, as the records are.
        EXPECT_NEAR(r.loc[0], w.x, 1e-9 * std::fabs(w.x));
        // For a missing altitude the tolerance is 0 as well, so it has to read back as exactly 0.
        EXPECT_NEAR(r.loc[1], w.altitude.value_or(0), 1e-9 * std::fabs(w.altitude.value_or(0)));
        EXPECT_NEAR(r.loc[2], w.y, 1e-9 * std::fabs(w.y));
        // Must hold before the next line dereferences the optional scale.
        ASSERT_TRUE(r.scale);
        EXPECT_NEAR(*r.scale, w.scale, 1e-9 * std::fabs(w.scale));
        EXPECT_EQ(r.castShadow, w.castShadow);
        EXPECT_EQ(r.receiveShadows, w.receiveShadows);
    }
}

}  // namespace
}  // namespace quillow::scene
