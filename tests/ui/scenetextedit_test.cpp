// SPDX-License-Identifier: MIT
#include "ui/scenetextedit.h"

#include "core/fieldgenerator.h"
#include "support/fakes.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

// Records given one by one; the text is their join.
struct Records {
    std::string text;
    // Each entry is the offset just past a record's last character, counted in bytes of `text`. An
    // empty record repeats the entry before it: " a ", "", "", " b " gives 3, 3, 3, 6.
    std::vector<std::size_t> ends;

    Records(std::initializer_list<std::string_view> records) {
        for (std::string_view r : records) {
            text += r;
            ends.push_back(text.size());
        }
    }
};

// The size is passed along, so the conversion does not stop at a NUL character inside the text.
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

// What a plain box gives back after taking the joined text whole: the characters the
// program has always read from Text1.
QString readBackWhole(const std::string& text) {
    // Qt turns CR LF, a lone CR and a paragraph separator into one block break each. Reading back
    // gives "\n" for those and for a line separator, and a plain space for a non-breaking one, so
    // the result can differ from `text`.
    QPlainTextEdit plain;
    plain.setPlainText(fromUtf8(text));
    return plain.toPlainText();
}

// The helpers work in offsets into the joined text, where a break between records has no width.
// Document positions do count that break, so an offset has to be turned into a position by walking
// the blocks before a cursor can use it.
class SceneTextEditTest : public ::testing::Test {
  protected:
    QWidget window;
    // The window owns the box and deletes it. `window` must stay declared first, because this
    // initializer passes its address as the parent.
    SceneTextEdit* box = new SceneTextEdit(QStringLiteral("Text1"), &window);

    void SetUp() override {
        box->setObjectName(QStringLiteral("Text1"));
        box->resize(400, 150);
        window.resize(420, 170);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void show(const Records& records) { box->setSceneText(records.text, records.ends); }
    // Puts the cursor at `offset` characters into the joined text.
    void placeCursorAt(int offset) {
        int left = offset;
        for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
            // A block's length includes its separator, hence the minus one. An offset on a record
            // break already fits the earlier block, so the cursor goes to that block's end: with "
            // a " and " b ", offset 3 lands behind the first block's last character.
            if (left <= b.length() - 1) {
                QTextCursor cursor(b);
                cursor.setPosition(b.position() + left);
                box->setTextCursor(cursor);
                return;
            }
            // Whether a break counts is read from the block it opens, so the next block's format
            // is asked. With " first " and " second\nline ", offset 16 leaves 9 after the first
            // block, 2 after " second", and 1 once the typed break is counted, which is just
            // behind the "l".
            left -= b.length() - 1;
            // A break between records is no character; a typed one is.
            if (b.next().isValid() &&
                !b.next().blockFormat().boolProperty(QTextFormat::UserProperty + 1))
                --left;
        }
        // FAIL leaves this function alone; the caller carries on with the cursor where it was.
        FAIL() << "offset " << offset << " is past the text";
    }
    // Selects the joined text's characters [from, to).
    void select(int from, int to) {
        // Both ends are placed through the cursor to learn their document positions, then joined
        // into one selection with `from` as the anchor. If `from` is on a record break, the
        // selection starts in front of that break.
        placeCursorAt(from);
        const int anchor = box->textCursor().position();
        placeCursorAt(to);
        QTextCursor cursor = box->textCursor();
        const int position = cursor.position();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
    }
    QString copied() {
        // Clearing first makes a copy that does nothing show up as empty text instead of the
        // previous clipboard content.
        QApplication::clipboard()->clear();
        box->copy();
        return QApplication::clipboard()->text();
    }
};

struct TextCase {
    const char* name;
    Records records;
    // The expected block count: one for each record that is not empty, plus one for each block
    // break inside a record. A line separator starts no block, and an empty document still has
    // one.
    int blocks;
};

