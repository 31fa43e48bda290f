// SPDX-License-Identifier: MIT
#include "textbox/scenetextedit.h"

#include "support/droptext.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

// Records given one by one; the text is their join.
struct Records {
    std::string text;
    std::vector<std::size_t> ends;

    Records(std::initializer_list<std::string_view> records) {
        for (std::string_view r : records) {
            text += r;
            ends.push_back(text.size());
        }
    }
};

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

// What a plain box gives back after taking the joined text whole: the characters the
// program has always read from Text1.
QString readBackWhole(const std::string& text) {
    QPlainTextEdit plain;
    plain.setPlainText(fromUtf8(text));
    return plain.toPlainText();
}

class SceneTextEditTest : public ::testing::Test {
  protected:
    QWidget window;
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
    void placeCursorAt(int offset) { box->setCursorPosition(static_cast<std::uint64_t>(offset)); }
    // Selects the joined text's characters [from, to).
    void select(int from, int to) {
        box->setSelection(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to));
    }
    QString copied() {
        QApplication::clipboard()->clear();
        box->copy();
        return QApplication::clipboard()->text();
    }
};

struct TextCase {
    const char* name;
    Records records;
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
        show(c.records);
        EXPECT_EQ(box->sceneText(), readBackWhole(c.records.text));
        EXPECT_EQ(box->blockCount(), c.blocks);
    }
}

TEST_F(SceneTextEditTest, PlainRecordsComeBackByteForByte) {
    const Records records{" objectelement { \"eobject0\" \"object01\" } ",
                          " objectelement { \"eobject1\" \"\xC3\xA9rable\" } "};
    show(records);
    EXPECT_EQ(box->sceneText().toStdString(), records.text);
    EXPECT_EQ(box->blockCount(), 2);
    // The text that was there before is gone, and so is its undo history.
    EXPECT_FALSE(box->isUndoAvailable());
}

TEST_F(SceneTextEditTest, TextAfterTheLastEndIsARecordOfItsOwn) {
    const std::string text = " a  b  c ";
    const std::size_t ends[] = {3};
    box->setSceneText(text, ends);
    EXPECT_EQ(box->sceneText().toStdString(), text);
    EXPECT_EQ(box->blockCount(), 2);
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

    placeCursorAt(12);
    QTest::keyClicks(box, "!");
    EXPECT_EQ(box->sceneText(), " a xy\n b  c !");

    // Deleting a whole record's characters leaves the others joined as they were.
    select(6, 9);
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
    int from, to;  // the selection in the joined text before the keys
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char* typed = "";  // typed after the keys
};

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
        QPlainTextEdit whole(&window);
        whole.setPlainText(joined);
        QTextCursor wholeCursor(whole.document());
        wholeCursor.setPosition(c.from);
        wholeCursor.setPosition(c.to, QTextCursor::KeepAnchor);
        whole.setTextCursor(wholeCursor);
        show(records);
        select(c.from, c.to);
        for (QWidget* target : {static_cast<QWidget*>(&whole), static_cast<QWidget*>(box)}) {
            target->setFocus();
            for (const auto& [key, modifiers] : c.keys) QTest::keyClick(target, key, modifiers);
            QTest::keyClicks(target, c.typed);
        }
        EXPECT_EQ(box->sceneText().toStdString(), whole.toPlainText().toStdString());
    }
}

