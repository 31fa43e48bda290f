// SPDX-License-Identifier: MIT
// Each box read and driven through its Qt base class: what the base's API answers is true of
// the box, and what the box is not (a QPlainTextEdit, whose document would read empty) no
// cast or meta-object call finds.
#include "textbox/lineedit.h"
#include "textbox/longlineedit.h"
#include "textbox/richtextbox.h"
#include "textbox/scenetextedit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

namespace quillow {
namespace {

struct BoxCase {
    const char* name;
    const char* className;
    const char* base;  // the Qt class the box really is
    std::function<QWidget*(const QString&)> make;
    std::function<QString(QWidget&)> text;
};

const QString kText = QStringLiteral("first line\nsecond line\nthird");

const BoxCase kBoxes[] = {
    {"Text1 of the main window", "QPlainTextEdit", "QAbstractScrollArea",
     [](const QString& text) { return new SceneTextEdit(text); },
     [](QWidget& w) { return static_cast<SceneTextEdit&>(w).sceneText(); }},
    {"RichTextBox1", "quillow::RichTextBox", "QAbstractScrollArea",
     [](const QString& text) {
         auto* box = new RichTextBox;
         box->setText(text);
         return box;
     },
     [](QWidget& w) { return static_cast<RichTextBox&>(w).text(); }},
    {"Text1 of the map window", "quillow::LongLineEdit", "QWidget",
     [](const QString& text) { return new LongLineEdit(text); },
     [](QWidget& w) { return static_cast<LongLineEdit&>(w).text(); }},
    {"a single-line box", "QLineEdit", "QLineEdit",
     [](const QString& text) { return new LineEdit(text); },
     [](QWidget& w) { return static_cast<QLineEdit&>(w).text(); }},
};

class BaseClassTest : public ::testing::TestWithParam<BoxCase> {
  protected:
    std::unique_ptr<QWidget> box;

    void SetUp() override {
        box.reset(GetParam().make(kText));
        box->resize(300, 120);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        box->setFocus();
    }
};

TEST_P(BaseClassTest, CastsAndClassNamesTellWhatTheBoxIs) {
    const BoxCase& c = GetParam();
    QObject* object = box.get();
    EXPECT_STREQ(object->metaObject()->className(), c.className);
    EXPECT_TRUE(object->inherits(c.base));
    // None of them keeps its text in a document a QPlainTextEdit pointer would read.
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(object), nullptr);
    EXPECT_EQ(dynamic_cast<QPlainTextEdit*>(object), nullptr);
    EXPECT_FALSE(object->inherits("QPlainTextEdit"));
}

TEST_P(BaseClassTest, TheMetaObjectsCallsReachTheBoxOrNothing) {
    const BoxCase& c = GetParam();
    // A property of the kind of box reads its text, or there is none to read.
    const QVariant text = box->property("plainText");
    if (text.isValid()) {
        EXPECT_EQ(text.toString(), c.text(*box));
    }
    const QVariant lineText = box->property("text");
    if (lineText.isValid()) {
        EXPECT_EQ(lineText.toString(), c.text(*box));
    }
    // Select all by name selects the box's text where the base has such a slot; the key does
    // everywhere, and copy then gives the text.
    QMetaObject::invokeMethod(box.get(), "selectAll");
    QTest::keyClick(box.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), c.text(*box));
}

TEST_P(BaseClassTest, TheScrollAreasBarFollowsTheText) {
    auto* area = qobject_cast<QAbstractScrollArea*>(box.get());
    if (area == nullptr) GTEST_SKIP() << "not a scroll area";
    QString many;
    for (int i = 0; i < 200; ++i) many += QStringLiteral("line %1\n").arg(i);
    box.reset(GetParam().make(many));
    area = qobject_cast<QAbstractScrollArea*>(box.get());
    area->resize(300, 120);
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area));
    QScrollBar* bar = area->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // Ctrl+End through the base's event handling shows the end: the bar is at its end.
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BaseClassTest, ::testing::ValuesIn(kBoxes), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

}  // namespace
}  // namespace quillow
