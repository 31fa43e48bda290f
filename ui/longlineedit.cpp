// SPDX-License-Identifier: MIT
#include "ui/longlineedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>

namespace quillow {
namespace {

// Edits and draws one line of text while laying out only a stretch of it that starts at
// mFirstShown. Key, mouse and input method events end in moveCursor for cursor moves or in
// replaceRange for edits, which records an Edit and hands it to apply; undo and redo replay the
// same records through apply. After the text or the cursor changes, ensureCursorShown must run
// before the next paint, because it picks the mFirstShown that painting and mouse hits rely on.
// Positions are UTF-16 indices into mText, and the selection is the range between mAnchor and
// mCursor, in either order.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// A word here is a run of characters that are not blank, so "foo,bar" counts as one word; tabs and
// line breaks in mText count as blank as well.
bool isBlank(QChar c) { return c.isSpace(); }

}  // namespace

// A plain QWidget gets neither keyboard focus nor input method events by default, so both are
// switched on here.
LongLineEdit::LongLineEdit(const QString& text, QWidget* parent) : QWidget(parent), mText(text) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
}

// Room for 17 letters "x" in the current font; the 4 extra pixels come on top of the margins on
// both sides.
QSize LongLineEdit::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin + 4,
            metrics.height() + 2 * kVerticalMargin + 4};
}

void LongLineEdit::setText(const QString& text) {
    // Compared before mText is overwritten, since the signal at the end depends on it.
    const bool changed = text != mText;
    mText = text;
    // The start of the text shows, with the cursor before it.
    mCursor = mAnchor = 0;
    mFirstShown = 0;
    // The recorded edits hold positions in the old text and would corrupt the new one if they were
    // replayed.
    mUndo.clear();
    mRedo.clear();
    ensureCursorShown();
    update();
    if (changed) emit textChanged(mText);
}

void LongLineEdit::setCursorPosition(int position) { moveCursor(position, false); }

// mCursor may lie before mAnchor after a backward selection, hence the minimum and the absolute
// difference.
QString LongLineEdit::selectedText() const {
    const int from = std::min(mAnchor, mCursor);
    return mText.mid(from, std::abs(mCursor - mAnchor));
}

void LongLineEdit::selectAll() {
    mAnchor = 0;
    mCursor = static_cast<int>(mText.size());
    ensureCursorShown();
    update();
}

// The copy has to come first, because replaceSelection drops the selection that copy reads.
void LongLineEdit::cut() {
    if (!hasSelectedText()) return;
    copy();
    replaceSelection({});
}

// The clipboard gets the characters of mText as they are, including line breaks that the box draws
// as blanks.
void LongLineEdit::copy() const {
    if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

void LongLineEdit::paste() {
    const QString pasted = QGuiApplication::clipboard()->text();
    if (!pasted.isEmpty() || hasSelectedText()) replaceSelection(pasted);
}

// Takes the newest edit off mUndo, applies it backwards and moves it to mRedo; redo does the
// reverse. The edit is moved out of the vector before apply runs, so the reference apply holds
// does not point into a vector that a textChanged listener could alter.
void LongLineEdit::undo() {
    if (mUndo.empty()) return;
    Edit edit = std::move(mUndo.back());
    mUndo.pop_back();
    apply(edit, false);
    mRedo.push_back(std::move(edit));
}

void LongLineEdit::redo() {
    if (mRedo.empty()) return;
    Edit edit = std::move(mRedo.back());
    mRedo.pop_back();
    apply(edit, true);
    mUndo.push_back(std::move(edit));
}

// Asks the style for the inside of a line edit frame, with the same frame width that paintEvent
// draws, so that painting, hit testing and scrolling agree on where the text lies.
QRect LongLineEdit::textArea() const {
    QStyleOptionFrame panel;
    panel.initFrom(this);
    panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin,
                             -kVerticalMargin);
}

