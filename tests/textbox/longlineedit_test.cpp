// SPDX-License-Identifier: MIT
#include "textbox/longlineedit.h"

#include "support/droptext.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace quillow {
namespace {

// The number in each record makes the records differ, so text that was lost, repeated or moved
// shows up in a comparison. A record has 40 characters plus the digits of its number.
QString recordsText(int records) {
    QString text;
    for (int i = 0; i < records; ++i)
        text += QStringLiteral(" objectelement { \"eobject%1\" \"object01\" } ").arg(i);
    return text;
}

class LongLineEditTest : public ::testing::Test {
  protected:
    // Parent of both boxes, which it deletes, so the raw pointers below need no cleanup. It has to
    // be declared before them, as their initializers take its address.
    QWidget window;
    LongLineEdit* box = new LongLineEdit(QStringLiteral("Text1"), &window);
    LongLineEdit* other = new LongLineEdit(QString(), &window);

    void SetUp() override {
        window.resize(400, 100);
        box->setGeometry(10, 10, 250, 40);
        other->setGeometry(10, 60, 250, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Keyboard focus takes effect in the active window, so the focus is set after this wait;
        // without it the focus checks would depend on the window system's timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
    }
    void keys(std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> presses) {
        for (const auto& [key, modifiers] : presses) QTest::keyClick(box, key, modifiers);
    }
    // The caret lies within the shown stretch.
    void expectCursorShown() {
        EXPECT_LE(box->firstShown(), box->cursorPosition());
        // A loose bound in place of measured glyphs: for a width of 250 the caret may lie at most
        // 515 characters past the first one shown. That is enough to catch a view left behind by a
        // jump over megabytes.
        EXPECT_LT(box->cursorPosition() - box->firstShown(), 2 * box->width() + 16);
    }
};

TEST_F(LongLineEditTest, HoldsAndShowsAMultiMegabyteLine) {
    const QString text = recordsText(100000);
    ASSERT_GT(text.size(), 4'000'000);
    // Connected before setText, so that the first change is counted and the repeated text can be
    // seen to add none.
    QSignalSpy changes(box, &LongLineEdit::textChanged);
    box->setText(text);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(changes.count(), 1);
    box->setText(text);  // the text already held is no change
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(box->cursorPosition(), 0);
    EXPECT_EQ(box->firstShown(), 0);

    // End shows the tail, with the end of the text at the right edge.
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(box->cursorPosition(), text.size());
    // The first character shown lies within the last 500 of more than four million, so the view
    // followed the cursor to the tail.
    EXPECT_GT(box->firstShown(), text.size() - 2 * box->width());
    expectCursorShown();
    QTest::keyClicks(box, "x");
    EXPECT_EQ(box->text(), text + "x");
    QTest::keyClick(box, Qt::Key_Home);
    EXPECT_EQ(box->firstShown(), 0);
    // Painting runs with the whole text still held, one typed character longer than before.
    const QImage shown = box->grab().toImage();
    EXPECT_FALSE(shown.isNull());
}

TEST_F(LongLineEditTest, EditsAsALineEditDoes) {
    box->setText(QStringLiteral("abc def"));
    // One step sends its keys first and its typed characters after them; text, cursor and
    // selection are the state expected once both are done.
    struct Step {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        const char* typed;
        const char* text;
        int cursor;
        const char* selected;
    };
    // The steps share one box and build on each other, so moving or removing one changes what the
    // later ones expect. For example, typing "Q" over the selected "ab" turns "Xabc de" into "XQc
    // de" with the cursor at 2, and Delete then takes the "c". Ctrl+Right from 2 goes over the
    // blank to the end of "de" at 5, not to its start at 3. Undo brings back the "c" and redo
    // removes it again.
    const Step steps[] = {
        {"End", {{Qt::Key_End, Qt::NoModifier}}, "", "abc def", 7, ""},
        {"Backspace", {{Qt::Key_Backspace, Qt::NoModifier}}, "", "abc de", 6, ""},
        {"Home and type", {{Qt::Key_Home, Qt::NoModifier}}, "X", "Xabc de", 1, ""},
        {"Shift+Right selects",
         {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}},
         "",
         "Xabc de",
         3,
         "ab"},
        {"Typing replaces the selection", {}, "Q", "XQc de", 2, ""},
        {"Delete", {{Qt::Key_Delete, Qt::NoModifier}}, "", "XQ de", 2, ""},
        {"Ctrl+Right moves by word", {{Qt::Key_Right, Qt::ControlModifier}}, "", "XQ de", 5, ""},
        {"Undo", {{Qt::Key_Z, Qt::ControlModifier}}, "", "XQc de", 2, ""},
        {"Redo", {{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}}, "", "XQ de", 2, ""},
        {"Select all", {{Qt::Key_A, Qt::ControlModifier}}, "", "XQ de", 5, "XQ de"},
        {"Left drops the selection at its start",
         {{Qt::Key_Left, Qt::NoModifier}},
         "",
         "XQ de",
         0,
         ""},
        {"Return is not for the box", {{Qt::Key_Return, Qt::NoModifier}}, "", "XQ de", 0, ""},
    };
    for (const Step& step : steps) {
        for (const auto& [key, modifiers] : step.keys) QTest::keyClick(box, key, modifiers);
        if (*step.typed) QTest::keyClicks(box, step.typed);
        EXPECT_EQ(box->text(), step.text) << step.name;
        EXPECT_EQ(box->cursorPosition(), step.cursor) << step.name;
        EXPECT_EQ(box->selectedText(), step.selected) << step.name;
    }
}

TEST_F(LongLineEditTest, CopyCutAndPasteGoThroughTheClipboard) {
    const QString text = recordsText(2000);
    box->setText(text);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // Two steps with Shift from 3 select the characters at 3 and 4, so the cut leaves the first
    // three and everything from 5 on.
    box->setCursorPosition(3);
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(3, 2));
    EXPECT_EQ(box->text(), text.left(3) + text.mid(5));

    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // The cut piece returns at the end and not where it came from, which shows that the paste
    // follows the cursor.
    EXPECT_EQ(box->text(), text.left(3) + text.mid(5) + text.mid(3, 2));
}

