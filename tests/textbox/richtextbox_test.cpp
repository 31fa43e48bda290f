// SPDX-License-Identifier: MIT
#include "textbox/richtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace quillow {
namespace {

// A dump-like text: cells "(x h y) " with no line break, `cells` of them.
QString cellsText(int cells) {
    QString text;
    for (int i = 0; i < cells; ++i) text += QStringLiteral("(%1 7 %2) ").arg(i / 100).arg(i % 100);
    return text;
}

class RichTextBoxTest : public ::testing::Test {
  protected:
    RichTextBox box;

    void SetUp() override {
        box.resize(300, 200);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
    }
    void placeCursor(int position) { box.setCursorPosition(static_cast<std::uint64_t>(position)); }
    void select(int from, int to) {
        box.setSelection(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to));
    }
};

TEST_F(RichTextBoxTest, ALongLineIsHeldInBlocksAndReadBackExactly) {
    const QString text = cellsText(20000);
    box.setText(text);
    EXPECT_EQ(box.text(), text);
    EXPECT_GE(box.blockCount(), text.size() / RichTextBox::kBlockLength);
    const JoinedText& held = box.joinedText();
    for (int b = 0; b < held.paragraphCount(); ++b) {
        ASSERT_LE(held.paragraph(b).size(), RichTextBox::kBlockLength);
        // Blocks end after a blank, where the line would wrap anyway.
        if (b + 1 < held.paragraphCount()) {
            ASSERT_TRUE(held.paragraph(b).ends_with(' '));
        }
    }

    // Select all and copy give the same characters.
    box.selectAll();
    box.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST_F(RichTextBoxTest, LineBreaksAndTextWithoutBlanksSurviveTheRoundTrip) {
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"empty", QString()},
        {"short", QStringLiteral("RichTextBox1")},
        {"breaks", QStringLiteral("a\nb\n\nc\n")},
        {"no blanks", QString(3 * RichTextBox::kBlockLength + 5, u'x')},
        {"a break inside a long line", cellsText(3000) + u'\n' + cellsText(3000)},
    };
    for (const Case& c : cases) {
        box.setText(c.text);
        EXPECT_EQ(box.text(), c.text) << c.name;
    }
    box.setText(QStringLiteral("one\r\ntwo\rthree"));
    EXPECT_EQ(box.text(), "one\ntwo\nthree");
}

TEST_F(RichTextBoxTest, CopyOfASelectionAcrossBlocksGivesTheJoinedCharacters) {
    const QString text = cellsText(4000) + u'\n' + cellsText(10);
    box.setText(text);
    for (const auto& [from, to] : {std::pair{10, 9000}, std::pair{4095, 4097},
                                   std::pair{static_cast<int>(text.indexOf('\n')) - 3,
                                             static_cast<int>(text.indexOf('\n')) + 4}}) {
        select(from, to);
        box.copy();
        EXPECT_EQ(QApplication::clipboard()->text(), text.mid(from, to - from))
            << from << ".." << to;
    }
}

TEST_F(RichTextBoxTest, TypingAtAJoinEditsTheTextTheUserSees) {
    const QString text = cellsText(2000);
    box.setText(text);
    // The start of the second block, which joins the first.
    const int join = static_cast<int>(box.joinedText().paragraphStart(1));
    const int index = join;

    placeCursor(join);
    QTest::keyClick(&box, Qt::Key_Backspace);  // deletes the blank before the join
    QString expected = text;
    expected.remove(index - 1, 1);
    EXPECT_EQ(box.text(), expected);

    box.setText(text);
    placeCursor(index);                     // the end of the first block
    QTest::keyClick(&box, Qt::Key_Delete);  // deletes the first character after the join
    expected = text;
    expected.remove(index, 1);
    EXPECT_EQ(box.text(), expected);

    box.setText(text);
    placeCursor(join);
    QTest::keyClick(&box, Qt::Key_Return);  // a typed break is a real one
    QTest::keyClicks(&box, "z");
    expected = text;
    expected.insert(index, QStringLiteral("\nz"));
    EXPECT_EQ(box.text(), expected);

    // Deleting a selection across joins leaves the rest joined.
    box.setText(text);
    select(100, 9000);
    QTest::keyClick(&box, Qt::Key_Delete);
    expected = text;
    expected.remove(100, 8900);
    EXPECT_EQ(box.text(), expected);
}

TEST_F(RichTextBoxTest, PastedTextKeepsItsBreaksAndIsSplitLikeSetText) {
    box.setText(QStringLiteral("ab"));
    placeCursor(1);
    const QString pasted = cellsText(1500) + QStringLiteral("\r\nend");
    QApplication::clipboard()->setText(pasted);
    box.paste();
    EXPECT_EQ(box.text(),
              u'a' + QString(pasted).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + u'b');
    EXPECT_GT(box.blockCount(), 3);
}

// A paste of more than 16 million characters never finished; it is cut into paragraphs like
// a text set whole.
TEST_F(RichTextBoxTest, APasteOfSeventeenMillionCharactersIsTakenWhole) {
    box.setText(QStringLiteral("[]"));
    QString pasted;
    pasted.reserve(17'000'000);
    while (pasted.size() < 17'000'000) pasted += QStringLiteral("(12 0 345) ");
    QApplication::clipboard()->setText(pasted);
    placeCursor(1);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), u'[' + pasted + u']');
    EXPECT_EQ(box.cursorPosition(), static_cast<std::uint64_t>(pasted.size()) + 1);
    EXPECT_GE(box.blockCount(), pasted.size() / RichTextBox::kBlockLength);
    EXPECT_FALSE(box.grab().isNull());
}

}  // namespace
}  // namespace quillow
