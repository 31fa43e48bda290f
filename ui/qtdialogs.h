// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace quillow {

// The real dialogs: a QInputDialog for prompts, a QMessageBox with Yes and No for questions
// and a warning box for failures, all modal over `parent`. Where a prompt or question has no
// title of its own, the window title is the program's name. Input that was waiting before a
// dialog opens is dropped, so that only what the user gives the dialog answers it.
class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(QWidget* parent = nullptr) : mParent(parent) {}

    std::string promptText(std::string_view prompt, std::optional<std::string_view> title,
                           std::optional<std::string_view> defaultText) override;
    bool askYesNo(std::string_view message) override;
    void showFailure(std::string_view message) override;

  private:
    QPointer<QWidget> mParent;
};

}  // namespace quillow