// Every case holds what the box gives back; the breaks a record holds itself are read as the
// whole text would be, the breaks between records not at all.
const TextCase kTexts[] = {
    {"three records", {" a 1 ", " b 2 ", " c 3 "}, 3},
    {"one record", {" objectelement { } "}, 1},
    {"utf-8 names", {" \xC3\xA9rable ", " \xE6\x9C\xA8 ", " \xF0\x9F\x8C\xB2 "}, 3},
    {"name with a line feed", {" say \"x\" {\n} ", " next "}, 3},
    {"name with CR LF", {" one\r\ntwo ", " next "}, 3},
    {"name with a lone CR", {" one\rtwo ", " next "}, 3},
    {"name with a paragraph separator", {" one\xE2\x80\xA9two ", " next "}, 3},
    {"name with a line separator", {" one\xE2\x80\xA8two ", " next "}, 2},
    {"non-breaking space",
     {" a\xC2\xA0"
      "b ",
      " c "},
     2},
    {"empty records between", {" a ", "", "", " b "}, 2},
    {"no record", {}, 1},
};

TEST_F(SceneTextEditTest, HoldsTheJoinedTextAsTheWholeTextWouldRead) {
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        // The same box takes all the cases in turn, so each one also has to replace the text of
        // the case before.
        show(c.records);
        EXPECT_EQ(box->sceneText(), readBackWhole(c.records.text));
        EXPECT_EQ(box->document()->blockCount(), c.blocks);
    }
}

TEST_F(SceneTextEditTest, PlainRecordsComeBackByteForByte) {
    const Records records{" objectelement { \"eobject0\" \"object01\" } ",
                          " objectelement { \"eobject1\" \"\xC3\xA9rable\" } "};
    show(records);
    // Compared with the raw bytes, since these records hold no character that a plain box would
    // change.
    EXPECT_EQ(box->sceneText().toStdString(), records.text);
    EXPECT_EQ(box->document()->blockCount(), 2);
    // The text that was there before is gone, and so is its undo history.
    EXPECT_FALSE(box->document()->isUndoAvailable());
}

TEST_F(SceneTextEditTest, TextAfterTheLastEndIsARecordOfItsOwn) {
    const std::string text = " a  b  c ";
    // The one end covers " a "; the remaining six characters, " b  c ", make the second block.
    const std::size_t ends[] = {3};
    box->setSceneText(text, ends);
    EXPECT_EQ(box->sceneText().toStdString(), text);
    EXPECT_EQ(box->document()->blockCount(), 2);
}

TEST_F(SceneTextEditTest, CopyGivesTheSelectedCharactersWithoutRecordBreaks) {
    const Records records{" first ", " second\nline ", " third "};
    show(records);
    const QString joined = readBackWhole(records.text);

    box->selectAll();
    EXPECT_EQ(copied(), joined);

    // Ctrl+A and Ctrl+C as the user presses them.
    box->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), joined);

    struct Part {
        const char* name;
        int from, to;  // in the joined text
    };
    // The joined text has 27 characters, with record breaks at 7 and 20 and the line feed at 14.
    // The first part, 3 to 10, must copy as "rst  se", with nothing between the two spaces where
    // the records meet.
    const Part parts[] = {
        {"across one break", 3, 10},
        {"across two breaks and a typed line", 4, 24},
        {"inside a record", 8, 12},
        {"a record exactly", 7, 20},
        {"from a break to the end", 7, static_cast<int>(joined.size())},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        select(part.from, part.to);
        EXPECT_EQ(copied(), joined.mid(part.from, part.to - part.from));
    }
}

TEST_F(SceneTextEditTest, TypingChangesTheTextWhereTheCursorIs) {
    const Records records{" a ", " b ", " c "};
    show(records);
    box->setFocus();

    placeCursorAt(3);  // the start of the second record
    QTest::keyClicks(box, "xy");
    EXPECT_EQ(box->sceneText(), " a xy b  c ");

    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->sceneText(), " a xy\n b  c ");

    // Offset 12 is the end of the text: five characters, the typed break, then two records of
    // three.
    placeCursorAt(12);
    QTest::keyClicks(box, "!");
    EXPECT_EQ(box->sceneText(), " a xy\n b  c !");

    // Deleting a whole record's characters leaves the others joined as they were.
    select(6, 9);
    // The typed break is character 5, so the selection from 6 to 9 is exactly " b ".
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->sceneText(), " a xy\n c !");

    // Undo brings the record back with its break, as it was.
    box->undo();
    EXPECT_EQ(box->sceneText(), " a xy\n b  c !");

    box->selectAll();
    QTest::keyClicks(box, "new");
    EXPECT_EQ(box->sceneText(), "new");
}

