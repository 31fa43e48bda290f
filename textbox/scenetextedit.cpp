// SPDX-License-Identifier: MIT
#include "textbox/scenetextedit.h"

#include <utility>

namespace quillow {

// Fills a JoinedTextEdit that reads its breaks as plain text does, from one whole string or from
// one cut at given record ends.
SceneTextEdit::SceneTextEdit(const QString& text, QWidget* parent)
    : JoinedTextEdit(JoinedText::Breaks::AsPlainText, parent) {
    setJoinedText(text.toStdString());
}

void SceneTextEdit::setSceneText(std::string text, std::span<const std::size_t> recordEnds) {
    setJoinedText(std::move(text), recordEnds);
}

}  // namespace quillow
