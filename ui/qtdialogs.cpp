// SPDX-License-Identifier: MIT
#include "ui/qtdialogs.h"

#include "ui/controlfactory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <limits>

namespace quillow {
namespace {

const QString kProgramTitle = QStringLiteral("Quillow");
constexpr int kLongestText = std::numeric_limits<int>::max();

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

class InputDropper : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override { return isUserInput(event->type()); }
};

// Keys and clicks given while a run kept the window busy wait in the queue, and the dialog's
// own loop would hand them to the dialog: a Return typed ahead would answer a question the
// user never saw. They were meant for the window, so they are dropped before it opens.
void dropTypeAhead() {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return;
    InputDropper dropper;
    app->installEventFilter(&dropper);
    // The window system's events reach the application's queue in one round and are handled
    // in the next.
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
    app->removeEventFilter(&dropper);
}

}  // namespace

std::string QtDialogs::promptText(std::string_view prompt, std::optional<std::string_view> title,
                                  std::optional<std::string_view> defaultText) {
    QInputDialog dialog(mParent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title ? toQString(*title) : kProgramTitle);
    dialog.setLabelText(toQString(prompt));
    dialog.setTextValue(defaultText ? toQString(*defaultText) : QString());
    // An answer is any text; the edit line would cut a pasted one at 32767 characters.
    if (auto* line = dialog.findChild<QLineEdit*>()) line->setMaxLength(kLongestText);
    dropTypeAhead();
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.textValue().toStdString();
}

bool QtDialogs::askYesNo(std::string_view message) {
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, toQString(message),
                    QMessageBox::Yes | QMessageBox::No, mParent);
    box.setDefaultButton(QMessageBox::Yes);
    dropTypeAhead();
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::showFailure(std::string_view message) {
    QMessageBox box(QMessageBox::Warning, kProgramTitle, toQString(message), QMessageBox::Ok,
                    mParent);
    dropTypeAhead();
    box.exec();
}

}  // namespace quillow
