// SPDX-License-Identifier: MIT
#include "preview/runreader.h"

#include "core/failure.h"
#include "core/objectelement.h"
#include "core/placement.h"
#include "core/randomsource.h"

#include <gtest/gtest.h>

#include <string>

namespace quillow {
namespace {

// `count` records, five names and, every third name, one whose text looks like a record's
// start, as joined records, one a line, or the saved file's quoted lines.
enum class Form { Joined, Lines, QuotedLines };

// The seed is fixed, so equal counts give the same records in every form and only what stands
// between them differs.
std::string runText(std::size_t count, Form form) {
    RandomSource random = RandomSource::fromSeed(5);
    PlacementOptions options;
    options.rotation = 360;
    options.tilt = 8;
    // The third name holds a closing brace, a record's opening words and a quote, so a reader that
    // looks for a cut by text alone would split inside it.
    const std::string_view names[] = {"oak", "pine", "x} objectelement { \"y", "fir", "ash"};
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        std::string record;
        // The step of 7 modulo 5 visits the names as 0, 2, 4, 1, 3 and then repeats, so the
        // misleading one comes back every five records. A braced list is evaluated from left to
        // right, which fixes the order of the random draws.
        appendObjectElement(
            record, FieldElementValues{static_cast<std::int64_t>(k), names[(k * 7) % 5],
                                       random.nextRandom() * 100.0, random.nextRandom() * 5.0,
                                       random.nextRandom() * 100.0, 1.25, k % 2 == 0, false,
                                       drawOrientation(options, random)});
        switch (form) {
            case Form::Joined:
                text += record;
                break;
            case Form::Lines:
                text += record + "\n";
                break;
            case Form::QuotedLines:
                text += "\"" + record + "\"\r\n";
                break;
        }
    }
    return text;
}

// Compares exactly, without tolerance, because both sides come from the same characters. A failed
// ASSERT leaves only this function, and the calling test goes on.
void expectSame(const scene::SceneRecords& a, const scene::SceneRecords& b) {
    ASSERT_EQ(a.names, b.names);
    ASSERT_EQ(a.elementNames, b.elementNames);
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (std::size_t k = 0; k < a.objects.size(); ++k) {
        const scene::SceneObject& x = a.objects[k];
        const scene::SceneObject& y = b.objects[k];
        ASSERT_EQ(x.x, y.x) << k;
        ASSERT_EQ(x.altitude, y.altitude) << k;
        ASSERT_EQ(x.y, y.y) << k;
        ASSERT_EQ(x.scale, y.scale) << k;
        ASSERT_EQ(x.orientation.has_value(), y.orientation.has_value()) << k;
        // Both sides are known to agree on having an orientation, so testing one allows reading
        // both.
        if (x.orientation) {
            ASSERT_EQ(x.orientation->x, y.orientation->x) << k;
            ASSERT_EQ(x.orientation->w, y.orientation->w) << k;
        }
        // These are indexes into name tables already found equal. Pieces read apart must therefore
        // be joined with their names renumbered to the order in which the whole text first meets
        // them.
        ASSERT_EQ(x.name, y.name) << k;
        ASSERT_EQ(a.elementName(x), b.elementName(y)) << k;
    }
}

struct FormCase {
    const char* name;
    Form form;
    unsigned threads;
};

class RunReader : public ::testing::TestWithParam<FormCase> {};

TEST_P(RunReader, GivesWhatTheReaderGivesOnOneThread) {
    const FormCase c = GetParam();
    // About 6 MB: pieces of a megabyte or more for each thread.
    const std::string text = runText(30'000, c.form);
    // The plain reader's result is the measure, so the thread count may change the speed but never
    // the records or their order.
    expectSame(readRunRecords(text, c.threads), scene::readSceneRecords(text));
}

INSTANTIATE_TEST_SUITE_P(Forms, RunReader,
                         ::testing::Values(FormCase{"joined_on_one_thread", Form::Joined, 1},
                                           FormCase{"joined_on_four", Form::Joined, 4},
                                           FormCase{"lines_on_three", Form::Lines, 3},
                                           FormCase{"quoted_lines_on_five", Form::QuotedLines, 5},
                                           FormCase{"joined_on_more_threads_than_megabytes",
                                                    Form::Joined, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunReader, AFaultIsNamedAsTheWholeTextNamesIt) {
    // The fault sits far from the start, so its message must not depend on where the piece holding
    // it began.
    std::string text = runText(30'000, Form::Joined);
    // A location with a parenthesis too many, three quarters in.
    const std::size_t at = text.find("loc { (", text.size() * 3 / 4);
    ASSERT_NE(at, std::string::npos);
    // The searched text is seven characters long with its parenthesis at offset 6, so this makes
    // "loc { ((".
    text.insert(at + 6, "(");
    std::string expected;
    try {
        scene::readSceneRecords(text);
    } catch (const Failure& failure) {
        expected = failure.what();
    }
    // If the plain reader had accepted the text, there would be no message to compare with and the
    // test would prove nothing.
    ASSERT_FALSE(expected.empty());
    try {
        readRunRecords(text, 4);
        FAIL() << "read a text with a fault";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), expected);
    }
}

// Here the records stand inside a scene block, after a header and before a closing brace, so the
// text neither starts nor ends with a record.
TEST(RunReader, AWholeSceneIsReadAsTheReaderReadsIt) {
    const std::string text = "header { version { \"1.0\" } }\nscene {\n  name { \"scene01\" }\n" +
                             runText(20'000, Form::Lines) + "}\n";
    expectSame(readRunRecords(text, 4), scene::readSceneRecords(text));
}

}  // namespace
}  // namespace quillow

namespace quillow {
namespace {

// Pieces of a few bytes: every cut the reader can make, on texts that try to mislead it.
TEST(RunReader, SmallPiecesGiveTheSameRecordsAsTheWholeText) {
    const std::string texts[] = {
        runText(40, Form::Joined),
        runText(40, Form::Lines),
        runText(40, Form::QuotedLines),
        // A name that reads like a record's start, and one with an escaped quote.
        "objectelement { \"e0\" \"a} objectelement {\" loc { (1 2 3) } }"
        "objectelement { \"e1\" \"b\\\"} objectelement { \" loc { (4 5 6) } }",
    };
    // Each text is read with three least piece sizes, all so small that even these short texts can
    // be split among four threads. The last text adds a name whose escaped quote must not be taken
    // for the end of the string.
    for (const std::string& text : texts)
        for (const std::size_t least : {1, 8, 100})
            expectSame(readRunRecords(text, 4, least), scene::readSceneRecords(text));
}

}  // namespace
}  // namespace quillow