TEST_F(LongLineEditTest, MousePlacesTheCursorAndDragSelects) {
    box->setText(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    // Three pixels from the left edge is before the middle of the first letter, so the cursor goes
    // to 0. The same distance from the right edge is past the last letter and gives 26, the length
    // of the text.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(3, 20));
    EXPECT_EQ(box->cursorPosition(), 0);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 3, 20));
    EXPECT_EQ(box->cursorPosition(), 26);
    // Nothing is selected at this point, which matters: a press on a selection begins a drag of
    // the text instead of a new selection.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(3, 20));
    QTest::mouseMove(box, QPoint(box->width() - 3, 20));
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 3, 20));
    EXPECT_EQ(box->selectedText(), box->text());
}

TEST_F(LongLineEditTest, DroppedTextGoesWhereItFallsAndAClickOnTheSelectionPlacesTheCursor) {
    box->setText(QStringLiteral("abcdef"));
    // The left edge of the character at 3 is the gap between "c" and "d", so the drop makes
    // "abcXYdef" and leaves the cursor behind the dropped text, at 3 + 2. Taking the position from
    // the box keeps the test free of font widths.
    const QPoint atD(box->characterRect(3).left(), 20);
    ASSERT_TRUE(testing::dropText(*box, atD, QStringLiteral("XY")));
    EXPECT_EQ(box->text(), "abcXYdef");
    EXPECT_EQ(box->cursorPosition(), 5);
    // The whole drop is one undo step.
    box->undo();
    EXPECT_EQ(box->text(), "abcdef");

    // The second number is the end and not a length, so this selects "bcd" and the click at 2
    // falls inside it. Such a press might start a drag; released without moving, it has to drop
    // the selection and place the cursor.
    box->setSelection(1, 4);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                      QPoint(box->characterRect(2).left(), 20));
    EXPECT_FALSE(box->hasSelectedText());
    EXPECT_EQ(box->cursorPosition(), 2);
}

// A real drag from one box to the other moves the text. Qt's offscreen platform has no drag
// and drop, so this runs on a display only (under Xvfb: DISPLAY=:n QT_QPA_PLATFORM=xcb).
TEST_F(LongLineEditTest, DraggingTheSelectionIntoAnotherBoxMovesIt) {
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "the offscreen platform has no drag and drop";
    box->setText(QStringLiteral("abcdef"));
    box->setSelection(1, 3);  // "bc"
    const QPoint onB(box->characterRect(1).center().x(), 20);
    const QPoint intoOther(20, 15);
    // Queued before the press, because the drag runs an event loop of its own inside the mouse
    // move below, and the statements after that move wait until the drag is over. The timer
    // delivers the moves and the release from within that loop.
    QTimer::singleShot(0, box, [&] {
        QTest::mouseMove(other, intoOther);
        QTest::mouseMove(other, intoOther + QPoint(1, 0));
        QTest::mouseRelease(other, Qt::LeftButton, Qt::NoModifier, intoOther + QPoint(1, 0));
    });
    // Ends a drag that missed its release, so that the test fails on its expectations instead of
    // hanging.
    QTimer::singleShot(5000, [] { QDrag::cancel(); });
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, onB);
    // Qt's drag distance is the threshold between a click and a drag; two pixels more puts the
    // move beyond it.
    QTest::mouseMove(box, onB + QPoint(QApplication::startDragDistance() + 2, 0));
    EXPECT_EQ(other->text(), "bc");
    // The text has left the first box, so the drop counted as a move and not as a copy.
    EXPECT_EQ(box->text(), "adef");
}

TEST_F(LongLineEditTest, TabMovesTheFocusOn) {
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    // The text given to the constructor is unchanged: Tab was passed on as a focus key and not
    // inserted as a character.
    EXPECT_EQ(box->text(), "Text1");
}

}  // namespace
}  // namespace quillow