// Keys pressed in the box change its text as they change the same text held whole.
struct EditCase {
    const char* name;
    // Equal values mean a plain cursor with no selection.
    int from, to;  // the selection in the joined text before the keys
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char* typed = "";  // typed after the keys
};

// Offsets are into " one  two  six ", whose record breaks lie at 5 and 10. One key press must
// remove a character, not just the break: Backspace at 5 takes the space before it, Delete the
// space after, and both leave " one two  six ". In the last case the cut leaves " oo  six ", and
// pasting over the second "o" gives " one  tw  six ".
const EditCase kEdits[] = {
    {"backspace at a record's start", 5, 5, {{Qt::Key_Backspace, {}}}},
    {"delete at a record's end", 5, 5, {{Qt::Key_Delete, {}}}},
    {"backspaces across a break",
     7,
     7,
     {{Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}}},
    {"deletes across a break",
     4,
     4,
     {{Qt::Key_Delete, {}}, {Qt::Key_Delete, {}}, {Qt::Key_Delete, {}}}},
    {"selection over two breaks deleted", 3, 12, {{Qt::Key_Delete, {}}}},
    {"selection from a record's start", 5, 12, {{Qt::Key_Backspace, {}}}},
    {"selection replaced by typing", 4, 7, {}, "xy"},
    {"typed break, then a removal from the line it starts",
     8,
     8,
     {{Qt::Key_Return, {}},
      {Qt::Key_Right, Qt::ShiftModifier},
      {Qt::Key_Right, Qt::ShiftModifier},
      {Qt::Key_Right, Qt::ShiftModifier},
      {Qt::Key_Right, Qt::ShiftModifier},
      {Qt::Key_Right, Qt::ShiftModifier},
      {Qt::Key_Delete, {}}}},
    {"typed break at a record's start, then backspace",
     5,
     5,
     {{Qt::Key_Return, {}}, {Qt::Key_Backspace, {}}, {Qt::Key_Backspace, {}}}},
    {"steps right over a break, then typing",
     4,
     4,
     {{Qt::Key_Right, {}}, {Qt::Key_Right, {}}},
     "x"},
    {"steps left over a break, then typing", 6, 6, {{Qt::Key_Left, {}}, {Qt::Key_Left, {}}}, "x"},
    {"selection grown left over a break",
     7,
     7,
     {{Qt::Key_Left, Qt::ShiftModifier},
      {Qt::Key_Left, Qt::ShiftModifier},
      {Qt::Key_Left, Qt::ShiftModifier},
      {Qt::Key_Delete, {}}}},
    {"cut across a break", 2, 8, {{Qt::Key_X, Qt::ControlModifier}}},
    {"cut, then paste over a selection",
     2,
     8,
     {{Qt::Key_X, Qt::ControlModifier},
      {Qt::Key_Right, Qt::ShiftModifier},
      {Qt::Key_V, Qt::ControlModifier}}},
};

TEST_F(SceneTextEditTest, KeysEditTheJoinedText) {
    const Records records{" one ", " two ", " six "};
    const QString joined = fromUtf8(records.text);
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.name);
        // Destroyed at the end of each pass, which also takes it off the window's list of
        // children, so the window does not delete it again.
        QPlainTextEdit whole(&window);
        whole.setPlainText(joined);
        QTextCursor wholeCursor(whole.document());
        // This text holds no breaks at all, so joined offsets are document positions here; the box
        // needs `select` for the same thing.
        wholeCursor.setPosition(c.from);
        wholeCursor.setPosition(c.to, QTextCursor::KeepAnchor);
        whole.setTextCursor(wholeCursor);
        show(records);
        select(c.from, c.to);
        // The plain box serves as the reference, which is why the table lists no expected texts.
        for (QWidget* target : {static_cast<QWidget*>(&whole), static_cast<QWidget*>(box)}) {
            target->setFocus();
            for (const auto& [key, modifiers] : c.keys) QTest::keyClick(target, key, modifiers);
            QTest::keyClicks(target, c.typed);
        }
        EXPECT_EQ(box->sceneText().toStdString(), whole.toPlainText().toStdString());
    }
}

