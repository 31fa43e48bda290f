// SPDX-License-Identifier: MIT
#pragma once

#include "textbox/editcore.h"
#include "textbox/joinedtext.h"
#include "textbox/textdrag.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextLayout>
#include <QTextOption>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillow {

// A multi-line text box whose cost does not grow with its text: it shows a JoinedText, lays
// out only the paragraphs in view (each on its own, so that none is ever long), and hands
// the clipboard and the X11 selection their text only when it is pasted. It edits as a
// plain text box does: typing, the cursor keys with and without Shift, Backspace and
// Delete, Return, select all, cut, copy, paste, undo and redo, mouse placement and drag
// selection, dragging the selection away (moved within the box, copied or moved to another
// program) and dropping text in, and a context menu. The vertical scroll bar counts paragraphs,
// each in steps shared among its lines, so that it needs no layout of what is out of view.
//
// It is a scroll area, as it behaves, and answers every call of its base truthfully: a
// QPlainTextEdit it derives from would read its text as empty through a QPlainTextEdit
// pointer, since its document would never hold the text. What the windows and their tests see
// of the plain text box it replaces stays: its class name (QPlainTextEdit, though no cast to
// one succeeds), focus, frame, margins and size, the input method's hints, the keys, the
// context menu, and the screen readers' role (through textbox/textboxaccessible.h).
class JoinedTextEdit : public QAbstractScrollArea {
  public:
    // The meta-object: named "QPlainTextEdit", for the windows' layout table and tools that
    // read class names; inherits() and qobject_cast tell what the box is.
    static const QMetaObject staticMetaObject;
    const QMetaObject* metaObject() const override;
    void* qt_metacast(const char* name) override;
    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;
    static QString tr(const char* text);

    explicit JoinedTextEdit(JoinedText::Breaks breaks, QWidget* parent = nullptr);
    ~JoinedTextEdit() override;

    // Replaces the text, laying out each [previous end, end) of `ends` on its own; clears the
    // undo history and shows the start, as setting a whole text does.
    void setJoinedText(std::string text, std::span<const std::size_t> ends = {});
    const JoinedText& joinedText() const { return mText; }
    JoinedText::Breaks breaks() const { return mBreaks; }
    void setPlainText(const QString& text) { setJoinedText(text.toStdString()); }
    // The whole text, breaks read as the box reads them.
    QString toPlainText() const;
    // Blocks the text shows in, as a plain text box counts them: each paragraph, and each
    // break in one ("\r\n" once, a line separator not) starts one. Reads the whole text.
    int blockCount() const;

    // Positions are byte offsets into the UTF-8 text.
    std::uint64_t cursorPosition() const { return mCore.cursorPosition(); }
    std::uint64_t anchorPosition() const { return mCore.anchorPosition(); }
    // Selects from `anchor` to `position`; the cursor goes to `position`.
    void setSelection(std::uint64_t anchor, std::uint64_t position);
    void setCursorPosition(std::uint64_t position) { setSelection(position, position); }
    // Replaces the bytes from `from` to `to` by `utf8` as typing would, recorded for undo.
    void replace(std::uint64_t from, std::uint64_t to, std::string_view utf8);
    bool hasSelection() const { return mCore.hasSelection(); }
    QString selectedText() const { return mCore.selectedText(); }
    // The selected characters as they are now, held for another program.
    std::shared_ptr<const HeldText> heldSelection() const { return mCore.heldSelection(); }
    // Where the cursor is drawn, in viewport coordinates.
    QRect cursorRect() const;
    // Where the character at `position` is drawn, in viewport coordinates; empty where it is
    // out of view.
    QRect characterRect(std::uint64_t position) const;
    // The position nearest to a point of the viewport.
    std::uint64_t positionAt(QPoint point) const { return global(spotAt(point)); }

    void selectAll();
    void copy() const;
    void cut();
    void paste();
    void undo();
    void redo();
    bool isUndoAvailable() const { return mCore.canUndo(); }
    void setWordWrapMode(QTextOption::WrapMode mode);
    QTextOption::WrapMode wordWrapMode() const { return mWrapMode; }
    // Whether Tab moves the focus on instead of typing a tab.
    void setTabChangesFocus(bool changes) { mTabChangesFocus = changes; }
    bool tabChangesFocus() const { return mTabChangesFocus; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return mReadOnly; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    static constexpr int kScrollSteps = 64;

    using Spot = EditCore::Spot;
    // One line of one paragraph.
    struct Line {
        int paragraph = 0;
        int line = 0;
    };
    // A paragraph as laid out at the current width.
    struct Laid {
        QTextLayout layout;
        ShownText shown;
        qreal height = 0;
        int unitOf(std::uint32_t byte) const { return shown.unitOf(byte); }
        std::uint32_t byteOf(int unit) const { return shown.byteOf(unit); }
    };

    const Laid& laid(int paragraph) const;
    void forgetLayouts() const;
    qreal lineWidth() const;
    qreal pageHeight() const;
    int lineCount(int paragraph) const;
    bool nextLine(Line& line) const;
    bool previousLine(Line& line) const;
    qreal lineHeight(Line line) const;
    Line lineOf(Spot spot) const;
    Line lastTop() const;
    void scrollToLine(Line top);
    void scrollByLines(int lines);
    // The scroll bar counts stepsPerParagraph() steps a paragraph, shared among its lines.
    int stepsPerParagraph() const;
    int scrollValueOf(Line top) const;
    Line lineAtScrollValue(int value) const;
    void updateScrollBar();
    void onScrollAction(int action);
    void ensureCursorVisible();
    // The y of a line's top in the viewport, if it lies within reach of the view.
    std::optional<qreal> lineY(Line line) const;
    Spot spotAt(QPoint point) const;

    std::uint64_t global(Spot spot) const { return mCore.position(spot); }
    Spot selectionStart() const { return mCore.selectionStart(); }
    Spot selectionEnd() const { return mCore.selectionEnd(); }
    // Moves the cursor, extending the selection or dropping it.
    void moveCursor(Spot to, bool select, bool keepColumn = false);
    void moveBy(KeyMotion motion);
    Spot verticalMove(Spot from, int lines) const;
    Spot lineStart(Spot from) const;
    Spot lineEnd(Spot from) const;

    // Replaces the selection by `inserted` (UTF-8), recorded for undo.
    void replaceSelection(std::string_view inserted, bool typed = false);
    void replaceRange(Spot from, Spot to, std::string_view inserted, bool typed = false);
    void textChangedHere();
    void offerSelection() const;
    // Drags the selection away: moved by a drop here or in another program, copied otherwise.
    void dragSelection();
    void restartCaret();
    QRect caretRect() const;

    EditCore mCore;
    const JoinedText& mText;  // the core's
    JoinedText::Breaks mBreaks;
    QTextOption::WrapMode mWrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
    bool mTabChangesFocus = false;
    bool mReadOnly = false;
    Line mTop;
    qreal mDesiredX = -1;
    bool mSettingScroll = false;
    bool mSelecting = false;
    TextDrag mDrag;
    // Where a drag over the box would drop, drawn as a caret.
    std::optional<Spot> mDropSpot;
    bool mCaretOn = false;
    QBasicTimer mCaretTimer;
    QBasicTimer mScrollTimer;
    mutable std::unordered_map<int, std::unique_ptr<Laid>> mLaid;
    mutable qreal mLaidWidth = -1;
};

}  // namespace quillow
