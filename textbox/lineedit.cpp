// SPDX-License-Identifier: MIT
#include "textbox/lineedit.h"

#include "textbox/editcore.h"
#include "textbox/lazymimedata.h"
#include "textbox/textboxevents.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace quillow {
namespace {

// QLineEdit's own margins around its text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;
// The longest selection that an input method is told of.
constexpr qsizetype kLongestSurrounding = 4096;

bool isBlank(QChar c) { return c.isSpace(); }

}  // namespace

// The box works in two modes. Below kLongText it is a plain QLineEdit; from there on mLong is set,
// the base lays out nothing, and the methods here lay out, paint and hit-test only a stretch
// starting at mFirstShown. The base still holds the text, cursor and selection in both modes, so
// its signals drive the scrolling and repainting of a long text.
LineEdit::LineEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    connect(this, &QLineEdit::textChanged, this, &LineEdit::followLength);
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        if (!mLong) return;
        ensureCursorShown();
        update();
    });
    connect(this, &QLineEdit::selectionChanged, this, [this] {
        if (!mLong) return;
        update();
        // The X11 selection is what is selected when another program asks for it.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->supportsSelection() || !hasSelectedText()) return;
        // The clipboard can outlive this box, so the callback holds a guarded pointer and gives an
        // empty string once the box is destroyed.
        const QPointer<const LineEdit> self(this);
        clipboard->setMimeData(
            new LazyMimeData([self] { return self ? self->selectedText() : QString(); }),
            QClipboard::Selection);
    });
    // The base constructor set the initial text before textChanged was connected, so the mode has
    // to be chosen once by hand.
    followLength();
    TextBoxEvents::adopt(this);
}

// Runs after each change of text and switches the mode either way, so a text cut back below
// kLongText returns to the base's own layout and painting.
void LineEdit::followLength() {
    setLong(text().size() >= kLongText);
    if (!mLong) return;
    ensureCursorShown();
    update();
}

void LineEdit::setLong(bool isLong) {
    // Only a real change of mode goes on. Otherwise each edit of a long text would throw the view
    // back to its start.
    if (isLong == mLong) return;
    mLong = isLong;
    mFirstShown = 0;
    // With no echo the line edit's display text is empty, so it lays out nothing; the
    // input method stays on, as for any text box.
    setEchoMode(isLong ? QLineEdit::NoEcho : QLineEdit::Normal);
    // This and the attribute must come after setEchoMode(), which sets both from the echo mode and
    // would leave input methods off for NoEcho. It clears all hints, including ones set from
    // outside.
    setInputMethodHints(Qt::ImhNone);
    setAttribute(Qt::WA_InputMethodEnabled);
}

// The rectangle the text is drawn in, in widget coordinates. Painting, hit testing and scrolling
// all take it from here, so that they agree on where a character lies.
QRect LineEdit::textArea() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const QMargins margins = textMargins();
    return contents.adjusted(margins.left() + kHorizontalMargin, margins.top() + kVerticalMargin,
                             -margins.right() - kHorizontalMargin,
                             -margins.bottom() - kVerticalMargin);
}

// Lays out one unwrapped line from `from` and leaves out the rest of the text, so the cost depends
// on the width of the box and not on the length of the text. In an area 300 pixels wide the reach
// is 2 * 300 + 16 = 616 UTF-16 units.
void LineEdit::layoutFrom(QTextLayout& layout, qsizetype from) const {
    // No glyph is narrower than half a pixel in practice, so twice the width in characters
    // fills the area.
    const qsizetype reach = 2 * qsizetype{std::max(textArea().width(), 0)} + 16;
    // Control characters and separators are replaced one for one by spaces. They cannot break the
    // line, and unit i of the layout stays unit from + i of the text, which the callers' index
    // arithmetic relies on.
    QString shown = text().mid(from, reach);
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setPosition(QPointF(0, 0));
    layout.endLayout();
}

