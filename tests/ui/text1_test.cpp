// SPDX-License-Identifier: MIT
// Text1 of the main window showing a run: the scene text box inside the real window.
#include "field/fieldgenerator.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "textbox/scenetextedit.h"
#include "ui/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace quillow {
namespace {

// ---- Text1 of the main window after a run ----

TEST(SceneTextInForm1, LongRunIsShownOneBlockPerRecordAndReadsBackExactly) {
    ObjectNameList names;
    names.replaceFirstName("\xC3\xA9rable");
    RandomSource random{[] { return std::uint64_t{7}; }};
    testing::ScriptedDialogs dialogs;
    Form1 form(names, random);
    form.setDialogs(&dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const testing::WindowDriver window(form);
    window.setText("Text2", QStringLiteral("1999"));
    window.control<QAbstractButton>("Check1").setChecked(true);
    dialogs.yesNo = {false};
    window.click("Command1");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];

    FieldInputs settings;
    settings.count = "1999";
    settings.multipleObjects = true;
    testing::ScriptedDialogs coreDialogs;
    coreDialogs.yesNo = {false};
    testing::MemoryFileWriter files;
    RandomSource fresh{[] { return std::uint64_t{7}; }};
    const SceneText expected =
        FieldGenerator(settings, coreDialogs, names, fresh, files).run().scene;

    auto* text1 = &window.control<SceneTextEdit>("Text1");
    EXPECT_EQ(text1->blockCount(), 2000);
    EXPECT_EQ(text1->sceneText().toStdString(), expected.text);
    text1->selectAll();
    text1->copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected.text);
    // It scrolls: the last record can be brought into view.
    text1->verticalScrollBar()->setValue(text1->verticalScrollBar()->maximum());
    EXPECT_GT(text1->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace quillow
