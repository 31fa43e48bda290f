// SPDX-License-Identifier: MIT
#include "textbox/richtextbox.h"

#include <utility>

namespace quillow {

// Sets up a JoinedTextEdit that keeps breaks as typed and wraps at word boundaries, or within a
// word too long for the line.
RichTextBox::RichTextBox(QWidget* parent) : JoinedTextEdit(JoinedText::Breaks::AsTyped, parent) {
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void RichTextBox::setText(std::string utf8) { setJoinedText(std::move(utf8)); }

}  // namespace quillow
