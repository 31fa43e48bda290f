// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>

class QTextLayout;

namespace quillow {

// The windows' single-line boxes: a QLineEdit that stays quick when it holds a text of many
// megabytes (a run pasted into "# of Trees"). QLineEdit shapes its whole text for every
// change and paint, and records a pasted text for undo character by character; with a text
// of ten megabytes each paint takes most of a second, so the caret's blinking alone kept the
// program busy. From kLongText characters on this box shows its text through an empty
// display text, and lays out, paints and hit-tests only the stretch in view; a paste that
// makes the text long, and any edit of a long selection, replace it in one step that undo
// does not keep, and copy hands the clipboard its text only when it is pasted; a drop is
// such a paste where it falls. Shorter texts behave exactly as in a QLineEdit. Accessibility tools
// read the text through the box's own interface (textbox/textboxaccessible.h), which the empty
// display text does not hide.
//
// No Q_OBJECT: the class adds no signal or property, and stays a QLineEdit to anything that
// asks for the kind of control.
class LineEdit : public QLineEdit {
  public:
    static constexpr qsizetype kLongText = 1 << 16;

    explicit LineEdit(QWidget* parent = nullptr) : LineEdit(QString(), parent) {}
    explicit LineEdit(const QString& text, QWidget* parent = nullptr);

    // Whether the text is long enough to be shown a stretch at a time.
    bool showsStretch() const { return echoMode() == QLineEdit::NoEcho && mLong; }
    // Replaces `count` characters from `from` by `text`, as a paste there would.
    void replaceText(qsizetype from, qsizetype count, const QString& text);
    // Where the character at `position` is drawn; empty where it is out of view, and for a
    // short text where it is not at the cursor (the line edit keeps its layout to itself).
    QRect characterRect(qsizetype position) const;
    // The position nearest to a point of the box.
    qsizetype positionAt(QPoint point) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void followLength();
    void setLong(bool isLong);
    QRect textArea() const;
    // The characters from `from` laid out on one line, enough of them to fill the text area.
    void layoutFrom(QTextLayout& layout, qsizetype from) const;
    qsizetype indexAt(int x) const;
    void ensureCursorShown();
    qsizetype anchor() const;
    // Moves the cursor, extending the selection from the anchor or dropping it.
    void moveTo(qsizetype position, bool select);
    void copyLazily() const;
    void pasteFrom(int mode);
    // Replaces `removed` characters from `from` by `inserted` as setting the text does.
    void replaceAtOnce(qsizetype from, qsizetype removed, const QString& inserted);
    // Whether the selection is long enough to be removed at once.
    bool selectsMuch() const;
    qsizetype wordStart(qsizetype position) const;
    qsizetype wordEnd(qsizetype position) const;

    bool mLong = false;
    qsizetype mFirstShown = 0;
};

}  // namespace quillow
