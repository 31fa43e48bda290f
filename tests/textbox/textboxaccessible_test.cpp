// SPDX-License-Identifier: MIT
#include "textbox/textboxaccessible.h"

#include "textbox/textboxevents.h"

#include "textbox/lineedit.h"
#include "textbox/longlineedit.h"
#include "textbox/richtextbox.h"
#include "textbox/scenetextedit.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quillow {
namespace {

// Checks what an accessibility tool can read from and do to the text boxes, by asking through Qt's
// QAccessible interfaces and comparing with the box's own reading or with a Qt control beside it.
// A table of box kinds feeds two parameterized suites, so one test body runs against multi-line
// and single-line boxes, while a third fixture builds texts of a million records. Offsets on the
// tool's side are UTF-16 units, which is why the texts mix in characters of two UTF-8 bytes and
// characters of two units. The event watcher is set by a static call and not tied to a box, so
// tests that set one also clear it.
QAccessibleInterface* accessible(QWidget* box) {
    return QAccessible::queryAccessibleInterface(box);
}
// The box must have a text interface, as the result is used straight away. Qt's accessibility
// cache owns the interfaces, so callers never delete them.
QAccessibleTextInterface* textOf(QWidget* box) { return accessible(box)->textInterface(); }

// Takes the end from characterCount(), so a wrong count shows up as a text cut short even where
// the slices themselves are right.
QString wholeText(QWidget* box) {
    QAccessibleTextInterface* text = textOf(box);
    return text->text(0, text->characterCount());
}

// One kind of box, with the Qt control it stands in for.
struct Kind {
    const char* name;
    // Both makers hand the new widget to the given parent, which then owns it.
    std::function<QWidget*(QWidget*)> make;
    std::function<QWidget*(QWidget*)> makeQt;
    // Goes through the box's own setter and not the accessible interface, so that a test's
    // starting text does not depend on the code under test.
    std::function<void(QWidget*, const QString&)> set;
    // The text as the box reads it back.
    std::function<QString(QWidget*)> read;
    // Chooses the keys that reach the start and end of the text, Ctrl+Home and Ctrl+End against
    // Home and End, and whether lines are looked up.
    bool multiLine;
};

// GoogleTest finds this by argument-dependent lookup and names the kind in its messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

const std::vector<Kind>& kinds() {
    // The order matters: the events suite takes this list without its last entry, so LineEdit must
    // stay last. Being a function's static, the list is built on first use and is ready when the
    // suites are instantiated.
    static const std::vector<Kind> all = {
        {"SceneTextEdit", [](QWidget* p) { return new SceneTextEdit(QString(), p); },
         [](QWidget* p) { return new QPlainTextEdit(p); },
         [](QWidget* w, const QString& t) { static_cast<SceneTextEdit*>(w)->setPlainText(t); },
         [](QWidget* w) { return static_cast<SceneTextEdit*>(w)->toPlainText(); }, true},
        {"RichTextBox", [](QWidget* p) { return new RichTextBox(p); },
         [](QWidget* p) { return new QPlainTextEdit(p); },
         [](QWidget* w, const QString& t) { static_cast<RichTextBox*>(w)->setText(t); },
         [](QWidget* w) { return static_cast<RichTextBox*>(w)->text(); }, true},
        {"LongLineEdit", [](QWidget* p) { return new LongLineEdit(QString(), p); },
         [](QWidget* p) { return new QLineEdit(p); },
         [](QWidget* w, const QString& t) { static_cast<LongLineEdit*>(w)->setText(t); },
         [](QWidget* w) { return static_cast<LongLineEdit*>(w)->text(); }, false},
        {"LineEdit", [](QWidget* p) { return new LineEdit(p); },
         [](QWidget* p) { return new QLineEdit(p); },
         [](QWidget* w, const QString& t) { static_cast<LineEdit*>(w)->setText(t); },
         [](QWidget* w) { return static_cast<LineEdit*>(w)->text(); }, false},
    };
    return all;
}

class TextBoxAccessibleTest : public ::testing::TestWithParam<Kind> {
  protected:
    // Declared before box because box is made as its child; the window's destructor also deletes
    // the box.
    QWidget window;
    QWidget* box = GetParam().make(&window);

