// SPDX-License-Identifier: MIT
#include "textbox/editcore.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

// ---- What each cursor key means ----

struct KeyCase {
    // Printed on a failure, since every row of the table runs through the same two expectations.
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // nullopt means that the key is no cursor motion in that kind of box, which is itself a
    // checked result and not a row to skip.
    std::optional<KeyMotion> multiLine;
    std::optional<KeyMotion> singleLine;
};

// Two empty results are equal, and an empty one differs from any motion. The early return comes
// first because the last line dereferences both optionals.
bool same(const std::optional<KeyMotion>& a, const std::optional<KeyMotion>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return a->motion == b->motion && a->select == b->select;
}

// The two columns part where one line leaves a motion no meaning or a wider one: Down and
// Shift+PageUp give nothing in a single-line box, and Home and End go to the ends of the whole
// text. Shift changes just the select flag and Ctrl just the motion.
const KeyCase kKeys[] = {
    {"Right", Qt::Key_Right, Qt::NoModifier, KeyMotion{Motion::NextChar, false},
     KeyMotion{Motion::NextChar, false}},
    {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, KeyMotion{Motion::PreviousChar, true},
     KeyMotion{Motion::PreviousChar, true}},
    {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, KeyMotion{Motion::NextWord, false},
     KeyMotion{Motion::NextWord, false}},
    {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier,
     KeyMotion{Motion::PreviousWord, true}, KeyMotion{Motion::PreviousWord, true}},
    {"Down", Qt::Key_Down, Qt::NoModifier, KeyMotion{Motion::NextLine, false}, std::nullopt},
    {"Shift+PageUp", Qt::Key_PageUp, Qt::ShiftModifier, KeyMotion{Motion::PreviousPage, true},
     std::nullopt},
    {"Home", Qt::Key_Home, Qt::NoModifier, KeyMotion{Motion::LineStart, false},
     KeyMotion{Motion::TextStart, false}},
    {"Shift+End", Qt::Key_End, Qt::ShiftModifier, KeyMotion{Motion::LineEnd, true},
     KeyMotion{Motion::TextEnd, true}},
    {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, KeyMotion{Motion::TextEnd, false},
     KeyMotion{Motion::TextEnd, false}},
    {"a letter", Qt::Key_A, Qt::NoModifier, std::nullopt, std::nullopt},
};

TEST(KeyMotion, EachCursorKeyMeansOneMotionOnManyLinesAndOnOne) {
    for (const KeyCase& c : kKeys) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_TRUE(same(keyMotion(&event), c.multiLine)) << c.name;
        EXPECT_TRUE(same(singleLineMotion(&event), c.singleLine)) << c.name;
    }
}

// ---- Motion, editing and undo over a JoinedText ----

class EditCoreTest : public ::testing::Test {
  protected:
    // Both cores take its address, so it must stay the first member: members are built in order
    // and destroyed in reverse.
    QWidget box;
    // Reads breaks and blanks as plain text and stops Ctrl+Right at the start of the next word;
    // the other core keeps breaks and stops at word ends.
    EditCore plain{&box, JoinedText::Breaks::AsPlainText, EditCore::WordStop::NextStart};
    EditCore line{&box, JoinedText::Breaks::Kept, EditCore::WordStop::End};

    // Puts the cursor at a byte position with nothing selected; false is the same flag as the
    // select of a KeyMotion.
    static void place(EditCore& core, std::uint64_t position) {
        core.moveCursor(core.locate(position), false);
    }
    static std::string text(const EditCore& core) {
        return core.text().bytes(0, core.text().size());
    }
};

TEST_F(EditCoreTest, WordsStopWhereTheKindOfBoxStops) {
    // Ctrl+Right from 0, then again: the next word's start, or this word's end.
    for (EditCore* core : {&plain, &line}) core->assign("ab  cd ef");
    // Bytes 0-1 hold "ab", 4-5 "cd" and 7-8 "ef". From 0 the next starts are 4 and 7 and the ends
    // 2 and 6; the third step reaches 9, the size of the text, in both cores.
    const std::vector<std::uint64_t> plainStops{4, 7, 9};
    const std::vector<std::uint64_t> lineStops{2, 6, 9};
    for (std::size_t i = 0; i < 3; ++i) {
        for (EditCore* core : {&plain, &line}) {
            // moved works out the target and leaves the cursor where it is, so each round must
            // also call moveCursor for the next one to start further on.
            const auto to = core->moved({Motion::NextWord, false});
            ASSERT_TRUE(to);
            core->moveCursor(*to, false);
        }
        EXPECT_EQ(plain.cursorPosition(), plainStops[i]) << i;
        EXPECT_EQ(line.cursorPosition(), lineStops[i]) << i;
    }
    // Ctrl+Left stops at a word's start in both.
    EXPECT_EQ(plain.position(plain.previousWord(plain.cursor())), 7u);
    EXPECT_EQ(line.position(line.previousWord(line.cursor())), 7u);
}

