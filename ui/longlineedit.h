// SPDX-License-Identifier: MIT
#pragma once

#include <QBasicTimer>
#include <QString>
#include <QWidget>

#include <vector>

class QTextLayout;

namespace quillow {

// A single-line text box, like QLineEdit, for texts of many megabytes: a run's records
// joined on one line. QLineEdit lays out and shapes its whole text for every change and
// paint, which takes seconds at that length; this box lays out only the stretch it shows,
// starting at a character index that follows the cursor. It edits as a line edit does:
// typing, cursor keys with and without Shift, Home and End, Backspace and Delete, select
// all, cut, copy, paste, undo and redo, mouse placement and drag selection, and a context
// menu. There is no scroll bar.
class LongLineEdit : public QWidget {
    Q_OBJECT

  public:
    explicit LongLineEdit(const QString& text = {}, QWidget* parent = nullptr);

    const QString& text() const { return mText; }
    // Replaces the text, puts the cursor at its end as QLineEdit does, and clears the undo
    // history. textChanged only when the text differs.
    void setText(const QString& text);

    int cursorPosition() const { return mCursor; }
    void setCursorPosition(int position);
    bool hasSelectedText() const { return mAnchor != mCursor; }
    QString selectedText() const;
    void selectAll();
    // The index of the first character shown.
    int firstShown() const { return mFirstShown; }

    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();

    QSize sizeHint() const override;

  signals:
    void textChanged(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    bool event(QEvent* event) override;

  private:
    struct Edit {
        int position;
        QString removed;
        QString inserted;
        int cursorBefore;
    };

    QRect textArea() const;
    // Lays out the characters from `from` on, enough of them to fill the text area.
    void layoutFrom(QTextLayout& layout, int from) const;
    int indexAt(int x) const;
    // Moves the cursor, extending the selection or dropping it.
    void moveCursor(int position, bool select);
    // Replaces the selection (or nothing at the cursor) by `inserted`, recorded for undo.
    void replaceSelection(const QString& inserted);
    // Replaces the characters from `from` to `to`, likewise; the selection is dropped.
    void replaceRange(int from, int to, const QString& inserted);
    void apply(const Edit& edit, bool forward);
    void ensureCursorShown();
    void restartCaret();
    int previousPosition(int position) const;
    int nextPosition(int position) const;
    int wordStart(int position) const;
    int wordEnd(int position) const;

    QString mText;
    int mCursor = 0;
    int mAnchor = 0;
    int mFirstShown = 0;
    bool mCaretOn = false;
    QBasicTimer mCaretTimer;
    std::vector<Edit> mUndo;
    std::vector<Edit> mRedo;
};

}  // namespace quillow
