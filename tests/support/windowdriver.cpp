// SPDX-License-Identifier: MIT
#include "support/windowdriver.h"

#include "textbox/longlineedit.h"
#include "textbox/richtextbox.h"
#include "textbox/scenetextedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace quillow::testing {

// Looks each control up afresh by its name on every call, then reads its state or sends it mouse
// and key events. The window pointer is the only state kept: it must be set before a lookup that
// names no other parent, and the window must outlive its use here.
QWidget& WindowDriver::window() const {
    if (mWindow == nullptr) throw std::logic_error("no window to drive");
    return *mWindow;
}

std::string WindowDriver::text(std::string_view name) const {
    QWidget& box = control(name);
    if (auto* line = dynamic_cast<QLineEdit*>(&box)) return line->text().toStdString();
    if (auto* line = dynamic_cast<LongLineEdit*>(&box)) return line->text().toStdString();
    // This box and RichTextBox need casts of their own, as neither is a QPlainTextEdit.
    if (auto* scene = dynamic_cast<SceneTextEdit*>(&box)) return scene->sceneText().toStdString();
    if (auto* rich = dynamic_cast<RichTextBox*>(&box)) return rich->text().toStdString();
    if (auto* plain = dynamic_cast<QPlainTextEdit*>(&box))
        return plain->toPlainText().toStdString();
    throw std::logic_error("no text control " + std::string(name));
}

bool WindowDriver::checked(std::string_view name) const {
    return control<QAbstractButton>(name).isChecked();
}

// Reads the control's own hidden flag, so one inside a hidden parent still counts as shown.
bool WindowDriver::shown(std::string_view name) const { return !control(name).isHidden(); }

void WindowDriver::click(std::string_view name, QWidget* in) const {
    auto& button = control<QAbstractButton>(name, in);
    // A check box 20 pixels high is clicked at (6, 10), by its left edge.
    const QPoint at = qobject_cast<QPushButton*>(&button) ? button.rect().center()
                                                          : QPoint(6, button.height() / 2);
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, at);
}

void WindowDriver::type(std::string_view name, const QString& typed) const {
    auto& line = control<QLineEdit>(name);
    line.selectAll();
    // keyClicks with an empty text presses nothing and would leave the selected old text.
    if (typed.isEmpty())
        QTest::keyClick(&line, Qt::Key_Delete);
    else
        QTest::keyClicks(&line, typed);
}

// Emits textChanged but, unlike type(), no textEdited.
void WindowDriver::setText(std::string_view name, const QString& text) const {
    control<QLineEdit>(name).setText(text);
}

}  // namespace quillow::testing
