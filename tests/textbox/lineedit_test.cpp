// SPDX-License-Identifier: MIT
#include "textbox/lineedit.h"

#include "support/droptext.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillow {
namespace {

class LineEditTest : public ::testing::Test {
  protected:
    LineEdit box{QStringLiteral("5")};

    void SetUp() override {
        box.setMaxLength(std::numeric_limits<int>::max());
        box.resize(81, 19);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
    }
};

// A box holding a pasted run kept the program busy: every paint laid out the whole text. The
// box shows it a stretch at a time, edits it with the keys and goes back to a plain line edit
// once the text is short again.
TEST_F(LineEditTest, APastedTextOfMegabytesIsShownAStretchAtATime) {
    const QString pasted(2'000'000, u'7');
    QApplication::clipboard()->setText(pasted);
    QSignalSpy changes(&box, &QLineEdit::textChanged);
    box.end(false);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), u'5' + pasted);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(box.showsStretch());
    EXPECT_LT(box.inputMethodQuery(Qt::ImSurroundingText).toString().size(), 1000);
    EXPECT_FALSE(box.grab().isNull());

    QTest::keyClicks(&box, "x");
    QTest::keyClick(&box, Qt::Key_Left);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), u'5' + pasted.left(pasted.size() - 1) + u'x');
    QTest::keyClick(&box, Qt::Key_Home);
    QTest::keyClick(&box, Qt::Key_Delete);
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&box, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(box.selectedText(), "77");
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "77");
    // Another program asks for the bytes.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")), "77");
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), box.text());

    QTest::keyClicks(&box, "12");
    EXPECT_EQ(box.text(), "12");
    EXPECT_FALSE(box.showsStretch());
    EXPECT_EQ(box.echoMode(), QLineEdit::Normal);
    // Typing over the long text replaced it in one step, which undo does not keep.
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.text(), "1");
}

// Text1's records dragged into "# of Trees": a long text dropped in goes in at once, as a
// paste of it does, and so does a drop onto a long text.
TEST_F(LineEditTest, ALongTextDroppedInGoesInAtOnce) {
    const QString dropped(100'000, u'7');
    ASSERT_TRUE(testing::dropText(box, QPoint(box.width() - 3, 9), dropped));
    EXPECT_EQ(box.text(), u'5' + dropped);
    EXPECT_TRUE(box.showsStretch());
    ASSERT_TRUE(testing::dropText(box, QPoint(2, 9), QStringLiteral("x")));
    EXPECT_EQ(box.text(), u'x' + (u'5' + dropped));
}

// With a long text the box edits by its own keys; runs of them, drawn from a fixed seed, do
// what they do in a plain line edit holding the same text.
TEST_F(LineEditTest, RandomKeysOnALongTextEditAsInAPlainLineEdit) {
    QString text;
    while (text.size() < LineEdit::kLongText + 100) text += QString::fromUtf8("ab \xC3\xA9 ");
    QLineEdit plain;
    plain.setMaxLength(std::numeric_limits<int>::max());
    plain.resize(box.size());
    plain.show();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Left, {}},      {Qt::Key_Right, {}},  {Qt::Key_Left, Qt::ShiftModifier},
        {Qt::Key_Backspace, {}}, {Qt::Key_Delete, {}}, {Qt::Key_Right, Qt::ShiftModifier},
        {Qt::Key_Home, {}},      {Qt::Key_End, {}},
    };
    std::uint32_t seed = 2024;
    const auto draw = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (QLineEdit* target : {static_cast<QLineEdit*>(&box), &plain}) {
        target->setText(text);
        target->setCursorPosition(static_cast<int>(text.size() / 2));
    }
    ASSERT_TRUE(box.showsStretch());
    for (int step = 0; step < 200; ++step) {
        const std::uint32_t pick = draw(std::size(keys) + 1);
        for (QLineEdit* target : {static_cast<QLineEdit*>(&box), &plain}) {
            target->setFocus();
            if (pick < std::size(keys))
                QTest::keyClick(target, keys[pick].first, keys[pick].second);
            else
                QTest::keyClicks(target, "x");
        }
        ASSERT_EQ(box.text(), plain.text()) << "after step " << step << ", key " << pick;
        ASSERT_EQ(box.cursorPosition(), plain.cursorPosition())
            << "after step " << step << ", key " << pick << ", selected "
            << plain.selectedText().size();
        ASSERT_EQ(box.selectedText(), plain.selectedText()) << "after step " << step;
    }
}

}  // namespace
}  // namespace quillow