// Turns a widget x into a text index by way of the stretch in view, so the answer is right only
// while mFirstShown is what was last painted.
qsizetype LineEdit::indexAt(int x) const {
    QTextLayout layout;
    layoutFrom(layout, mFirstShown);
    return std::clamp<qsizetype>(mFirstShown + layout.lineAt(0).xToCursor(x - textArea().left()), 0,
                                 text().size());
}

QRect LineEdit::characterRect(qsizetype position) const {
    if (position < 0 || position >= text().size()) return {};
    if (!mLong) {
        // In a short text only the character at the cursor has a known place, taken from the
        // base's cursor rectangle; other positions give an empty rectangle.
        if (position != cursorPosition()) return {};
        // The line edit's cursor rectangle is centred on the caret.
        const QRect caret = cursorRect();
        const int width = std::max(fontMetrics().horizontalAdvance(text().at(position)), 1);
        return {QPoint(caret.center().x(), caret.top()), QSize(width, caret.height())};
    }
    if (position < mFirstShown) return {};
    QTextLayout layout;
    layoutFrom(layout, mFirstShown);
    const auto unit = static_cast<int>(position - mFirstShown);
    const QRect area = textArea();
    // The position lies past the laid-out stretch, so it is out of view. The test has to come
    // before cursorToX(), which needs an index within the line.
    if (unit >= layout.text().size()) return {};
    const QTextLine line = layout.lineAt(0);
    const qreal left = line.cursorToX(unit);
    const qreal right = line.cursorToX(unit + 1);
    if (left > area.width()) return {};
    const int top = area.top() + (area.height() - fontMetrics().height()) / 2;
    // In right-to-left text the character's end lies left of its start, hence the minimum and the
    // absolute difference. A character without width still gets one pixel.
    return QRectF(area.left() + std::min(left, right), top, std::max(std::abs(right - left), 1.0),
                  line.height())
        .toAlignedRect();
}

qsizetype LineEdit::positionAt(QPoint point) const {
    // The line edit's hit test reads its layout only, though it is not declared const.
    return mLong ? indexAt(point.x()) : const_cast<LineEdit*>(this)->cursorPositionAt(point);
}

// Moves mFirstShown as little as needed to bring the cursor into view. It has three steps: clamp
// to the text, which may have shrunk, scroll to the cursor, then close any gap after the end of
// the text.
void LineEdit::ensureCursorShown() {
    const qsizetype length = text().size();
    const qsizetype cursor = cursorPosition();
    // One pixel is kept free at the right edge for the caret.
    const int room = std::max(textArea().width() - 1, 1);
    const qsizetype reach = 2 * qsizetype{std::max(textArea().width(), 0)} + 16;
    // Where the stretch starts that ends at `end` at the right edge.
    const auto startEndingAt = [&](qsizetype end) {
        // Lays out up to `reach` units before `end` and looks for the first one that still fits.
        // With characters 10 pixels wide, an area of 301 and `end` at 1000, room is 300 and back
        // is 618. The end lies at x 6180, the edge at 5880, so start is 588 and the result 1000 -
        // 618 + 588 = 970.
        const qsizetype back = std::min(end, reach);
        QTextLayout before;
        layoutFrom(before, end - back);
        const QTextLine line = before.lineAt(0);
        const qreal edge = line.cursorToX(static_cast<int>(back)) - room;
        int start = line.xToCursor(edge);
        // xToCursor() picks the nearest boundary, which may lie just left of the edge. Starting
        // there would push `end` out of view on the right, so the next one is taken.
        if (line.cursorToX(start) < edge) ++start;
        return end - back + std::min<qsizetype>(start, back);
    };
    mFirstShown = std::clamp<qsizetype>(mFirstShown, 0, length);
    // A cursor left of the view becomes the first character shown.
    if (cursor < mFirstShown) {
        mFirstShown = cursor;
    } else {
        QTextLayout shown;
        layoutFrom(shown, mFirstShown);
        const qsizetype inWindow = cursor - mFirstShown;
        // The length is compared first, since a cursor beyond the laid-out stretch has no x of its
        // own in this layout.
        if (inWindow > shown.text().size() ||
            shown.lineAt(0).cursorToX(static_cast<int>(inWindow)) > room)
            mFirstShown = startEndingAt(cursor);
    }
    // After a deletion the view could start so late that blank space follows the text. Pulling it
    // back puts the last character at the right edge; in the example above, a start of 990 becomes
    // 970.
    if (mFirstShown > 0) mFirstShown = std::min(mFirstShown, startEndingAt(length));
    // The view must not start on the second half of a surrogate pair, which would be drawn as a
    // broken character.
    if (mFirstShown > 0 && mFirstShown < length && text().at(mFirstShown).isLowSurrogate())
        --mFirstShown;
}

