// SPDX-License-Identifier: MIT
#pragma once

#include "textbox/joinedtextedit.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quillow {

// Text1: a scene text shown one paragraph per record, each record starting a line, while
// what the box holds stays the records joined with nothing between them. It reads its
// breaks back as a plain text box does ("\r\n" and "\r" as "\n", a non-breaking space as a
// blank), so a text reads the same as it did when held whole.
//
// No Q_OBJECT: the class adds no signal or property, and keeps the class name of the plain
// text box it replaces.
class SceneTextEdit : public JoinedTextEdit {
  public:
    explicit SceneTextEdit(const QString& text, QWidget* parent = nullptr);

    // Replaces the text with `text`, one paragraph for each record; record k ends at
    // recordEnds[k], and text after the last end is a record of its own. UTF-8. The string
    // is taken over, not copied.
    void setSceneText(std::string text, std::span<const std::size_t> recordEnds);
    void setSceneText(std::string_view text, std::span<const std::size_t> recordEnds) {
        setSceneText(std::string(text), recordEnds);
    }
    // What the box holds.
    QString sceneText() const { return toPlainText(); }
};

}  // namespace quillow