    void SetUp() override {
        box->resize(300, 120);
        window.resize(320, 140);
        window.show();
        // Character rectangles and points on the screen need a window that is really shown. A
        // failure here is fatal, so the test body is skipped.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
    }
    void set(const QString& text) { GetParam().set(box, text); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(box, key, modifiers);
    }
    // End of the text: Ctrl+End in a multi-line box, End in a line.
    void toEnd(Qt::KeyboardModifiers more = Qt::NoModifier) {
        key(Qt::Key_End, (GetParam().multiLine ? Qt::ControlModifier : Qt::NoModifier) | more);
    }
};

TEST_P(TextBoxAccessibleTest, KeepsRoleNameAndStateOfTheControlItStandsFor) {
    // The Qt control lives in the same window and gets the same name and description, so role and
    // state can be compared with what Qt reports in this very run instead of with fixed values.
    QWidget* qt = GetParam().makeQt(&window);
    for (QWidget* w : {box, qt}) {
        w->setAccessibleName(QStringLiteral("Trees"));
        w->setAccessibleDescription(QStringLiteral("how many"));
    }
    QAccessibleInterface* ours = accessible(box);
    QAccessibleInterface* theirs = accessible(qt);
    // Fatal, unlike the checks after it, because a box without a text interface cannot be tested
    // any further.
    ASSERT_NE(ours->textInterface(), nullptr);
    EXPECT_NE(ours->editableTextInterface(), nullptr);
    EXPECT_EQ(ours->role(), theirs->role());
    EXPECT_EQ(ours->role(), QAccessible::EditableText);
    EXPECT_EQ(ours->text(QAccessible::Name), QStringLiteral("Trees"));
    EXPECT_EQ(ours->text(QAccessible::Description), theirs->text(QAccessible::Description));
    EXPECT_EQ(ours->state().editable, theirs->state().editable);
    EXPECT_EQ(ours->state().multiLine, theirs->state().multiLine);
    EXPECT_EQ(ours->state().focusable, theirs->state().focusable);
    EXPECT_TRUE(ours->state().selectableText);
    EXPECT_FALSE(ours->state().passwordEdit);
}

TEST_P(TextBoxAccessibleTest, ReadsSmallTextsWholeAsTheBoxReadsThem) {
    // Covers CR LF, a lone CR, a break at the end, characters of two and three UTF-8 bytes, a
    // surrogate pair, a non-breaking space, a line separator and the empty text.
    const QString texts[] = {
        QStringLiteral("(plain) 12 trees"),
        QStringLiteral("one\r\ntwo\rthree\nfour\r\n"),
        QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                          "e \xE2\x80\x93 \xF0\x9D\x84\x9E clef\r\nend"),
        QString::fromUtf8("no\xC2\xA0"
                          "break\xE2\x80\xA8line"),
        QString(),
    };
    for (const QString& text : texts) {
        set(text);
        // The expected text is what the box reads back, not what was set, so the test needs no
        // rule of its own for how each kind treats breaks. Near the end the slices ask for more
        // than is left: from the last offset, text() and mid() must both give an empty string.
        const QString read = GetParam().read(box);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(textOf(box)->characterCount(), read.size());
        EXPECT_EQ(wholeText(box), read);
        EXPECT_EQ(accessible(box)->text(QAccessible::Value), read);
        // Every slice agrees with the reading, also across a break and a surrogate pair.
        for (int from = 0; from <= read.size(); ++from)
            EXPECT_EQ(textOf(box)->text(from, from + 3), read.mid(from, 3)) << from;
    }
}

