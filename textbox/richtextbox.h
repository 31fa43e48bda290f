// SPDX-License-Identifier: MIT
#pragma once

#include "textbox/joinedtextedit.h"

#include <string>
#include <string_view>

namespace quillow {

// RichTextBox1: a text box for texts of any length without a line break, such as the point
// dump. A long line is held in paragraphs of at most kBlockLength bytes that join with no
// character between them, each cut after a blank where the line wraps anyway. `text()` is
// the exact text, as are copy and select all; a line break the user types or pastes is kept.
class RichTextBox : public JoinedTextEdit {
    Q_OBJECT

  public:
    explicit RichTextBox(QWidget* parent = nullptr);

    // Replaces the whole text in one step; the string is taken over, not copied.
    void setText(std::string utf8);
    void setText(std::string_view utf8) { setText(std::string(utf8)); }
    void setText(const char* utf8) { setText(std::string(utf8)); }
    void setText(const QString& text) { setText(text.toStdString()); }
    // The text as the user sees it, line breaks as "\n".
    QString text() const { return toPlainText(); }

    // Longest stretch of text laid out as one paragraph.
    static constexpr int kBlockLength = static_cast<int>(JoinedText::kParagraphLength);
};

}  // namespace quillow