// The end of the selection that stays put while the other moves. QLineEdit gives only the two ends
// and the cursor, which sits at one of them, so the anchor is the other; without a selection it is
// the cursor itself.
qsizetype LineEdit::anchor() const {
    if (!hasSelectedText()) return cursorPosition();
    return cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
}

// Positions out of range are clamped here, so callers may pass one before the start or past the
// end.
void LineEdit::moveTo(qsizetype position, bool select) {
    position = std::clamp<qsizetype>(position, 0, text().size());
    if (select) {
        const qsizetype from = anchor();
        // The length is negative when moving left of the anchor, and QLineEdit then puts the
        // cursor at the left end. From anchor 10 to position 4 it is -6, with the cursor at 4.
        setSelection(static_cast<int>(from), static_cast<int>(position - from));
    } else {
        deselect();
        setCursorPosition(static_cast<int>(position));
    }
}

// Skips blanks first, then the word before them. In "ab  cd", position 4 goes back over both
// spaces and on to 0.
qsizetype LineEdit::wordStart(qsizetype position) const {
    const QString& all = text();
    while (position > 0 && isBlank(all[position - 1])) --position;
    while (position > 0 && !isBlank(all[position - 1])) --position;
    return position;
}

// The mirror of wordStart(): it stops at the end of the next word, not at its start. In "ab  cd",
// position 2 goes to 6.
qsizetype LineEdit::wordEnd(qsizetype position) const {
    const QString& all = text();
    while (position < all.size() && isBlank(all[position])) ++position;
    while (position < all.size() && !isBlank(all[position])) ++position;
    return position;
}

void LineEdit::copyLazily() const {
    if (!hasSelectedText()) return;
    // The text is shared, not copied: a later edit makes the box its own copy.
    const QString all = text();
    const qsizetype from = selectionStart();
    const qsizetype count = selectionEnd() - from;
    // The range is captured with the text, so later changes of the selection do not alter what was
    // copied. The second function encodes UTF-8 straight from a view, without a QString of the
    // selection in between.
    QGuiApplication::clipboard()->setMimeData(new LazyMimeData(
        [all, from, count] { return all.mid(from, count); },
        [all, from, count] { return QStringView(all).mid(from, count).toUtf8(); }));
}

void LineEdit::replaceAtOnce(qsizetype from, qsizetype removed, const QString& inserted) {
    // In one step, which the undo history does not keep: the line edit would record each
    // character removed or inserted for undo, tens of bytes apiece.
    QString result = text();
    result.replace(from, removed, inserted);
    if (result.size() >= kLongText)
        setLong(true);  // before the text arrives, so that it
                        // is never laid out whole
    setText(result);
    // setText() leaves the cursor at the end of the text, so it is put back just behind what was
    // inserted. This runs last, after textChanged has settled the mode.
    setCursorPosition(static_cast<int>(std::min(from + inserted.size(), result.size())));
}

// Deleting this much through the base would record each character for undo, so callers send such
// selections to replaceAtOnce().
bool LineEdit::selectsMuch() const {
    return hasSelectedText() && selectionEnd() - selectionStart() >= kLongText;
}

// Replaces the selection, or inserts at the cursor when there is none. Keys, context menu and
// middle click all paste through here.
void LineEdit::pasteFrom(int mode) {
    if (isReadOnly()) return;
    const QString pasted = QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode));
    const qsizetype from = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype removed = hasSelectedText() ? selectionEnd() - from : 0;
    replaceText(from, removed, pasted);
}

void LineEdit::replaceText(qsizetype from, qsizetype count, const QString& text) {
    // Both the removed part and the resulting text must be short for the undoable path. Otherwise
    // the change is made in one step, and the undo history is lost. With a count of 0,
    // setSelection() merely places the cursor.
    if (count < kLongText && this->text().size() - count + text.size() < kLongText) {
        setSelection(static_cast<int>(from), static_cast<int>(count));
        insert(text);
    } else {
        replaceAtOnce(from, count, text);
    }
}

// The line edit would find the drop's place through its layout of the whole text, and insert
// a long text a character at a time for undo.
void LineEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!mLong) {
        QLineEdit::dragMoveEvent(event);
        return;
    }
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // This also drops any selection, so the text dropped later is inserted and replaces nothing.
    moveTo(positionAt(event->position().toPoint()), false);  // the caret shows where it drops
    event->acceptProposedAction();
}

void LineEdit::dropEvent(QDropEvent* event) {
    if (isReadOnly() || !event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    const QString dropped = event->mimeData()->text();
    // The base may handle the drop only if the result stays short. A short box that receives a
    // long text goes on below, where replaceText() takes the one-step path.
    if (!mLong && text().size() + dropped.size() < kLongText) {
        QLineEdit::dropEvent(event);
        return;
    }
    const qsizetype at = positionAt(event->position().toPoint());
    event->acceptProposedAction();
    replaceText(at, 0, dropped);
}

void LineEdit::keyPressEvent(QKeyEvent* event) {
    // Taken before the test for a long text, because a paste into a short box may be what makes it
    // long.
    if (event == QKeySequence::Paste) {
        pasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (!mLong) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // What the line edit would do through its layout of the whole text.
    const qsizetype cursor = cursorPosition();
    const qsizetype length = text().size();
    // Steps over both halves of a surrogate pair, so the cursor never stops inside one; previous()
    // does the same backwards.
    const auto next = [&](qsizetype at) {
        if (at >= length) return length;
        ++at;
        if (at < length && text().at(at).isLowSurrogate()) ++at;
        return at;
    };
    const auto previous = [&](qsizetype at) {
        if (at <= 0) return qsizetype{0};
        --at;
        if (at > 0 && text().at(at).isLowSurrogate()) --at;
        return at;
    };
    // `to` may lie before `from`, as it does for Backspace: the negative length selects backwards,
    // and del() then removes the selection.
    const auto remove = [&](qsizetype from, qsizetype to) {
        if (isReadOnly() || from == to) return;
        setSelection(static_cast<int>(from), static_cast<int>(to - from));
        del();
    };
    const bool selection = hasSelectedText();
    // Large selections are handled before all other keys, since each branch below that deletes
    // uses del(). Typing a printable character replaces the selection; cutting and deleting put
    // nothing in its place.
    if (selectsMuch() && !isReadOnly()) {
        const QString typed = event->text();
        const bool types = !typed.isEmpty() && typed.at(0).isPrint() &&
                           (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0;
        // The copy must be taken before replaceAtOnce() removes the selected text.
        if (event == QKeySequence::Cut) copyLazily();
        if (types || event == QKeySequence::Cut || event == QKeySequence::Delete ||
            event == QKeySequence::DeleteEndOfWord || event == QKeySequence::DeleteStartOfWord ||
            event->key() == Qt::Key_Backspace) {
            replaceAtOnce(selectionStart(), selectionEnd() - selectionStart(),
                          types ? typed : QString());
            event->accept();
            return;
        }
    }
    if (event == QKeySequence::Copy) {
        copyLazily();
    } else if (event == QKeySequence::Cut) {
        // In a read-only box cutting changes nothing and copies nothing, yet the key still counts
        // as handled.
        if (!isReadOnly() && selection) {
            copyLazily();
            del();
        }
    } else if (const auto motion = singleLineMotion(event)) {
        // As the line edit does: one character on from the cursor, selection or not.
        switch (motion->motion) {
            case Motion::NextChar:
                moveTo(next(cursor), motion->select);
                break;
            case Motion::PreviousChar:
                moveTo(previous(cursor), motion->select);
                break;
            case Motion::NextWord:
                moveTo(wordEnd(cursor), motion->select);
                break;
            case Motion::PreviousWord:
                moveTo(wordStart(cursor), motion->select);
                break;
            case Motion::TextStart:
                moveTo(0, motion->select);
                break;
            case Motion::TextEnd:
                moveTo(length, motion->select);
                break;
            default:  // a single line has no lines or pages to move by
                break;
        }
    } else if (selection &&
               (event == QKeySequence::Delete || event == QKeySequence::DeleteEndOfWord ||
                event == QKeySequence::DeleteStartOfWord || event->key() == Qt::Key_Backspace)) {
        // Stands before the single-step deletions below, so that with a selection each of these
        // keys removes just that, and remove() runs only without one.
        if (!isReadOnly()) del();
    } else if (event == QKeySequence::DeleteEndOfWord) {
        remove(cursor, wordEnd(cursor));
    } else if (event == QKeySequence::DeleteStartOfWord) {
        remove(cursor, wordStart(cursor));
    } else if (event == QKeySequence::Delete) {
        remove(cursor, next(cursor));
    } else if (event->key() == Qt::Key_Backspace &&
               (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
        remove(cursor, previous(cursor));
    } else {
        // Everything else, such as typed characters and undo, stays with the base, which also
        // decides whether the event is accepted. A change of text comes back through textChanged.
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LineEdit::paintEvent(QPaintEvent* event) {
    if (!mLong) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect area = textArea();
    // The laid-out stretch is usually wider than the area, so without the clip it would be drawn
    // over the frame.
    painter.setClipRect(area);
    QTextLayout layout;
    layoutFrom(layout, mFirstShown);
    const auto shown = static_cast<int>(layout.text().size());
    // Maps a text index into the stretch laid out, clamped to its ends. With mFirstShown 1000 and
    // 616 units shown, a selection from 900 to 1200 becomes 0 to 200; one wholly out of view
    // becomes empty.
    const auto inWindow = [&](qsizetype at) {
        return static_cast<int>(std::clamp<qsizetype>(at - mFirstShown, 0, shown));
    };
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        QTextLayout::FormatRange range;
        range.start = inWindow(selectionStart());
        range.length = inWindow(selectionEnd()) - range.start;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
    }
    const QPointF at(area.left(), area.top() + (area.height() - fontMetrics().height()) / 2);
    painter.setPen(palette().color(QPalette::Text));
    layout.draw(&painter, at, selections);
    // The caret does not blink: the line edit would repaint where its empty text has it.
    const qsizetype cursor = cursorPosition();
    // The range is tested here because inWindow() would otherwise draw a cursor that is out of
    // view at the edge.
    if (hasFocus() && cursor >= mFirstShown && cursor - mFirstShown <= shown)
        layout.drawCursor(&painter, at, inWindow(cursor), 1);
}

void LineEdit::mousePressEvent(QMouseEvent* event) {
    if (!mLong || event->button() != Qt::LeftButton) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    // With Shift held the selection runs from the existing anchor to the click.
    moveTo(indexAt(event->position().toPoint().x()), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void LineEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!mLong) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) return;
    // Past the left edge the cursor goes one before the first character shown: with the view at
    // 1000 and the cursor at 1005, to 999. The cursor's signal then scrolls the view, so each
    // mouse move walks one step; moveTo() stops it at the ends of the text.
    const QRect area = textArea();
    const int x = event->position().toPoint().x();
    // Dragging past an edge walks the text along.
    if (x < area.left())
        moveTo(std::min<qsizetype>(cursorPosition(), indexAt(area.left())) - 1, true);
    else if (x > area.right())
        moveTo(std::max<qsizetype>(cursorPosition(), indexAt(area.right())) + 1, true);
    else
        moveTo(indexAt(x), true);
}

void LineEdit::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A short box takes this path too when the X11 selection is long, since the base would insert
    // it a character at a time. Its text is fetched for the test only if the box is not long
    // already.
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly() &&
        (mLong || clipboard->text(QClipboard::Selection).size() >= kLongText)) {
        pasteFrom(QClipboard::Selection);
        return;
    }
    if (!mLong) QLineEdit::mouseReleaseEvent(event);
}

void LineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!mLong) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const qsizetype at = indexAt(event->position().toPoint().x());
    const QString all = text();
    // Extends to the nearest blanks on both sides. In "ab cd" a click at 4 selects 3 to 5; between
    // two blanks nothing is selected and the cursor is placed there.
    qsizetype from = at;
    while (from > 0 && !isBlank(all[from - 1])) --from;
    qsizetype to = at;
    while (to < all.size() && !isBlank(all[to])) ++to;
    setSelection(static_cast<int>(from), static_cast<int>(to - from));
}

void LineEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The caller owns the menu. exec() returns only once it is closed, so the menu outlives the
    // choice made in it.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (!menu) return;
    // The menu's paste goes where the keys' does; with a long text, copy and cut are the
    // box's own (the line edit offers them only for a text it shows).
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-paste")) {
            // The base's own slot has to be disconnected first, or one click would paste twice.
            action->disconnect(this);
            connect(action, &QAction::triggered, this,
                    [this] { pasteFrom(QClipboard::Clipboard); });
        } else if (mLong && name == QLatin1String("edit-copy")) {
            action->disconnect(this);
            // The base disables copy and cut while the echo mode is not Normal, so their state is
            // set here.
            action->setEnabled(hasSelectedText());
            connect(action, &QAction::triggered, this, &LineEdit::copyLazily);
        } else if (mLong && name == QLatin1String("edit-cut")) {
            action->disconnect(this);
            action->setEnabled(hasSelectedText() && !isReadOnly());
            connect(action, &QAction::triggered, this, [this] {
                copyLazily();
                if (selectsMuch())
                    replaceAtOnce(selectionStart(), selectionEnd() - selectionStart(), {});
                else
                    del();
            });
        } else if (mLong && name == QLatin1String("edit-delete")) {
            action->disconnect(this);
            connect(action, &QAction::triggered, this, [this] {
                if (selectsMuch())
                    replaceAtOnce(selectionStart(), selectionEnd() - selectionStart(), {});
                else
                    del();
            });
        }
    }
    menu->exec(event->globalPos());
}

QVariant LineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (!mLong) return QLineEdit::inputMethodQuery(query);
    // An input method is told of the stretch in view, never of the whole text.
    switch (query) {
        case Qt::ImSurroundingText: {
            QTextLayout layout;
            layoutFrom(layout, mFirstShown);
            return layout.text();
        }
        case Qt::ImCursorPosition:
            // Positions are counted from mFirstShown, to match the surrounding text given above.
            // One before the view is reported as 0.
            return static_cast<int>(std::max<qsizetype>(cursorPosition() - mFirstShown, 0));
        case Qt::ImAnchorPosition:
            return static_cast<int>(std::max<qsizetype>(anchor() - mFirstShown, 0));
        case Qt::ImCurrentSelection:
            // Without a selection both ends are -1, so the difference is 0 and the answer is an
            // empty string; a selection over the limit is reported as empty too.
            return selectionEnd() - selectionStart() <= kLongestSurrounding ? selectedText()
                                                                            : QString();
        case Qt::ImCursorRectangle: {
            QTextLayout layout;
            layoutFrom(layout, mFirstShown);
            const QRect area = textArea();
            const qreal x = layout.lineAt(0).cursorToX(
                static_cast<int>(std::max<qsizetype>(cursorPosition() - mFirstShown, 0)));
            return QRect(area.left() + static_cast<int>(x), area.top(), 1, fontMetrics().height());
        }
        default:
            return QLineEdit::inputMethodQuery(query);
    }
}

}  // namespace quillow
