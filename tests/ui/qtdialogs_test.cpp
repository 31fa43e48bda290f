// SPDX-License-Identifier: MIT
// The real QInputDialog and QMessageBox, driven by real key presses and clicks.
#include "ui/qtdialogs.h"

#include "field/fieldgenerator.h"
#include "modaldriver.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "textbox/scenetextedit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillow {
namespace {

using testing::ModalDriver;

// Real key presses; characters beyond ASCII come as key events carrying their text.
void typeInto(QWidget& widget, const QString& typed) {
    for (const QChar c : typed) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(&widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Filled in while a dialog is open and read by the test after it has closed. For a message box,
// label holds "warning" or "plain" according to the icon.
struct Seen {
    std::string kind, title, label, text;
};

// Records what a dialog shows, then types into its edit line and presses a button.
ModalDriver::Action answerPrompt(Seen& seen, const QString& typed, bool ok = true) {
    // The returned action runs later, inside the dialog's own event loop, so typed and ok are
    // copied. seen is held by reference and must outlive the driver that holds the action.
    return [&seen, typed, ok](QWidget& modal) {
        auto* dialog = qobject_cast<QInputDialog*>(&modal);
        // The class name is recorded before the cast is checked, so a dialog of another type
        // leaves its name in kind for the test to report, and no button is pressed.
        seen.kind = modal.metaObject()->className();
        if (dialog == nullptr) return;
        seen.title = dialog->windowTitle().toStdString();
        seen.label = dialog->labelText().toStdString();
        seen.text = dialog->textValue().toStdString();
        auto* line = dialog->findChild<QLineEdit*>();
        // Selecting everything makes the first key replace the default text. With a default of
        // "200", typing "150" gives "150" and not "200150".
        line->selectAll();
        typeInto(*line, typed);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    };
}

// The message-box counterpart of answerPrompt: it records what is shown, then clicks the given
// standard button, which the box must have.
ModalDriver::Action pressInBox(Seen& seen, QMessageBox::StandardButton which) {
    return [&seen, which](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        seen.kind = modal.metaObject()->className();
        if (box == nullptr) return;
        seen.title = box->windowTitle().toStdString();
        seen.text = box->text().toStdString();
        seen.label = box->icon() == QMessageBox::Warning ? "warning" : "plain";
        QTest::mouseClick(box->button(which), Qt::LeftButton);
    };
}

// Keys the user types while a run keeps the window busy. They wait in the queue and go to
// whatever has the focus once they are handled, as the window system routes them: the open
// dialog, if one is up by then.
class TypeAhead : public QObject {
  public:
    // Posts a press and a release per character to this object, where they wait until an event
    // loop runs. A '\r' becomes the Return key without text. "oak\r" makes eight events.
    explicit TypeAhead(const QString& typed) {
        for (const QChar c : typed) {
            const int key = c == QLatin1Char('\r') ? int(Qt::Key_Return) : int(Qt::Key_unknown);
            const QString text = c == QLatin1Char('\r') ? QString() : QString(c);
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(this, new QKeyEvent(type, key, Qt::NoModifier, text));
        }
    }
    int delivered() const { return mDelivered; }

  protected:
    // Receives the queued keys and passes them on to the open dialog. Other events take the normal
    // QObject path.
    bool event(QEvent* event) override {
        auto* key = dynamic_cast<QKeyEvent*>(event);
        if (key == nullptr) return QObject::event(event);
        QWidget* modal = QApplication::activeModalWidget();
        // Qt deletes a posted event once it is delivered, so the key is put back in the queue as a
        // clone. It comes round again until a modal dialog is up.
        if (modal == nullptr) {
            // Not yet handled: no dialog is up to receive it.
            QCoreApplication::postEvent(this, key->clone());
            return true;
        }
        // sendEvent delivers at once and takes no ownership, so a copy on the stack is enough. A
        // dialog without a focus widget gets the key itself.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
        QCoreApplication::sendEvent(modal->focusWidget() ? modal->focusWidget() : modal, &copy);
        // Presses and releases both count, so one character that gets through adds two.
        ++mDelivered;
        return true;
    }

  private:
    int mDelivered = 0;
};

class RealDialogs : public ::testing::Test, protected testing::WindowDriver {
  protected:
    // names and random are declared before form because members are built in this order and form
    // is constructed from both.
    ObjectNameList names;
    RandomSource random;
    Form1 form{names, random};

    void SetUp() override {
        drive(form);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QString text1() { return control<SceneTextEdit>("Text1").sceneText(); }
};

TEST_F(RealDialogs, AddObjectTypesIntoTheInputDialog) {
    Seen prompt;
    // The driver has to exist before the click: the click returns after the dialog has closed, so
    // the answer must already be waiting.
    ModalDriver driver({answerPrompt(prompt, QString::fromUtf8("birch \xC3\xA9"))});
    click("Command2");
    EXPECT_TRUE(driver.allDone());
    EXPECT_TRUE(driver.stuck().empty());
    EXPECT_EQ(prompt.kind, "QInputDialog");
    EXPECT_EQ(prompt.title, "Quillow");
    EXPECT_EQ(prompt.label, "What is the EXACT name of the object?");
    EXPECT_EQ(prompt.text, "");
    ASSERT_EQ(names.count(), 2);
    EXPECT_EQ(names.names()[1], "birch \xC3\xA9");
    auto* list = &control<QListWidget>("List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), QString::fromUtf8("birch \xC3\xA9"));
}

TEST_F(RealDialogs, APastedAnswerIsKeptWhole) {
    // Longer than the 32767 characters an edit line holds by default.
    const QString pasted = QString(40000, QLatin1Char('n')) + QStringLiteral("end");
    ModalDriver driver({[&pasted](QWidget& modal) {
        auto* dialog = qobject_cast<QInputDialog*>(&modal);
        if (dialog == nullptr) return;
        // The text is set in one step, as a paste would do it, so all 40003 characters meet the
        // line's length limit at once.
        dialog->findChild<QLineEdit*>()->setText(pasted);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    }});
    click("Command3");
    EXPECT_TRUE(driver.allDone());
    // Comparing inside EXPECT_TRUE keeps a failure message down to the size instead of printing
    // both long strings.
    EXPECT_TRUE(names.names()[0] == pasted.toStdString()) << names.names()[0].size();
}

TEST_F(RealDialogs, CancelGivesTheEmptyName) {
    Seen prompt;
    // Text is typed before Cancel is pressed, so an empty name shows that the typed text was
    // dropped.
    ModalDriver driver({answerPrompt(prompt, "typed, then cancelled", false)});
    click("Command3");
    EXPECT_TRUE(driver.allDone());
    EXPECT_EQ(prompt.label, "What is the new object?");
    EXPECT_EQ(names.names()[0], "");
}

TEST_F(RealDialogs, SinePromptThenQuestionAnsweredNo) {
    setText("Text2", "0");
    click("Check4");
    click("chkAltitude");
    click("optSine");
    Seen prompt;
    Seen question;
    // The actions are used in the order the dialogs open: the frequency prompt first, then the
    // question about the output.
    ModalDriver driver({answerPrompt(prompt, "150"), pressInBox(question, QMessageBox::No)});
    click("Command1");
    EXPECT_TRUE(driver.allDone());
    EXPECT_TRUE(driver.stuck().empty());
    EXPECT_EQ(prompt.title, "Sine Frequency");
    EXPECT_EQ(prompt.label, "What frequency would you like the sine wave at?  recommended 100-300");
    EXPECT_EQ(prompt.text, "200");  // the default, before typing
    EXPECT_EQ(question.kind, "QMessageBox");
    EXPECT_EQ(question.text, kOutputQuestion);
    EXPECT_EQ(question.title, "Quillow");
    EXPECT_THAT(text1().toStdString(), ::testing::StartsWith(" objectelement { \"eobject0\""));
}

TEST_F(RealDialogs, YesAsksForThePathAndSaves) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("scene.txt");
    setText("Text2", "1");
    Seen question;
    Seen prompt;
    ModalDriver driver({pressInBox(question, QMessageBox::Yes), answerPrompt(prompt, path)});
    click("Command1");
    EXPECT_TRUE(driver.allDone());
    EXPECT_EQ(prompt.label, kSavePathPrompt);
    EXPECT_EQ(prompt.title, "Quillow");
    EXPECT_EQ(prompt.text, "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so each "\r\n" pair reaches the count as it was
    // written.
    EXPECT_EQ(file.readAll().count("\r\n"), 2);
    // The box still holds its starting text: a run saved to a file is not shown in it as well.
    EXPECT_EQ(text1(), "Text1");
}

TEST_F(RealDialogs, FailureShowsAWarningBox) {
    setText("Text2", "many");
    Seen warning;
    ModalDriver driver({pressInBox(warning, QMessageBox::Ok)});
    click("Command1");
    EXPECT_TRUE(driver.allDone());
    EXPECT_EQ(warning.kind, "QMessageBox");
    EXPECT_EQ(warning.label, "warning");
    EXPECT_EQ(warning.text, "\"# of Trees\": \"many\" is not a number.");
    EXPECT_EQ(text1(), "Text1");
}

// Keys typed while the run was busy were meant for the window; none answers a dialog the user
// has not seen.
TEST_F(RealDialogs, TypeAheadDoesNotAnswerTheQuestion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("typed.txt");
    setText("Text2", "3");
    // The keys are queued before the click. typed has to live until the run is over, because
    // destroying a QObject discards the events posted to it.
    const TypeAhead typed("\r" + path + "\r");
    Seen question;
    ModalDriver driver({pressInBox(question, QMessageBox::No)});
    click("Command1");
    EXPECT_TRUE(driver.allDone());
    EXPECT_TRUE(driver.stuck().empty());
    EXPECT_EQ(question.kind, "QMessageBox");
    EXPECT_EQ(question.text, kOutputQuestion);
    // The first Return could have pressed the question's default button, and the path with the
    // second Return could have answered the save prompt. A count of zero shows that no key reached
    // a dialog.
    EXPECT_EQ(typed.delivered(), 0);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_THAT(text1().toStdString(), ::testing::StartsWith(" objectelement { \"eobject0\""));
}

TEST_F(RealDialogs, TypeAheadDoesNotAnswerAPrompt) {
    const TypeAhead typed("oak\r");
    Seen prompt;
    ModalDriver driver({answerPrompt(prompt, "birch")});
    click("Command3");
    EXPECT_TRUE(driver.allDone());
    EXPECT_EQ(prompt.label, "What is the new object?");
    // answerPrompt replaces whatever is in the line, so a stray "oak" would not show in the final
    // name. The text recorded before typing has to be checked too.
    EXPECT_EQ(prompt.text, "");
    EXPECT_EQ(typed.delivered(), 0);
    EXPECT_EQ(names.names()[0], "birch");
}

}  // namespace
}  // namespace quillow