// Indices in the layout are relative to `from`: layout index i is mText index from + i. An area
// 200 pixels wide gets at most 2 * 200 + 16 = 416 characters, fewer near the end of the text and
// none if `from` is at or past it.
void LongLineEdit::layoutFrom(QTextLayout& layout, int from) const {
    // No glyph is narrower than half a pixel in practice, so twice the width in characters
    // fills the area.
    const qsizetype count = std::min<qsizetype>(
        mText.size() - from, 2 * qsizetype{std::max(textArea().width(), 0)} + 16);
    QString shown = mText.mid(from, std::max<qsizetype>(count, 0));
    // As in a line edit, breaks and other control characters show as blanks.
    for (QChar& c : shown) {
        // One character is swapped for one blank, so that layout indices keep matching those of
        // mText. This works on the copy; mText keeps its breaks.
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option;
    // Without wrapping, the single line created below takes in the whole stretch, which is why
    // callers can rely on lineAt(0).
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

// Turns a widget x into the nearest cursor position in the text. It uses the current mFirstShown,
// so the result holds only until the next scroll.
int LongLineEdit::indexAt(int x) const {
    QTextLayout layout;
    layoutFrom(layout, mFirstShown);
    const int inWindow = layout.lineAt(0).xToCursor(x - textArea().left());
    return std::clamp(mFirstShown + inWindow, 0, static_cast<int>(mText.size()));
}

// Any position may be passed; it is clamped to the text. With `select` the anchor stays where it
// is and the selection grows or shrinks; without it the anchor follows and the selection is gone.
void LongLineEdit::moveCursor(int position, bool select) {
    mCursor = std::clamp(position, 0, static_cast<int>(mText.size()));
    if (!select) mAnchor = mCursor;
    ensureCursorShown();
    restartCaret();
    update();
}

void LongLineEdit::replaceSelection(const QString& inserted) {
    replaceRange(std::min(mAnchor, mCursor), std::max(mAnchor, mCursor), inserted);
}

void LongLineEdit::replaceRange(int from, int to, const QString& inserted) {
    if (from > to) std::swap(from, to);
    // Built before the text changes, while the removed characters and the old cursor can still be
    // read. Typing X over "bc" in "abcd" with the cursor at 3 records {1, "bc", "X", 3}: forward
    // gives "aXd" with the cursor at 2, backward gives "abcd" with the cursor at 3.
    Edit edit{from, mText.mid(from, to - from), inserted, mCursor};
    // An edit that changes nothing, such as Backspace at the start of the text, leaves no undo
    // step, keeps the redo list and emits no signal.
    if (edit.removed.isEmpty() && edit.inserted.isEmpty()) return;
    apply(edit, true);
    mUndo.push_back(std::move(edit));
    // Undone edits refer to positions in a text that this new edit has just replaced.
    mRedo.clear();
}

// Swaps one side of the edit for the other: forward puts `inserted` in place of `removed`,
// backward the reverse. It does not touch the undo lists; its callers do. The selection is dropped
// either way, and the signal comes last, when text, cursor and scroll position fit together.
void LongLineEdit::apply(const Edit& edit, bool forward) {
    const QString& out = forward ? edit.removed : edit.inserted;
    const QString& in = forward ? edit.inserted : edit.removed;
    mText.replace(edit.position, out.size(), in);
    // Undo puts the cursor back where the edit found it.
    mCursor = mAnchor = forward ? edit.position + static_cast<int>(in.size()) : edit.cursorBefore;
    ensureCursorShown();
    restartCaret();
    update();
    emit textChanged(mText);
}

// Chooses mFirstShown in three steps: bring the cursor into view, fill unused room on the right,
// then avoid starting inside a surrogate pair. Each step lays out at most one stretch, so the cost
// does not grow with the length of the text.
void LongLineEdit::ensureCursorShown() {
    const int length = static_cast<int>(mText.size());
    // One pixel is kept back for the caret at the right edge, and the result is at least 1 even
    // for a widget without width.
    const int room = std::max(textArea().width() - 1, 1);
    // Must match the character count in layoutFrom: a stretch that starts `reach` characters
    // before the cursor then still includes the cursor position.
    const int reach = 2 * std::max(textArea().width(), 0) + 16;
    mFirstShown = std::clamp(mFirstShown, 0, length);
    if (mCursor < mFirstShown) {
        mFirstShown = mCursor;
    } else {
        QTextLayout shown;
        layoutFrom(shown, mFirstShown);
        const int inWindow = mCursor - mFirstShown;
        // The length test comes first, because a cursor beyond the laid out stretch has no x to
        // ask for.
        if (inWindow > shown.text().size() || shown.lineAt(0).cursorToX(inWindow) > room) {
            // The cursor goes to the right edge.
            const int back = std::min(mCursor, reach);
            QTextLayout before;
            layoutFrom(before, mCursor - back);
            const QTextLine line = before.lineAt(0);
            // With characters 10 pixels wide, an area of 200 and the cursor far into the text,
            // back is 416 and the cursor lies at 4160, so edge is 4160 - 199 = 3961. The nearest
            // position is 396 at 3960, left of the edge, so start becomes 397 and the view starts
            // 19 characters before the cursor.
            const qreal edge = line.cursorToX(back) - room;
            int start = line.xToCursor(edge);
            if (line.cursorToX(start) < edge) ++start;
            mFirstShown = mCursor - back + std::min(start, back);
        }
    }
    // Where the rest of the text leaves room on the right, show more of it on the left.
    if (mFirstShown > 0) {
        // Finds the latest start at which the end of the text still reaches the right side. With
        // 30 characters of 10 pixels and an area of 200, edge is 300 - 199 = 101 and start becomes
        // 11, so mFirstShown is at most 11. A text that fits gives a negative edge and the start
        // 0.
        const int back = std::min(length, reach);
        QTextLayout tail;
        layoutFrom(tail, length - back);
        const QTextLine line = tail.lineAt(0);
        const qreal edge = line.cursorToX(back) - room;
        int start = line.xToCursor(edge);
        if (line.cursorToX(start) < edge) ++start;
        mFirstShown = std::min(mFirstShown, length - back + std::min(start, back));
    }
    // Starting at the second half of a surrogate pair would draw a broken character.
    if (mFirstShown > 0 && mFirstShown < length && mText[mFirstShown].isLowSurrogate())
        --mFirstShown;
}

// Shows the caret at once and starts the blink anew, so that it stays visible while the user types
// or moves. A flash time of 1000 ms toggles it every 500 ms; a time of zero or less, or a lack of
// focus, stops the timer.
void LongLineEdit::restartCaret() {
    mCaretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        mCaretTimer.start(flash / 2, this);
    else
        mCaretTimer.stop();
}

// Steps over a surrogate pair as one character: from 3 in "a" followed by an emoji of two units,
// the result is 1. nextPosition does the same the other way, from 1 to 3.
int LongLineEdit::previousPosition(int position) const {
    if (position <= 0) return 0;
    --position;
    if (position > 0 && mText[position].isLowSurrogate() && mText[position - 1].isHighSurrogate())
        --position;
    return position;
}

int LongLineEdit::nextPosition(int position) const {
    const int length = static_cast<int>(mText.size());
    if (position >= length) return length;
    ++position;
    if (position < length && mText[position].isLowSurrogate() &&
        mText[position - 1].isHighSurrogate())
        ++position;
    return position;
}

// Skips blanks first and then the word before them: from 8, the end of "one two ", it goes to 7
// and then to 4. wordEnd mirrors this, so from 3 it goes past the blank to 7.
int LongLineEdit::wordStart(int position) const {
    while (position > 0 && isBlank(mText[position - 1])) --position;
    while (position > 0 && !isBlank(mText[position - 1])) --position;
    return position;
}

int LongLineEdit::wordEnd(int position) const {
    const int length = static_cast<int>(mText.size());
    while (position < length && isBlank(mText[position])) ++position;
    while (position < length && !isBlank(mText[position])) ++position;
    return position;
}

void LongLineEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame panel;
    panel.initFrom(this);
    panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, this);
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect area = textArea();
    // The layout is usually wider than the area, since layoutFrom takes more characters than fit;
    // the clip keeps them off the frame.
    painter.setClipRect(area);
    QTextLayout layout;
    layoutFrom(layout, mFirstShown);
    const int shown = static_cast<int>(layout.text().size());
    QList<QTextLayout::FormatRange> selections;
    // Both ends are made relative to the stretch and then cut to it. With mFirstShown at 100, a
    // selection from 90 to 110 becomes -10 to 10 and is drawn as start 0, length 10.
    const int selectionStart = std::min(mAnchor, mCursor) - mFirstShown;
    const int selectionEnd = std::max(mAnchor, mCursor) - mFirstShown;
    if (selectionEnd > 0 && selectionStart < shown && selectionStart != selectionEnd) {
        QTextLayout::FormatRange range;
        range.start = std::max(selectionStart, 0);
        range.length = std::min(selectionEnd, shown) - range.start;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
    }
    painter.setPen(palette().color(QPalette::Text));
    layout.draw(&painter, area.topLeft(), selections);
    const int caret = mCursor - mFirstShown;
    if (hasFocus() && mCaretOn && caret >= 0 && caret <= shown)
        layout.drawCursor(&painter, area.topLeft(), caret, 1);
}

