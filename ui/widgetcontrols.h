// SPDX-License-Identifier: MIT
#pragma once

#include "core/controls.h"

class QWidget;

namespace quillow {

// A window's controls for the core, found by objectName among `window`'s children: text
// boxes (QLineEdit, QPlainTextEdit, LongLineEdit, RichTextBox), check boxes and option buttons.
// Asking for a control the window does not have is a programming error (std::logic_error).
class WidgetControls : public Controls {
  public:
    explicit WidgetControls(const QWidget& window) : mWindow(window) {}

    std::string text(std::string_view control) const override;
    CheckState checkState(std::string_view control) const override;
    bool isSelected(std::string_view control) const override;

  private:
    template <class T>
    T& find(std::string_view control) const;

    const QWidget& mWindow;
};

}  // namespace quillow