TEST_P(TextBoxAccessibleTest, FollowsCaretAndSelectionOfRealKeys) {
    set(
        QString::fromUtf8("ab \xF0\x9D\x84\x9E"
                          "cd"));  // a character of two units
    // The units are a 0, b 1, blank 2, the clef 3 and 4, c 5 and d 6, so the end is 7. Three steps
    // left go to 6, 5 and then 3, because the caret must not stop between the halves of the pair;
    // one step right with Shift selects 3 to 5.
    QAccessibleTextInterface* text = textOf(box);
    toEnd();
    EXPECT_EQ(text->cursorPosition(), 7);
    EXPECT_EQ(text->selectionCount(), 0);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(text->cursorPosition(), 3);
    key(Qt::Key_Right, Qt::ShiftModifier);
    int start = -1;
    int end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 5);
    EXPECT_EQ(text->text(start, end), QString::fromUtf8("\xF0\x9D\x84\x9E"));
    // Moving without Shift must also drop the selection, which the count of 0 checks.
    key(Qt::Key_Home, GetParam().multiLine ? Qt::ControlModifier : Qt::NoModifier);
    EXPECT_EQ(text->cursorPosition(), 0);
    EXPECT_EQ(text->selectionCount(), 0);
}

TEST_P(TextBoxAccessibleTest, MovesAndEditsTheBoxWhenAToolAsks) {
    set(QString::fromUtf8("\xC3\xA9t\xC3\xA9 here"));
    QAccessibleTextInterface* text = textOf(box);
    // The anchor is 4 and the caret 1, so this is a backward selection. Reading it back gives the
    // ends in ascending order, 1 and 4, while the caret stays at 1.
    text->setSelection(0, 4, 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(text->cursorPosition(), 1);
    // The end offset is exclusive: units 1 and 2 are replaced by one character, which takes the
    // text from 8 units to 7.
    accessible(box)->editableTextInterface()->replaceText(1, 3, QString::fromUtf8("\xC3\xA0"));
    EXPECT_EQ(GetParam().read(box), QString::fromUtf8("\xC3\xA9\xC3\xA0 here"));
    // Offset 8 lies one past the end of the 7 units left, and the text must still be added at the
    // end. Deleting unit 0 afterwards leaves the 7 units compared below.
    accessible(box)->editableTextInterface()->insertText(8, QStringLiteral("!"));
    accessible(box)->editableTextInterface()->deleteText(0, 1);
    EXPECT_EQ(GetParam().read(box), QString::fromUtf8("\xC3\xA0 here!"));
    text->setCursorPosition(2);
    EXPECT_EQ(text->cursorPosition(), 2);
}

TEST_P(TextBoxAccessibleTest, FindsWordsAndLinesAroundAnOffset) {
    set(QStringLiteral("first line\nsecond words here"));
    // The first line takes units 0 to 9 and the break unit 10, so "second" runs from 11 to 17, end
    // exclusive. These offsets hold for single-line boxes too, where the break still has to count
    // as one unit.
    QAccessibleTextInterface* text = textOf(box);
    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(13, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("second"));
    EXPECT_EQ(start, 11);
    EXPECT_EQ(end, 17);
    // The blank between two words is a piece of its own, so what follows "second" is the blank and
    // not "words".
    EXPECT_EQ(text->textAfterOffset(13, QAccessible::WordBoundary, &start, &end),
              QStringLiteral(" "));
    EXPECT_EQ(text->textAtOffset(2, QAccessible::CharBoundary, &start, &end), QStringLiteral("r"));
    // A line includes its break, which is why it ends at 11 and not 10. Single-line boxes are left
    // out.
    if (GetParam().multiLine) {
        EXPECT_EQ(text->textAtOffset(3, QAccessible::LineBoundary, &start, &end),
                  QStringLiteral("first line\n"));
        EXPECT_EQ(end, 11);
    }
}

TEST_P(TextBoxAccessibleTest, PlacesTheCharactersInView) {
    set(
        QString::fromUtf8("ab\xC3\xA9"
                          "def"));
    QAccessibleTextInterface* text = textOf(box);
    text->setCursorPosition(2);
    // The rectangle is in screen coordinates, hence the mapping of the box to global coordinates
    // before the containment check.
    const QRect rect = text->characterRect(2);
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_TRUE(QRect(box->mapToGlobal(QPoint(0, 0)), box->size()).contains(rect));
    EXPECT_LT(text->characterRect(1).left(), rect.left());
    // One pixel inside the left edge and half way down is clearly within character 2, so rounding
    // to the nearest gap between characters cannot change the answer. A point outside the box
    // gives -1.
    EXPECT_EQ(text->offsetAtPoint(rect.topLeft() + QPoint(1, rect.height() / 2)), 2);
    EXPECT_EQ(text->offsetAtPoint(box->mapToGlobal(QPoint(-5, -5))), -1);
    // Offset 6 is a valid caret position after the last character, but no character stands there,
    // so the rectangle is empty.
    EXPECT_TRUE(text->characterRect(6).isEmpty());
}

TEST_P(TextBoxAccessibleTest, StaysTrueToTheTextThroughEdits) {
    // Long enough to be held as several paragraphs, with breaks and characters of more than
    // one byte on both sides of each cut.
    QString text;
    // Each seventh line has a two-byte character on both sides of a "t" and a pair of units, so
    // byte offsets and unit offsets drift apart all through the text.
    for (int i = 0; i < 600; ++i)
        text +=
            QString::fromUtf8(i % 7 == 0 ? "\xC3\xA9t\xC3\xA9 \xF0\x9D\x84\x9E\r\n" : "plain\r\n");
    set(text);
    // Events, as a listening tool has them, bring the units along each edit on its own.
    TextBoxEvents::watch([](QAccessibleEvent*) {});
    // Compares with the box's reading at that moment, so a step need not know how much an undo or
    // a key changed. A failed ASSERT leaves only this lambda, and the later steps still run.
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const QString read = GetParam().read(box);
        ASSERT_EQ(textOf(box)->characterCount(), read.size());
        EXPECT_EQ(wholeText(box), read);
        // In a multi-line box the 600 lines first read as 86 * 7 + 514 * 6 = 3686 units, so 4095
        // and above ask past the end and must give an empty string, as mid() does. The lower bound
        // of 0 serves the last step, where the text is "w" alone and size - 3 would be -2.
        for (const int at :
             {0, 1, 4095, 4097, 5000, std::max(static_cast<int>(read.size()) - 3, 0)})
            EXPECT_EQ(textOf(box)->text(at, at + 9), read.mid(at, 9)) << at;
    };
    check("set");
    textOf(box)->setCursorPosition(1000);
    QTest::keyClicks(box, "xyz");
    check("typed");
    QTest::keyClick(box, Qt::Key_Return);
    // The character is passed as the event's text under an unknown key, since it is not ASCII and
    // has no plain key to click.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUtf8("\xC3\xBC"),
                        Qt::NoModifier);
    check("typed a break and a character of two bytes");
    // In a multi-line box five of these take back the typed character, the break and "xyz"; the
    // other 35 go on into the lines before and remove breaks there too.
    for (int i = 0; i < 40; ++i) QTest::keyClick(box, Qt::Key_Backspace);
    check("removed");
    textOf(box)->setSelection(0, 100, 4500);
    QTest::keyClick(box, Qt::Key_Q);
    check("replaced a selection over a cut");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    check("undone");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    check("redone");
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_W);
    check("replaced all");
    TextBoxEvents::watch({});
}

