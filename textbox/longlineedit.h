// SPDX-License-Identifier: MIT
#pragma once

#include "textbox/editcore.h"
#include "textbox/joinedtext.h"
#include "textbox/textdrag.h"

#include <QBasicTimer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTextLayout;

namespace quillow {

// A single-line text box, like QLineEdit, for texts of many megabytes: a run's records
// joined on one line. QLineEdit lays out and shapes its whole text for every change and
// paint, which takes seconds at that length; this box holds the UTF-8 text in a JoinedText,
// lays out only the stretch it shows, starting at a position that follows the cursor, and
// hands the clipboard its text only when it is pasted. Positions are byte offsets into the
// UTF-8 text. It edits as a line edit does:
// typing, cursor keys with and without Shift, Home and End, Backspace and Delete, select
// all, cut, copy, paste, undo and redo, mouse placement and drag selection, dragging the
// selection away and dropping text in, and a context menu. There is no scroll bar. Accessibility
// tools see an editable text through textbox/textboxaccessible.h.
class LongLineEdit : public QWidget {
    Q_OBJECT

  public:
    explicit LongLineEdit(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const;
    const JoinedText& joinedText() const { return mText; }
    // Replaces the text, shows its start, and clears the undo history. textChanged only when
    // the text differs. The string is taken over, not copied.
    void setText(const QString& text) { setText(text.toStdString()); }
    void setText(std::string utf8);

    qsizetype cursorPosition() const { return static_cast<qsizetype>(cursorByte()); }
    qsizetype anchorPosition() const { return static_cast<qsizetype>(anchorByte()); }
    void setCursorPosition(qsizetype position);
    // Selects from `anchor` to `position`; the cursor goes to `position`.
    void setSelection(std::uint64_t anchor, std::uint64_t position);
    // Replaces the bytes from `from` to `to` by `utf8`, recorded for undo.
    void replace(std::uint64_t from, std::uint64_t to, std::string_view utf8) {
        replaceRange(from, to, utf8);
    }
    bool hasSelectedText() const { return mCore.hasSelection(); }
    QString selectedText() const { return mCore.selectedText(); }
    // The selected characters as they are now, held for another program.
    std::shared_ptr<const HeldText> heldSelection() const { return mCore.heldSelection(); }
    void selectAll();
    // The position of the first character shown.
    qsizetype firstShown() const { return static_cast<qsizetype>(mFirstShown); }
    // Where the character at `position` is drawn; empty where it is out of view.
    QRect characterRect(std::uint64_t position) const;
    // The position nearest to a point of the box.
    std::uint64_t positionAt(QPoint point) const { return indexAt(point.x()); }

    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();

    QSize sizeHint() const override;

  signals:
    // The text changed; read it with text() where needed (a copy of all of it each key
    // would cost more than the key).
    void textChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool event(QEvent* event) override;

  private:
    std::uint64_t cursorByte() const { return mCore.cursorPosition(); }
    std::uint64_t anchorByte() const { return mCore.anchorPosition(); }
    QRect textArea() const;
    // Characters enough to fill the text area, from `from` on.
    ShownText shownFrom(std::uint64_t from) const;
    // Lays out what shownFrom(from) gives.
    ShownText layoutFrom(QTextLayout& layout, std::uint64_t from) const;
    // Where a stretch that ends at `end` and fills the text area starts.
    std::uint64_t startOfStretchEndingAt(std::uint64_t end) const;
    std::uint64_t indexAt(int x) const;
    // Moves the cursor, extending the selection or dropping it.
    void moveCursor(std::uint64_t position, bool select);
    // Replaces the selection (or nothing at the cursor) by `inserted`, recorded for undo.
    void replaceSelection(std::string_view inserted);
    // Replaces the characters from `from` to `to`, likewise; the selection is dropped.
    void replaceRange(std::uint64_t from, std::uint64_t to, std::string_view inserted);
    void changed();
    void ensureCursorShown();
    void restartCaret();
    void offerSelection() const;
    std::uint64_t wordStart(std::uint64_t position) const;
    std::uint64_t wordEnd(std::uint64_t position) const;
    std::uint64_t reach() const;

    EditCore mCore;
    const JoinedText& mText;  // the core's
    std::uint64_t mFirstShown = 0;
    bool mCaretOn = false;
    QBasicTimer mCaretTimer;
    TextDrag mDrag;
    // Where a drag over the box would drop, drawn as a caret.
    std::optional<std::uint64_t> mDropAt;
};

}  // namespace quillow
