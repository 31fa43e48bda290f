// SPDX-License-Identifier: MIT
#include "ui/qtdialogs.h"

#include "ui/controlfactory.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <limits>

namespace quillow {
namespace {

const QString kProgramTitle = QStringLiteral("Quillow");
constexpr int kLongestText = std::numeric_limits<int>::max();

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
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.textValue().toStdString();
}

bool QtDialogs::askYesNo(std::string_view message) {
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, toQString(message),
                    QMessageBox::Yes | QMessageBox::No, mParent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::showFailure(std::string_view message) {
    QMessageBox box(QMessageBox::Warning, kProgramTitle, toQString(message), QMessageBox::Ok,
                    mParent);
    box.exec();
}

}  // namespace quillow