TEST_F(SceneTextEditTest, MenuDeleteKeepsTheBreakBeforeWhatItRemoves) {
    show(Records{" one ", " two ", " six "});
    box->setFocus();
    placeCursorAt(8);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(box->sceneText(), " one  tw\no  six ");
    // From the start of the typed line into the next record: the document would give what
    // is left the next record's format, and lose the typed break.
    QTextCursor cursor = box->textCursor();
    // After Return the cursor stands on the new line, which holds "o ".
    const int lineStart = cursor.block().position();
    cursor.setPosition(lineStart);
    // Two characters into " six " the selection covers "o " and " s", so "ix " is left behind the
    // typed break.
    cursor.setPosition(cursor.block().next().position() + 2, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);

    bool deleted = false;
    QTimer poll;
    // The timer can fire only while `sendEvent` below is inside an event loop, that is, while the
    // menu is open. Until a menu is the active popup the callback returns and tries again at the
    // next tick.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        // Labels are compared without their "&" shortcut marks, which are removed from a copy.
        for (QAction* action : menu->actions())
            if (action->text().remove(u'&') == QStringLiteral("Delete")) {
                action->trigger();
                deleted = true;
            }
        // Closed whether or not Delete was found, so that a missing entry ends in the failed
        // assertion below and not in a menu that stays open.
        menu->close();
    });
    poll.start(5);
    const QPoint at = box->cursorRect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
    // Sent to the viewport, where a real mouse event in a scroll area arrives; the position is
    // given both in the viewport's and in screen coordinates.
    QApplication::sendEvent(box->viewport(), &event);
    poll.stop();
    ASSERT_TRUE(deleted);
    EXPECT_EQ(box->sceneText(), " one  tw\nix ");
    box->undo();
    EXPECT_EQ(box->sceneText(), " one  tw\no  six ");
}

// ---- Text1 of the main window after a run ----

TEST(SceneTextInForm1, LongRunIsShownOneBlockPerRecordAndReadsBackExactly) {
    ObjectNameList names;
    names.replaceFirstName("\xC3\xA9rable");
    // Must return the same number as the source for the direct run below, or the two scenes would
    // differ.
    RandomSource random{[] { return std::uint64_t{7}; }};
    testing::ScriptedDialogs dialogs;
    Form1 form(names, random);
    form.setDialogs(&dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* count = form.findChild<QLineEdit*>(QStringLiteral("Text2"));
    count->setText(QStringLiteral("1999"));
    form.findChild<QAbstractButton*>(QStringLiteral("Check1"))->setChecked(true);
    // Set before the click, because `click` runs the connected handlers before it returns.
    dialogs.yesNo = {false};
    form.findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
    // The message is built only when the assertion fails, so there is a first element to read.
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];

    // The direct run repeats what was entered in the form: the count, the checked box and the
    // answer to the question. A change to one side has to be made on the other too.
    FieldInputs settings;
    settings.count = "1999";
    settings.multipleObjects = true;
    testing::ScriptedDialogs coreDialogs;
    coreDialogs.yesNo = {false};
    testing::MemoryFileWriter files;
    RandomSource fresh{[] { return std::uint64_t{7}; }};
    const SceneText expected =
        FieldGenerator(settings, coreDialogs, names, fresh, files).run().scene;

    auto* text1 = form.findChild<SceneTextEdit*>(QStringLiteral("Text1"));
    ASSERT_NE(text1, nullptr);
    // One block more than the number entered in Text2.
    EXPECT_EQ(text1->document()->blockCount(), 2000);
    EXPECT_EQ(text1->sceneText().toStdString(), expected.text);
    text1->selectAll();
    text1->copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected.text);
    // It scrolls: the last record can be brought into view.
    text1->verticalScrollBar()->setValue(text1->verticalScrollBar()->maximum());
    // A maximum above zero means the text is taller than the view.
    EXPECT_GT(text1->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace quillow