// The kind's name becomes the suffix of the test name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boxes, TextBoxAccessibleTest, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Long texts ----

class LongTextAccessibleTest : public ::testing::Test {
  protected:
    // Indices up to 999,999 fit the seven padded digits of record(), so every record has the same
    // length and the place of record i can be computed.
    static constexpr int kRecords = 1'000'000;
    QWidget window;

    void SetUp() override {
        window.resize(320, 140);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Record i as read back: its "\r\n" reads as "\n".
    static QString record(int i) {
        // 4 + 7 + 6 + 1 = 18 units with the break; in the stored text the break is "\r\n", which
        // makes 19 bytes.
        return QStringLiteral("tree%1 1 2 3\n").arg(i, 7, 10, QLatin1Char('0'));
    }
    // Appends to ends without clearing it, so callers pass an empty vector. The head gets no end
    // of its own and becomes part of the first record.
    static std::string records(std::vector<std::size_t>& ends, const std::string& head = {}) {
        std::string text = head;
        for (int i = 0; i < kRecords; ++i) {
            text += record(i).chopped(1).toStdString();
            text += "\r\n";
            ends.push_back(text.size());
        }
        return text;
    }
};

TEST_F(LongTextAccessibleTest, GivesExactSlicesOfAMillionRecords) {
    auto* box = new SceneTextEdit(QString(), &window);
    std::vector<std::size_t> ends;
    // One character of two bytes before them all, so that every slice is found by units.
    const std::string head = "\xC3\xA9\n";
    box->setSceneText(records(ends, head), ends);
    // This is 18, and the head reads as 2 units, so record i starts at 2 + 18 * i and the whole
    // text has 18,000,002 units.
    const int recordUnits = static_cast<int>(record(0).size());
    QAccessibleTextInterface* text = textOf(box);
    EXPECT_EQ(text->characterCount(), 2 + kRecords * recordUnits);
    // The first two records, one in the middle and the last, so that a lookup that is off by one
    // record or fails far from the start is noticed.
    for (const int i : {0, 1, 499'999, kRecords - 1}) {
        const int at = 2 + i * recordUnits;
        EXPECT_EQ(text->text(at, at + recordUnits), record(i)) << i;
        int start = -1;
        int end = -1;
        EXPECT_EQ(text->textAtOffset(at + 3, QAccessible::LineBoundary, &start, &end), record(i));
        EXPECT_EQ(start, at);
    }
    // The slice starts in the head and runs over its break into the first record.
    EXPECT_EQ(text->text(0, 4), QString::fromUtf8("\xC3\xA9\ntr"));
    // A character typed in the middle moves what follows by one unit, no more.
    box->setCursorPosition(head.size() + 10 * (record(0).size() + 1));
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUtf8("\xC3\xBC"),
                        Qt::NoModifier);
    EXPECT_EQ(text->characterCount(), 3 + kRecords * recordUnits);
    // The box was given its position in stored bytes, 3 + 10 * 19 = 193. The tool sees units: 2 +
    // 10 * 18 = 182 for the start of record 10, plus one for the typed character.
    EXPECT_EQ(text->cursorPosition(), 2 + 10 * recordUnits + 1);
    EXPECT_EQ(text->text(2 + 10 * recordUnits, 2 + 11 * recordUnits + 1),
              QString::fromUtf8("\xC3\xBC") + record(10));
    EXPECT_EQ(text->text(3 + 777 * recordUnits, 3 + 778 * recordUnits), record(777));
    // The value is the text's start, not a copy of all of it.
    const QString value = accessible(box)->text(QAccessible::Value);
    // The exact length is left open: the value must be long enough to be useful, below 1,048,576
    // units, and equal to the text's beginning.
    EXPECT_GT(value.size(), 1000);
    EXPECT_LT(value.size(), 1 << 20);
    EXPECT_EQ(value, text->text(0, static_cast<int>(value.size())));
}

TEST_F(LongTextAccessibleTest, ReadsACarriageReturnAndTheLineFeedOfTheNextRecordAsOneBreak) {
    auto* box = new SceneTextEdit(QString(), &window);
    const std::string text = "one\rtwo\r\nthree";
    const std::vector<std::size_t> ends = {4, 6};
    box->setSceneText(text, ends);
    ASSERT_EQ(box->toPlainText(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(wholeText(box), box->toPlainText());
    // The text has 14 stored characters but reads as 13, since "\r\n" is one break while the lone
    // "\r" counts one for one. The end of the stored text must therefore map to 13.
    box->setCursorPosition(text.size());
    EXPECT_EQ(textOf(box)->cursorPosition(), 13);
}

TEST_F(LongTextAccessibleTest, GivesExactSlicesOfALongLine) {
    std::vector<std::size_t> ends;
    std::string line = records(ends);
    // Each break becomes two blanks, which makes one line of 19,000,000 characters. They are
    // ASCII, so the byte offsets used to cut the expected slices are also unit offsets.
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    const auto size = static_cast<int>(line.size());
    const QString tail = QString::fromStdString(line.substr(line.size() - 40));
    const QString middle = QString::fromStdString(line.substr(line.size() / 2, 50));
    auto* longLine = new LongLineEdit(QString(), &window);
    longLine->setText(line);
    auto* lineEdit = new LineEdit(&window);
    // Comes before setText because a Qt line edit by default holds no more than 32767 characters
    // and would cut the text.
    lineEdit->setMaxLength(std::numeric_limits<int>::max());
    lineEdit->setText(QString::fromStdString(line));
    // The loop is meant for the state that showsStretch() reports, so the test stops if the long
    // text did not bring it about.
    ASSERT_TRUE(lineEdit->showsStretch());
    for (QWidget* box : {static_cast<QWidget*>(longLine), static_cast<QWidget*>(lineEdit)}) {
        QAccessibleTextInterface* text = textOf(box);
        EXPECT_EQ(text->characterCount(), size);
        EXPECT_EQ(text->text(size - 40, size), tail);
        EXPECT_EQ(text->text(size / 2, size / 2 + 50), middle);
        EXPECT_FALSE(accessible(box)->state().passwordEdit);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(text->cursorPosition(), size - 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        EXPECT_EQ(start, size - 1);
        EXPECT_EQ(end, size);
        // End has scrolled the view to the end of the line, so the last character has a place on
        // the screen, while the one in the middle is out of view and has an empty rectangle.
        const QRect last = text->characterRect(size - 1);
        ASSERT_FALSE(last.isEmpty());
        EXPECT_EQ(text->offsetAtPoint(last.topLeft() + QPoint(1, last.height() / 2)), size - 1);
        EXPECT_TRUE(text->characterRect(size / 2).isEmpty());
    }
}

// ---- Events ----

struct Seen {
    QAccessible::Event type;
    int position;
    // Depends on the type: the text inserted or removed, "removed>inserted" for an update, the
    // selection's end as a number, and empty for a caret move.
    QString text;
    // Lets a whole recorded sequence be compared with the expected one in a single check, order
    // included.
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "{" << static_cast<int>(seen.type) << ", " << seen.position << ", \""
         << seen.text.toStdString() << "\"}";
}

class TextBoxEventsTest : public ::testing::TestWithParam<Kind> {
  protected:
    QWidget window;
    QWidget* box = GetParam().make(&window);
    std::vector<Seen> seen;

    void SetUp() override {
        box->resize(300, 120);
        window.resize(320, 140);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        // Set before the watcher is installed, so the events of this first text are not recorded.
        GetParam().set(box, QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
        TextBoxEvents::watch([this](QAccessibleEvent* event) {
            // The watcher hears of other objects too, and those events would upset the exact
            // sequences the tests expect.
            if (event->object() != box) return;
            Seen s{event->type(), -1, {}};
            switch (event->type()) {
                case QAccessible::TextInserted: {
                    auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
                    s.position = e->changePosition();
                    s.text = e->textInserted();
                    break;
                }
                case QAccessible::TextRemoved: {
                    auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
                    s.position = e->changePosition();
                    s.text = e->textRemoved();
                    break;
                }
                case QAccessible::TextUpdated: {
                    auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
                    s.position = e->changePosition();
                    s.text = e->textRemoved() + u'>' + e->textInserted();
                    break;
                }
                case QAccessible::TextSelectionChanged: {
                    auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
                    s.position = e->selectionStart();
                    s.text = QString::number(e->selectionEnd());
                    break;
                }
                case QAccessible::TextCaretMoved:
                    s.position = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
                    break;
                // Returns instead of breaking, so that other event types are not recorded at all.
                default:
                    return;
            }
            seen.push_back(s);
        });
    }
    // The watcher holds a pointer to this fixture and must be gone before the fixture is
    // destroyed. GoogleTest runs TearDown even after a failed assertion in the test body.
    void TearDown() override { TextBoxEvents::watch({}); }
};

TEST_P(TextBoxEventsTest, TellsOfTypingCaretAndSelection) {
    const bool multi = GetParam().multiLine;
    QTest::keyClick(box, Qt::Key_End, multi ? Qt::ControlModifier : Qt::NoModifier);
    QTest::keyClicks(box, "ab");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_X);
    // The starting text has 3 units, so End gives caret 3. Text events come before the caret move
    // they cause, and a selection event comes before the caret too. Typing x over the selected "a"
    // is one update, not a removal and an insertion, followed by the now empty selection 4 to 4
    // and the caret at 4.
    const std::vector<Seen> expected = {
        {QAccessible::TextCaretMoved, 3, {}},
        {QAccessible::TextInserted, 3, QStringLiteral("a")},
        {QAccessible::TextCaretMoved, 4, {}},
        {QAccessible::TextInserted, 4, QStringLiteral("b")},
        {QAccessible::TextCaretMoved, 5, {}},
        {QAccessible::TextRemoved, 4, QStringLiteral("b")},
        {QAccessible::TextCaretMoved, 4, {}},
        {QAccessible::TextSelectionChanged, 3, QStringLiteral("4")},
        {QAccessible::TextCaretMoved, 3, {}},
        {QAccessible::TextUpdated, 3, QStringLiteral("a>x")},
        {QAccessible::TextSelectionChanged, 4, QStringLiteral("4")},
        {QAccessible::TextCaretMoved, 4, {}},
    };
    EXPECT_EQ(seen, expected);
}

TEST_P(TextBoxEventsTest, TellsOfUndoAndOfANewTextInBoundedEvents) {
    QTest::keyClick(box, Qt::Key_End, GetParam().multiLine ? Qt::ControlModifier : Qt::NoModifier);
    QTest::keyClicks(box, "z");
    // Forgets the events of the End key and of the typing, so that front() is the first event of
    // the undo.
    seen.clear();
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().type, QAccessible::TextUpdated);
    // An undo is told as the whole text before and after, not as the one letter that went away.
    EXPECT_EQ(seen.front().text, QString::fromUtf8("\xC3\xA9t\xC3\xA9z>\xC3\xA9t\xC3\xA9"));
    seen.clear();
    const std::string huge(3 * TextBoxEvents::kEventText, 'q');
    GetParam().set(box, QString::fromStdString(huge));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().type, QAccessible::TextUpdated);
    // 3 units of the old text, the ">" put in by the watcher, and the new text cut to kEventText
    // although three times as much was set.
    EXPECT_EQ(seen.front().text.size(), 3 + 1 + TextBoxEvents::kEventText);
}

// LineEdit's events are its line edit's own, which Qt sends only to an active tool.
INSTANTIATE_TEST_SUITE_P(Boxes, TextBoxEventsTest,
                         ::testing::ValuesIn(std::vector<Kind>(kinds().begin(), kinds().end() - 1)),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillow
