// SPDX-License-Identifier: MIT
#pragma once

#include <QTextEdit>

#include <string_view>

namespace quillow {

// A rich-text box that takes millions of characters without a line break and still shows
// them at once. A QTextEdit lays out a paragraph as a whole before it paints, which takes
// seconds for a long one, so a long text is held as many layout blocks that each join the
// one before with no character between them. `text()` is the exact text, as are copy and
// drag; a line break the user types or pastes is kept as one.
class RichTextBox : public QTextEdit {
    Q_OBJECT

  public:
    explicit RichTextBox(QWidget* parent = nullptr);

    // Replaces the whole text in one step.
    void setText(std::string_view utf8);
    void setText(const QString& text);
    // The text as the user sees it, joined blocks without a separator, line breaks as "\n".
    QString text() const;
    // The characters from `start` to `end` (document positions), likewise.
    QString textBetween(int start, int end) const;

    // Longest stretch of text laid out as one block.
    static constexpr int kBlockLength = 4096;

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void insertLines(QTextCursor& cursor, const QString& text);
};

}  // namespace quillow