// The order of the tests matters: the branch for deleting a selection must precede the single
// deletions, which work from the cursor alone. Handled keys reach the accept at the end, even when
// they change nothing.
void LongLineEdit::keyPressEvent(QKeyEvent* event) {
    const int selectionStart = std::min(mAnchor, mCursor);
    const int selectionEnd = std::max(mAnchor, mCursor);
    const int end = static_cast<int>(mText.size());
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (event == QKeySequence::Undo) {
        undo();
    } else if (event == QKeySequence::Redo) {
        redo();
    } else if (event == QKeySequence::MoveToNextChar) {
        // With a selection, a plain arrow key goes to the matching end of it instead of one
        // character on from the cursor.
        moveCursor(hasSelectedText() ? selectionEnd : nextPosition(mCursor), false);
    } else if (event == QKeySequence::MoveToPreviousChar) {
        moveCursor(hasSelectedText() ? selectionStart : previousPosition(mCursor), false);
    } else if (event == QKeySequence::SelectNextChar) {
        moveCursor(nextPosition(mCursor), true);
    } else if (event == QKeySequence::SelectPreviousChar) {
        moveCursor(previousPosition(mCursor), true);
    } else if (event == QKeySequence::MoveToNextWord) {
        moveCursor(wordEnd(mCursor), false);
    } else if (event == QKeySequence::MoveToPreviousWord) {
        moveCursor(wordStart(mCursor), false);
    } else if (event == QKeySequence::SelectNextWord) {
        moveCursor(wordEnd(mCursor), true);
    } else if (event == QKeySequence::SelectPreviousWord) {
        moveCursor(wordStart(mCursor), true);
    } else if (event == QKeySequence::MoveToStartOfLine ||
               event == QKeySequence::MoveToStartOfBlock ||
               event == QKeySequence::MoveToStartOfDocument) {
        moveCursor(0, false);
    } else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::MoveToEndOfBlock ||
               event == QKeySequence::MoveToEndOfDocument) {
        moveCursor(end, false);
    } else if (event == QKeySequence::SelectStartOfLine ||
               event == QKeySequence::SelectStartOfBlock ||
               event == QKeySequence::SelectStartOfDocument) {
        moveCursor(0, true);
    } else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock ||
               event == QKeySequence::SelectEndOfDocument) {
        moveCursor(end, true);
    } else if (hasSelectedText() &&
               (event == QKeySequence::DeleteEndOfWord ||
                event == QKeySequence::DeleteStartOfWord || event == QKeySequence::Delete ||
                event->key() == Qt::Key_Backspace)) {
        replaceSelection({});
    } else if (event == QKeySequence::DeleteEndOfWord) {
        replaceRange(mCursor, wordEnd(mCursor), {});
    } else if (event == QKeySequence::DeleteStartOfWord) {
        replaceRange(wordStart(mCursor), mCursor, {});
    } else if (event == QKeySequence::Delete) {
        replaceRange(mCursor, nextPosition(mCursor), {});
    } else if (event->key() == Qt::Key_Backspace &&
               (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
        replaceRange(previousPosition(mCursor), mCursor, {});
    } else if (const QString typed = event->text();
               !typed.isEmpty() && typed.at(0).isPrint() &&
               (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0) {
        // Keys such as Return, Tab and Escape carry control characters, which are not printable,
        // so they do not get here as text.
        replaceSelection(typed);
    } else {
        event->ignore();  // Return, Escape and the rest go to the window
        return;
    }
    event->accept();
}

// Accepting a ShortcutOverride makes Qt send the key on as an ordinary key press, which
// keyPressEvent then handles, instead of firing a shortcut.
bool LongLineEdit::event(QEvent* event) {
    // Keys this box handles are not taken by shortcuts of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                            (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0;
        if (typing || key == QKeySequence::Copy || key == QKeySequence::Cut ||
            key == QKeySequence::Paste || key == QKeySequence::SelectAll ||
            key == QKeySequence::Undo || key == QKeySequence::Redo || key == QKeySequence::Delete ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Left ||
            key->key() == Qt::Key_Right || key->key() == Qt::Key_Backspace) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void LongLineEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Shift keeps the anchor, so a Shift click extends the selection to the clicked place.
    moveCursor(indexAt(event->position().toPoint().x()),
               (event->modifiers() & Qt::ShiftModifier) != 0);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) == 0) return;
    // Outside the area each move event takes the cursor one character past the visible edge, and
    // moveCursor scrolls to it. No timer is involved, so the text stands still while the mouse
    // does.
    const QRect area = textArea();
    const int x = event->position().toPoint().x();
    // Dragging past an edge walks the text along.
    if (x < area.left())
        moveCursor(previousPosition(std::min(mCursor, indexAt(area.left()))), true);
    else if (x > area.right())
        moveCursor(nextPosition(std::max(mCursor, indexAt(area.right()))), true);
    else
        moveCursor(indexAt(x), true);
}

void LongLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Widens from the clicked position to the nearest blank or text end on both sides. Between two
    // blanks, start and stop are equal and nothing is selected.
    const int at = indexAt(event->position().toPoint().x());
    int start = at;
    while (start > 0 && !isBlank(mText[start - 1])) --start;
    int stop = at;
    while (stop < mText.size() && !isBlank(mText[stop])) ++stop;
    // The anchor is set directly and moveCursor is told to select; otherwise it would pull the
    // anchor along to `stop`.
    mAnchor = start;
    moveCursor(stop, true);
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu lives on the stack: exec blocks until it closes, so the enabled states set below
    // are those at the moment of opening.
    QMenu menu(this);
    menu.addAction(tr("&Undo"), QKeySequence::Undo, this, &LongLineEdit::undo)
        ->setEnabled(!mUndo.empty());
    menu.addAction(tr("&Redo"), QKeySequence::Redo, this, &LongLineEdit::redo)
        ->setEnabled(!mRedo.empty());
    menu.addSeparator();
    menu.addAction(tr("Cu&t"), QKeySequence::Cut, this, &LongLineEdit::cut)
        ->setEnabled(hasSelectedText());
    menu.addAction(tr("&Copy"), QKeySequence::Copy, this, &LongLineEdit::copy)
        ->setEnabled(hasSelectedText());
    menu.addAction(tr("&Paste"), QKeySequence::Paste, this, &LongLineEdit::paste)
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    menu.addSeparator();
    menu.addAction(tr("Select All"), QKeySequence::SelectAll, this, &LongLineEdit::selectAll)
        ->setEnabled(!mText.isEmpty());
    menu.exec(event->globalPos());
}

void LongLineEdit::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    restartCaret();
    update();
}

void LongLineEdit::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // paintEvent also checks the focus, so the caret disappears whatever mCaretOn holds.
    mCaretTimer.stop();
    update();
}

void LongLineEdit::timerEvent(QTimerEvent* event) {
    // Timers other than the caret's belong to the base class.
    if (event->timerId() != mCaretTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    mCaretOn = !mCaretOn;
    update();
}

void LongLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
        // The replacement start counts from the cursor. With the cursor at 5, start -2 and length
        // 2 select 3 to 5, which the committed text then replaces as one undo step. An existing
        // selection takes precedence over this range.
        if (event->replacementLength() != 0 && !hasSelectedText()) {
            mAnchor =
                std::clamp(mCursor + event->replacementStart(), 0, static_cast<int>(mText.size()));
            mCursor =
                std::clamp(mAnchor + event->replacementLength(), 0, static_cast<int>(mText.size()));
        }
        replaceSelection(event->commitString());
    }
    event->accept();
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle: {
            QTextLayout layout;
            layoutFrom(layout, mFirstShown);
            const QRect area = textArea();
            // The rectangle is in widget coordinates; a cursor left of the shown stretch is
            // reported at its start.
            const qreal x = layout.lineAt(0).cursorToX(std::max(mCursor - mFirstShown, 0));
            return QRect(area.left() + static_cast<int>(x), area.top(), 1, fontMetrics().height());
        }
        case Qt::ImCursorPosition:
            return mCursor;
        case Qt::ImAnchorPosition:
            return mAnchor;
        case Qt::ImCurrentSelection:
            return selectedText();
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhNone);
        default:
            return QWidget::inputMethodQuery(query);
    }
}

}  // namespace quillow