// Long runs of keys, drawn from a fixed seed, edit the joined text as they edit the same text
// held whole: the breaks between records are never characters, whatever the keys do.
TEST_F(SceneTextEditTest, RandomKeysEditAsInAPlainBox) {
    const Records records{" one ", " two\nlines ", " x ", " \xC3\xA9t\xC3\xA9 ", " end "};
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Left, {}},      {Qt::Key_Right, {}},  {Qt::Key_Left, Qt::ShiftModifier},
        {Qt::Key_Backspace, {}}, {Qt::Key_Delete, {}}, {Qt::Key_Right, Qt::ShiftModifier},
        {Qt::Key_Return, {}},    {Qt::Key_Right, {}},
    };
    std::uint32_t seed = 12345;
    const auto draw = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QPlainTextEdit whole(&window);
        whole.setPlainText(fromUtf8(records.text));
        show(records);
        const int start = static_cast<int>(draw(static_cast<std::uint32_t>(records.text.size())));
        // Both boxes count the same characters only in ASCII: start in the first records.
        const int at = std::min(start, 20);
        QTextCursor cursor = whole.textCursor();
        cursor.setPosition(at);
        whole.setTextCursor(cursor);
        placeCursorAt(at);
        for (int step = 0; step < 40; ++step) {
            const std::uint32_t pick = draw(std::size(keys) + 2);
            for (QWidget* target : {static_cast<QWidget*>(&whole), static_cast<QWidget*>(box)}) {
                target->setFocus();
                if (pick < std::size(keys))
                    QTest::keyClick(target, keys[pick].first, keys[pick].second);
                else
                    QTest::keyClicks(target, pick == std::size(keys) ? "a" : "b c");
            }
            ASSERT_EQ(box->sceneText().toStdString(), whole.toPlainText().toStdString())
                << "after step " << step << ", key " << pick;
        }
    }
}

// The mouse as a user drives the box: a click gives it the focus and puts the cursor there,
// a drag selects, a double click selects a word.
TEST_F(SceneTextEditTest, ClicksAndDragsPlaceTheCursorAndSelect) {
    show(Records{" abc ", " def ", " ghi "});
    window.setFocus();
    placeCursorAt(5);  // where the second record starts, on its own line
    const QPoint secondLine = box->cursorRect().center() + QPoint(1, 0);
    placeCursorAt(15);
    const QPoint end = box->cursorRect().center();
    placeCursorAt(0);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, secondLine);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->cursorPosition(), 5u);
    QTest::keyClicks(box, "Z");
    EXPECT_EQ(box->sceneText(), " abc Z def  ghi ");

    QTest::mousePress(box->viewport(), Qt::LeftButton, Qt::NoModifier, secondLine);
    QTest::mouseMove(box->viewport(), end);
    QTest::mouseRelease(box->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_EQ(box->selectedText(), "Z def  ghi ");

    QTest::mouseDClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, secondLine + QPoint(20, 0));
    EXPECT_EQ(box->selectedText(), "def");
}

TEST_F(SceneTextEditTest, TextDroppedFromElsewhereGoesWhereItFallsAndUndoesInOneStep) {
    show(Records{" abc ", " def "});
    placeCursorAt(5);
    const QPoint secondLine = box->cursorRect().center() + QPoint(1, 0);
    placeCursorAt(0);
    ASSERT_TRUE(testing::dropText(*box->viewport(), secondLine, QStringLiteral("xy")));
    EXPECT_EQ(box->sceneText(), " abc xy def ");
    EXPECT_EQ(box->cursorPosition(), 7u);
    box->undo();
    EXPECT_EQ(box->sceneText(), " abc  def ");

    box->setReadOnly(true);
    EXPECT_FALSE(testing::dropText(*box->viewport(), secondLine, QStringLiteral("xy")));
    EXPECT_EQ(box->sceneText(), " abc  def ");
}

TEST_F(SceneTextEditTest, AClickOnTheSelectionPlacesTheCursor) {
    show(Records{" abc ", " def "});
    box->setFocus();
    placeCursorAt(2);
    const QPoint onB = box->cursorRect().center() + QPoint(2, 0);
    select(1, 4);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
    EXPECT_FALSE(box->hasSelection());
    EXPECT_EQ(box->cursorPosition(), 2u);
}

