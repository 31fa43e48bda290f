// SPDX-License-Identifier: MIT
#include "scene/records.h"

#include "core/failure.h"
#include "core/objectelement.h"
#include "scene/syntaxerror.h"
#include "support/expectfailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillow::scene {
namespace {

using ::testing::HasSubstr;

// Checks that readSceneRecords takes the three forms its text can have: bare records, the same
// records saved as quoted lines, and a whole scene file. This function writes its records with
// appendObjectElement, so the reader is tested against real writer output and not a copy of it.
// The later tests feed it broken text and check the line and column that the SyntaxError carries.
std::string twoRecords() {
    std::string text;
    // The orientation is a unit quaternion, 0.25 + 0.75 = 1, and this record has every optional
    // value.
    appendObjectElement(text, FieldElementValues{0, "oak", 1.5, 7.25, -2, 1.75, true, false,
                                                 Orientation{0, 0.5f, 0, 0.8660254f}});
    // The other value type, with float positions, and with neither altitude nor orientation, so
    // both gaps are tested in one record.
    appendObjectElement(text, MapElementValues{1, "pine", 3.5f, std::nullopt, 4.25f, 0.5, false,
                                               true, std::nullopt});
    return text;
}

TEST(SceneRecords, ReadsWhatTheGeneratorsWriteWithAndWithoutOrientation) {
    const std::string text = twoRecords();
    // The float 0.8660254 must be written in its short form, not with the extra digits it has once
    // widened to double.
    EXPECT_THAT(text, HasSubstr("loc { ( 1.5 7.25 -2 ) }  orientation { ( 0 0.5 0 0.8660254 ) }"
                                "  scale {  1.75 }"));
    const SceneRecords records = readSceneRecords(text);
    ASSERT_EQ(records.objects.size(), 2u);
    EXPECT_EQ(records.names, (std::vector<std::string>{"oak", "pine"}));
    const SceneObject& oak = records.objects[0];
    EXPECT_EQ(records.elementName(oak), "eobject0");
    EXPECT_EQ(oak.x, 1.5);
    EXPECT_EQ(oak.altitude, 7.25);
    EXPECT_EQ(oak.y, -2);
    EXPECT_EQ(oak.scale, 1.75);
    ASSERT_TRUE(oak.orientation);
    EXPECT_FLOAT_EQ(oak.orientation->y, 0.5f);
    EXPECT_FLOAT_EQ(oak.orientation->w, 0.8660254f);
    const SceneObject& pine = records.objects[1];
    EXPECT_EQ(records.elementName(pine), "eobject1");
    // An object holds its name as an index into records.names, so 1 stands for "pine".
    EXPECT_EQ(pine.name, 1u);
    // A missing altitude reads as 0, while a missing orientation stays absent.
    EXPECT_EQ(pine.altitude, 0);
    EXPECT_FALSE(pine.orientation);
}

TEST(SceneRecords, ReadsTheSavedFilesQuotedLines) {
    const std::string text = twoRecords();
    // The search starts at 1 because the text itself begins with " objectelement"; the match is
    // the start of the second record.
    const std::size_t split = text.find(" objectelement", 1);
    // Each record gets its own pair of quotes and a CR LF. The quotes around names inside it are
    // not doubled, so the reader cannot take the next quote as the end of the line.
    const std::string saved =
        "\"" + text.substr(0, split) + "\"\r\n\"" + text.substr(split) + "\"\r\n";
    EXPECT_EQ(readSceneRecords(saved).objects.size(), 2u);
}

TEST(SceneRecords, ReadsTheElementsOfAWholeSceneAndSkipsTheRest) {
    const std::string an8 = R"(header {
  version { "0.97" }
}
object { "oak"
  mesh { name { "mesh01" } base { origin { (0 1 0) } orientation { (0 0.2 0 0.97) } } }
}
scene { "scene01"
  frames { 1 }
  /* a comment { */
  camera { "camera01" loc { (0 0 0) } orientation { (0 0 0 1) } fov { 45 } }
  objectelement { "tree"    "oak" loc { (+1e1 -2 3) } orientation { (0 0 0 1) }
    scale { 2 } locked { 0 } }
}
)";
    // Just one object may come out. The mesh and the camera have an orientation of their own, the
    // camera a loc as well, and the comment has an open brace that must not upset the nesting.
    const SceneRecords records = readSceneRecords(an8);
    ASSERT_EQ(records.objects.size(), 1u);
    EXPECT_EQ(records.elementName(records.objects[0]), "tree");
    // The number is spelled +1e1, so a leading plus and an exponent are both accepted.
    EXPECT_EQ(records.objects[0].x, 10);
    EXPECT_EQ(records.objects[0].altitude, -2);
    EXPECT_EQ(records.objects[0].scale, 2);
}

// Lines and columns count from 1. In the second line two spaces, "scale", a space, the brace and a
// space fill columns 1 to 10, which puts x at 11.
TEST(SceneRecords, ABrokenRecordNamesItsLineAndColumn) {
    EXPECT_THROW_MSG(
        readSceneRecords(" objectelement { \"e0\" \"oak\" loc { ( 1 2 3 ) }\n  scale { x } }"),
        SyntaxError,
        "The scene text at line 2, column 11: expected a number in scale { }, found \"x\".");
    EXPECT_THROW(readSceneRecords(" objectelement { \"e0\" \"oak\" loc { ( 1 2 ) } }"),
                 ConversionError);
    EXPECT_THROW(readSceneRecords(" objectelement { \"e0\" "), ConversionError);
    // Empty text is no fault, it just holds no records.
    EXPECT_TRUE(readSceneRecords("").objects.empty());
}

// The saved file's faults are placed in its own lines and columns, quotes counted.
TEST(SceneRecords, AFaultInTheSavedFileNamesTheFilesLineAndColumn) {
    const struct {
        std::string text;
        std::size_t line, column;
    } cases[] = {
        {"\" objectelement { \"e0\" \"oak\" loc { ( 1 2 3 ) } }\"\r\n\" objectelement { \"e1\" "
         "\"oak\" loc { ( 1 2 ) } }\"\r\n",
         2, 42},
        {"\" objectelement { \"e0\" \"oak\" loc { ( 1 2 3 ) } }\"\n objectelement { }\n", 2, 2},
        {"\" objectelement { \"e0\" \"oak\" scale { 1 } }\"\n", 1, 42},
    };
    for (const auto& c : cases) {
        // Caught by hand because the position has to be read from the exception; a case that does
        // not throw is reported with its text.
        try {
            readSceneRecords(c.text);
            ADD_FAILURE() << c.text;
        } catch (const SyntaxError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.column(), c.column) << e.what();
        }
    }
}

}  // namespace
}  // namespace quillow::scene