TEST_F(EditCoreTest, LeftAndRightCloseASelectionAndStepOverJoinsAndCharacters) {
    // By bytes: "r1" and its break at 0-2, "r" at 3, the two-byte letter at 4-5 and the last break
    // at 6. The end at 3 makes the first record a paragraph of its own.
    const std::string records = "r1\nr\xC3\xA9\n";
    const std::vector<std::size_t> ends{3};
    plain.assign(records, ends);
    // The end of the first record and the start of the second are one position, two spots.
    const EditCore::Spot end{0, 3};
    EXPECT_EQ(plain.position(end), 3u);
    // The step goes over the "r" at byte 3 and not just over the join, which would leave the
    // position at 3 and cost a key press that moves nothing.
    EXPECT_EQ(plain.nextCharacter(end).paragraph, 1);
    EXPECT_EQ(plain.position(plain.nextCharacter(end)), 4u);
    // A two-byte character is one step.
    EXPECT_EQ(plain.position(plain.nextCharacter(plain.locate(4))), 6u);
    EXPECT_EQ(plain.position(plain.previousCharacter(plain.locate(6))), 4u);
    // Right without Shift closes a selection at its end, with Shift extends it.
    plain.select(plain.locate(1), plain.locate(5 - 1));
    // The anchor is 1 and the cursor 4. Without Shift the results are these two ends, not one
    // character beyond them; with Shift the step starts at the cursor and goes over the two-byte
    // letter, from 4 to 6.
    EXPECT_EQ(plain.position(*plain.moved({Motion::NextChar, false})), 4u);
    EXPECT_EQ(plain.position(*plain.moved({Motion::PreviousChar, false})), 1u);
    EXPECT_EQ(plain.position(*plain.moved({Motion::NextChar, true})), 6u);
    // Lines and pages are the layout's.
    EXPECT_FALSE(plain.moved({Motion::NextLine, false}));
    // An empty result tells the caller to find the target itself. It comes even for the start of a
    // line, since where lines wrap is not known here.
    EXPECT_FALSE(plain.moved({Motion::LineStart, false}));
}

TEST_F(EditCoreTest, TypingUndoesInOneStepAndUndoPutsTheSelectionBack) {
    plain.assign("one two");
    place(plain, 3);
    // The flag marks the insertion as typing, which lets the three calls share one undo step.
    for (const char* typed : {"x", "y", "z"}) plain.replaceSelection(typed, true);
    EXPECT_EQ(text(plain), "onexyz two");
    // Not typing: a step of its own.
    plain.select(plain.locate(7), plain.locate(10));
    plain.replaceSelection("2");
    EXPECT_EQ(text(plain), "onexyz 2");
    ASSERT_TRUE(plain.undo());
    EXPECT_EQ(text(plain), "onexyz two");
    // The selection comes back as it was before the replacement, with its anchor at 7 and its
    // cursor at 10, and not merely as a cursor beside the restored "two".
    EXPECT_EQ(plain.anchorPosition(), 7u);
    EXPECT_EQ(plain.cursorPosition(), 10u);
    ASSERT_TRUE(plain.undo());
    EXPECT_EQ(text(plain), "one two");
    EXPECT_EQ(plain.cursorPosition(), 3u);
    // assign is no undo step: once both edits are taken back, nothing is left to undo.
    EXPECT_FALSE(plain.undo());
    ASSERT_TRUE(plain.redo());
    EXPECT_EQ(text(plain), "onexyz two");
    EXPECT_EQ(plain.cursorPosition(), 6u);
    ASSERT_TRUE(plain.redo());
    EXPECT_EQ(text(plain), "onexyz 2");
    EXPECT_FALSE(plain.canRedo());

    // The single-line box's keys are steps of their own.
    line.assign("ab");
    place(line, 2);
    // Without the typing flag, neighbouring insertions stay apart, so one undo takes back the "d"
    // alone.
    line.replaceSelection("c");
    line.replaceSelection("d");
    ASSERT_TRUE(line.undo());
    EXPECT_EQ(text(line), "abc");
}

TEST_F(EditCoreTest, TheSelectionReadsAsTheBoxReadsItsText) {
    // The literal is split because "c" is a hex digit and would otherwise be read as part of the
    // escape before it.
    plain.assign(
        "a\r\nb\xC2\xA0"
        "c");
    plain.select(plain.locate(0), plain.textEnd());
    // Under AsPlainText, "\r\n" reads as "\n" and the non-breaking space as a plain one, in both
    // the QString and the UTF-8 form. The core that keeps breaks gives its "\r\n" back unchanged.
    EXPECT_EQ(plain.selectedText(), "a\nb c");
    EXPECT_EQ(plain.selectedUtf8(), "a\nb c");
    line.assign("a\r\nb");
    line.select(line.locate(0), line.textEnd());
    EXPECT_EQ(line.selectedUtf8(), "a\r\nb");
}

}  // namespace
}  // namespace quillow