// A real drag: pressed on the selection, moved and let go at the end of the text. Qt's
// offscreen platform has no drag and drop, so this runs on a display only (under Xvfb:
// DISPLAY=:n QT_QPA_PLATFORM=xcb).
TEST_F(SceneTextEditTest, DraggingTheSelectionMovesItInOneUndoStep) {
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "the offscreen platform has no drag and drop";
    show(Records{" abc ", " def "});
    box->setFocus();
    placeCursorAt(2);
    const QPoint onB = box->cursorRect().center() + QPoint(2, 0);
    placeCursorAt(10);
    const QPoint end = box->cursorRect().center() + QPoint(3, 0);
    select(1, 4);  // "abc"
    // The drag runs its own event loop: the moves and the release come from inside it.
    QTimer::singleShot(0, box, [&] {
        QTest::mouseMove(box->viewport(), end);
        QTest::mouseMove(box->viewport(), end + QPoint(1, 0));
        QTest::mouseRelease(box->viewport(), Qt::LeftButton, Qt::NoModifier, end + QPoint(1, 0));
    });
    QTimer::singleShot(5000, [] { QDrag::cancel(); });
    QTest::mousePress(box->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
    QTest::mouseMove(box->viewport(), onB + QPoint(QApplication::startDragDistance() + 2, 0));
    EXPECT_EQ(box->sceneText(), "   def abc");
    EXPECT_EQ(box->cursorPosition(), 10u);
    box->undo();
    EXPECT_EQ(box->sceneText(), " abc  def ");
}

TEST_F(SceneTextEditTest, MenuDeleteKeepsTheBreakBeforeWhatItRemoves) {
    show(Records{" one ", " two ", " six "});
    box->setFocus();
    placeCursorAt(8);
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(box->sceneText(), " one  tw\no  six ");
    // From the start of the typed line into the next record: what is left must not lose
    // the typed break.
    select(9, 13);

    bool deleted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions())
            if (action->text().remove(u'&') == QStringLiteral("Delete")) {
                action->trigger();
                deleted = true;
            }
        menu->close();
    });
    poll.start(5);
    const QPoint at = box->cursorRect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->viewport()->mapToGlobal(at));
    QApplication::sendEvent(box->viewport(), &event);
    poll.stop();
    ASSERT_TRUE(deleted);
    EXPECT_EQ(box->sceneText(), " one  tw\nix ");
    box->undo();
    EXPECT_EQ(box->sceneText(), " one  tw\no  six ");
}

// A line without blanks took a time that grew with its square to lay out: a million letters
// pasted froze the box for half a minute, a name of two million letters in a record for two.
// They are held in short paragraphs, shown at their end and read back exactly.
TEST_F(SceneTextEditTest, LinesWithoutBlanksAreHeldInShortParagraphs) {
    const std::string letters(2'000'000, 'x');
    struct Case {
        const char* name;
        bool pasted;
    };
    for (const Case c : {Case{"a million letters pasted", true},
                         Case{"a record with a two-million-letter name", false}}) {
        SCOPED_TRACE(c.name);
        std::string expected;
        box->setFocus();
        if (c.pasted) {
            show(Records{" a ", " b "});
            QApplication::clipboard()->setText(QString(1'000'000, u'x'));
            placeCursorAt(4);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            expected = " a  " + std::string(1'000'000, 'x') + "b ";
        } else {
            show(Records{" a ",
                         " "
                         " + letters + "
                         " ",
                         " b "});
            expected =
                " a  "
                " + letters + "
                "  b ";
        }
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        EXPECT_FALSE(box->grab().isNull());
        EXPECT_TRUE(box->viewport()->rect().contains(box->cursorRect().center()));
        EXPECT_EQ(box->sceneText().toStdString(), expected);
        const JoinedText& held = box->joinedText();
        for (int p = 0; p < held.paragraphCount(); ++p)
            ASSERT_LE(held.paragraph(p).size(), JoinedText::kParagraphLength);
    }
}

// A copy gives the clipboard the characters selected then, made only when they are read.
TEST_F(SceneTextEditTest, CopyKeepsWhatWasSelectedWhileTheTextChanges) {
    show(Records{" first ", " second ", " third "});
    box->setFocus();
    select(2, 14);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "new");
    EXPECT_EQ(box->sceneText(), "new");
    EXPECT_EQ(QApplication::clipboard()->text(), "irst  second");
    // One undo takes the typing back and brings every record back, each on a line of its own.
    box->undo();
    EXPECT_EQ(box->sceneText(), " first  second  third ");
    EXPECT_EQ(box->blockCount(), 3);
}

}  // namespace
}  // namespace quillow
