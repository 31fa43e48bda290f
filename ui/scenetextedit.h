// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>

#include <cstddef>
#include <span>
#include <string_view>

class QMimeData;
class QTextBlock;
class QTextCursor;

namespace quillow {

// Text1: a scene text shown one layout block per record, so that a run of many records lays
// out and scrolls at once, while what the box holds stays the records joined with nothing
// between them. The block format of a block that starts a record is marked: its break from
// the block before is layout only, and is left out wherever the text is read or copied. A
// line break the user types or pastes is a real one.
//
// Editing edits the joined text: the arrow keys, Backspace and Delete pass over a break
// between records to the character beside it, and a removal keeps the mark of the block it starts
// in (the document would give the block the format of the block after, where a removal starts at a
// block's start). Undo restores marks with the text.
//
// No Q_OBJECT: the class adds no signal or property, and stays a QPlainTextEdit to anything
// that asks for the kind of control.
class SceneTextEdit : public QPlainTextEdit {
  public:
    explicit SceneTextEdit(const QString& text, QWidget* parent = nullptr);

    // Replaces the text with `text`, one block for each record; record k ends at
    // recordEnds[k], and text after the last end is a record of its own. UTF-8.
    void setSceneText(std::string_view text, std::span<const std::size_t> recordEnds);
    // What the box holds: toPlainText() without the breaks between records.
    QString sceneText() const;

  protected:
    // A copy or a drag carries the selected characters without the breaks between records.
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // `plain` is the document's plain text from position `from` on.
    QString withoutRecordBreaks(const QString& plain, int from) const;
    // A new block takes the format of the block it splits: breaks typed or pasted between
    // `from` and `to` are unmarked again.
    void unmarkBreaksWithin(int from, int to);
    // Removes the cursor's selection, keeping the mark of the block the removal starts in.
    void removeSelection(QTextCursor& cursor);
    // Gives the block at `position`, where a removal started, the mark `marked`.
    void restoreMark(int position, bool marked);
};

}  // namespace quillow
