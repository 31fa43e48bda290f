// SPDX-License-Identifier: MIT
#include "textbox/longlineedit.h"

#include "textbox/lazymimedata.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillow {
namespace {

// A single-line text box that does its own painting and editing over a text addressed by byte
// offsets of its UTF-8 form. The text, cursor, anchor and undo history live in mCore, and mText
// reads that same text. Layout covers just a stretch starting at byte mFirstShown, and ShownText
// translates between its bytes and the layout's UTF-16 units. Keys, mouse, drops and input methods
// mostly end in moveCursor() or replaceRange(). Both then run ensureCursorShown() before the
// repaint, because painting and hit-testing trust mFirstShown.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Comparing single bytes is enough: in UTF-8 the bytes of a longer character are all 0x80 or
// above, so none can pass for one of these four. Blanks outside ASCII, such as the no-break space,
// therefore count as part of a word.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True for the second and later bytes of a UTF-8 character, whose top two bits are 10. For é,
// stored as C3 A9, C3 & C0 gives C0 (a start) and A9 & C0 gives 80 (a continuation). A stretch
// must not begin on such a byte.
bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// mText is taken from mCore, so mCore has to be declared before it in the class: members are
// initialised in the order of declaration, not in the order written here.
LongLineEdit::LongLineEdit(const QString& text, QWidget* parent)
    : QWidget(parent),
      mCore(this, JoinedText::Breaks::Kept, EditCore::WordStop::End),
      mText(mCore.text()) {
    mCore.start(text.toStdString());
    setFocusPolicy(Qt::StrongFocus);
    // A plain QWidget gets no input method events unless this attribute is set; inputMethodEvent()
    // and inputMethodQuery() depend on it.
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setAcceptDrops(true);
    TextBoxEvents::adopt(this);
}

// Room for 17 letters x and one line of text. With an x of 7 pixels and a font height of 16 this
// gives 7 * 17 + 4 + 4 = 127 by 16 + 2 + 4 = 22.
QSize LongLineEdit::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin + 4,
            metrics.height() + 2 * kVerticalMargin + 4};
}

// Converts the whole text on each call, so the cost grows with its length. Code that needs just a
// part should read mText instead.
QString LongLineEdit::text() const {
    return mText.toQString(0, mText.size(), JoinedText::Breaks::Kept);
}

// Takes UTF-8. Setting the text the box already holds still resets cursor, history and scroll
// position, but emits no textChanged(), so a slot that writes the same text back does not start a
// loop.
void LongLineEdit::setText(std::string utf8) {
    const bool same = mText.equals(utf8);
    // The start of the text shows, with the cursor before it, and no undo history.
    if (!same) {
        mCore.assign(std::move(utf8));
    } else {
        mCore.clearHistory();
        mCore.select({}, {});
    }
    mFirstShown = 0;
    ensureCursorShown();
    update();
    mCore.caretMoved();
    if (!same) emit textChanged();
}

// The position is a byte offset, as everywhere in this class. Negative values become 0 before the
// cast, which would otherwise turn them into huge unsigned ones.
void LongLineEdit::setCursorPosition(qsizetype position) {
    moveCursor(static_cast<std::uint64_t>(std::max<qsizetype>(position, 0)), false);
}

// Works in two steps: the anchor is set first with the cursor left where it is, then moveCursor()
// extends the selection from that anchor to the position. The second step also scrolls, offers the
// selection and repaints.
void LongLineEdit::setSelection(std::uint64_t anchor, std::uint64_t position) {
    mCore.select(mCore.locate(anchor), mCore.cursor());
    moveCursor(position, true);
}

// The cursor ends up behind the last character, so a long text scrolls to its end. This does not
// go through moveCursor() and has to notify mCore of the moved caret itself.
void LongLineEdit::selectAll() {
    mCore.select({}, mCore.textEnd());
    ensureCursorShown();
    offerSelection();
    update();
    mCore.caretMoved();
}

void LongLineEdit::cut() {
    if (!hasSelectedText()) return;
    // Copying comes first, since replaceSelection() removes the very text that is to be copied.
    copy();
    replaceSelection({});
}

void LongLineEdit::copy() const {
    if (!hasSelectedText()) return;
    // The clipboard takes ownership of the mime data object.
    QGuiApplication::clipboard()->setMimeData(mCore.copyOfSelection());
}

void LongLineEdit::offerSelection() const { offerSelectionOf(*this, hasSelectedText()); }

void LongLineEdit::paste() {
    const QString pasted = QGuiApplication::clipboard()->text();
    // With nothing to paste, a selection is still removed, as it is replaced by an empty text.
    // With neither text nor selection nothing happens.
    if (!pasted.isEmpty() || hasSelectedText()) replaceSelection(pasted.toStdString());
}

void LongLineEdit::undo() {
    // Undo puts the cursor back where the edit found it.
    if (mCore.undo()) changed();
}

void LongLineEdit::redo() {
    if (mCore.redo()) changed();
}

// The inside of the style's frame less the margins: contents 200 pixels wide leave 196 for text.
// The frame width is set by hand because initFrom() fills in just the general widget state.
// Painting, hit-testing and scrolling all measure from this rectangle and must agree on it.
QRect LongLineEdit::textArea() const {
    QStyleOptionFrame panel;
    panel.initFrom(this);
    panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    return contents.adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin,
                             -kVerticalMargin);
}

// Counts UTF-16 units, not bytes. An area 300 pixels wide gives 616, and one without width still
// gives 16, so there is always something to lay out. The clamp to 0 keeps a negative width from
// becoming a huge unsigned number.
std::uint64_t LongLineEdit::reach() const {
    // No glyph is narrower than half a pixel in practice, so twice the width in characters
    // fills the area.
    return 2 * static_cast<std::uint64_t>(std::max(textArea().width(), 0)) + 16;
}

// The work is bounded by the width of the box, not by the length of the text: for a width of 300
// it reads at most 4 * 616 = 2464 bytes from the given offset and keeps at most 616 units of them.
ShownText LongLineEdit::shownFrom(std::uint64_t from) const {
    // A character takes at most four bytes.
    const std::uint64_t to = std::min(mText.size(), from + 4 * reach());
    ShownText shown = ShownText::of(mText.bytes(from, to));
    const auto units = static_cast<qsizetype>(reach());
    if (shown.text.size() > units) {
        shown.text.truncate(units);
        // One entry more than there are units, because the position behind the last unit needs a
        // byte offset too; callers ask for byteOf(text.size()).
        if (!shown.byteOfUnit.empty()) shown.byteOfUnit.resize(static_cast<std::size_t>(units) + 1);
    }
    // As in a line edit, breaks and other control characters show as blanks.
    for (QChar& c : shown.text) {
        // Each is replaced one unit for one unit, so the table of byte offsets still fits the
        // text.
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return shown;
}

// Lays the stretch out as one unwrapped line starting at x = 0, so callers can rely on lineAt(0)
// and must add the left edge of the text area themselves. The returned ShownText belongs to this
// layout and turns its unit positions into bytes relative to `from`.
ShownText LongLineEdit::layoutFrom(QTextLayout& layout, std::uint64_t from) const {
    ShownText shown = shownFrom(from);
    layout.setText(shown.text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return shown;
}

// Gives an empty rectangle for a position before the stretch, at or behind the end of the text,
// behind the laid out part, or right of the text area. The last case is common, as about twice the
// needed characters are laid out.
QRect LongLineEdit::characterRect(std::uint64_t position) const {
    if (position < mFirstShown || position >= mText.size()) return {};
    QTextLayout layout;
    const ShownText shown = layoutFrom(layout, mFirstShown);
    const auto within = position - mFirstShown;
    if (within >= shown.byteOf(static_cast<int>(shown.text.size()))) return {};
    const int unit = shown.unitOf(static_cast<std::uint32_t>(within));
    const QTextLine line = layout.lineAt(0);
    const QRect area = textArea();
    const qreal left = line.cursorToX(unit);
    const qreal right = line.cursorToX(unit + 1);
    if (left > area.width()) return {};
    // In right-to-left text the edge after a character lies left of the one before it, hence the
    // minimum and the absolute value. A character without width still gets one pixel.
    return QRectF(area.left() + std::min(left, right), area.top(),
                  std::max(std::abs(right - left), 1.0), line.height())
        .toAlignedRect();
}

// Hit-testing counts from mFirstShown, so the result is right only while mFirstShown matches what
// is painted. An x beyond the laid out text gives the end of the stretch.
std::uint64_t LongLineEdit::indexAt(int x) const {
    QTextLayout layout;
    const ShownText shown = layoutFrom(layout, mFirstShown);
    const int inWindow = layout.lineAt(0).xToCursor(x - textArea().left());
    return std::min(mFirstShown + shown.byteOf(inWindow), mText.size());
}

// The common path for cursor moves by key, mouse and caller. With `select` the anchor stays and
// the selection grows or shrinks; without it the selection is dropped.
void LongLineEdit::moveCursor(std::uint64_t position, bool select) {
    mCore.moveCursor(mCore.locate(position), select);
    ensureCursorShown();
    if (select) offerSelection();
    restartCaret();
    update();
}

// Without a selection anchor and cursor coincide, the range is empty, and this is a plain
// insertion at the cursor.
void LongLineEdit::replaceSelection(std::string_view inserted) {
    replaceRange(std::min(anchorByte(), cursorByte()), std::max(anchorByte(), cursorByte()),
                 inserted);
}

void LongLineEdit::replaceRange(std::uint64_t from, std::uint64_t to, std::string_view inserted) {
    if (from > to) std::swap(from, to);
    // Replacing nothing by nothing stops here, so it leaves no undo step and emits no
    // textChanged().
    if (from == to && inserted.empty()) return;
    mCore.replace(mCore.locate(from), mCore.locate(to), inserted);
    changed();
}

// To be called after each edit of mCore. The signal goes out last, so that slots find the scroll
// position and caret already matching the new text.
void LongLineEdit::changed() {
    ensureCursorShown();
    restartCaret();
    update();
    emit textChanged();
}

// Finds the first byte to show so that the text before `end` fills the area up to its right edge.
// It works backwards from `end` and never lays out the text before that, which keeps it quick at
// the end of a long text.
std::uint64_t LongLineEdit::startOfStretchEndingAt(std::uint64_t end) const {
    // One pixel is kept free for the caret behind the last character.
    const int room = std::max(textArea().width() - 1, 1);
    // A character takes at most four bytes; of what they give, the last reach() characters
    // are laid out.
    std::uint64_t begin = end - std::min(end, 4 * reach());
    while (begin > 0 && continuesCharacter(mText.at(begin))) --begin;
    ShownText shown = ShownText::of(mText.bytes(begin, end));
    const auto units = static_cast<qsizetype>(reach());
    if (shown.text.size() > units) {
        const qsizetype drop = shown.text.size() - units;
        // With a reach of 616 and ASCII text ending at byte 10,000,000, `begin` is first
        // 9,997,536. That gives 2464 units, 1848 of them are dropped, and `begin` becomes
        // 9,999,384, exactly 616 characters before the end.
        begin += shown.byteOf(static_cast<int>(drop));
        shown = ShownText::of(mText.bytes(begin, end));
    }
    QTextLayout layout;
    layout.setText(shown.text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setPosition(QPointF(0, 0));
    layout.endLayout();
    const QTextLine line = layout.lineAt(0);
    // With 616 characters of 8 pixels and a room of 299, the edge is at 4928 - 299 = 4629. The
    // nearest cursor position is 579 at 4632, which leaves 37 characters or 296 pixels. Had the
    // nearest one been left of the edge, the next is taken, or the stretch would be too wide. A
    // text that fits gives a negative edge and starts at 0.
    const qreal edge = line.cursorToX(static_cast<int>(shown.text.size())) - room;
    int start = line.xToCursor(edge);
    if (line.cursorToX(start) < edge) ++start;
    return begin + shown.byteOf(start);
}

// Moves mFirstShown as little as needed to bring the cursor into view. Needed after every cursor
// move and edit, before anything is painted or hit-tested.
void LongLineEdit::ensureCursorShown() {
    const int room = std::max(textArea().width() - 1, 1);
    // An edit may have left the text shorter than the old scroll position.
    mFirstShown = std::min(mFirstShown, mText.size());
    if (cursorByte() < mFirstShown) {
        mFirstShown = cursorByte();
    } else {
        QTextLayout shown;
        const ShownText window = layoutFrom(shown, mFirstShown);
        const std::uint64_t inWindow = cursorByte() - mFirstShown;
        const std::uint64_t windowBytes = window.byteOf(static_cast<int>(window.text.size()));
        // The cursor goes to the right edge.
        if (inWindow > windowBytes ||
            shown.lineAt(0).cursorToX(window.unitOf(static_cast<std::uint32_t>(inWindow))) > room)
            mFirstShown = startOfStretchEndingAt(cursorByte());
    }
    // Where the rest of the text leaves room on the right, show more of it on the left.
    if (mFirstShown > 0) mFirstShown = std::min(mFirstShown, startOfStretchEndingAt(mText.size()));
    // An edit can change the bytes around an unchanged mFirstShown and leave it inside a
    // character, so it steps back to that character's start.
    while (mFirstShown > 0 && mFirstShown < mText.size() &&
           continuesCharacter(mText.at(mFirstShown)))
        --mFirstShown;
}

// Shows the caret at once and starts a new blink period, so it stays visible while typing or
// moving. It does not repaint; callers follow it with update().
void LongLineEdit::restartCaret() {
    mCore.caretMoved();
    mCaretOn = true;
    // The flash time covers one full on and off cycle, so 1000 ms toggles the caret every 500 ms.
    // At 0 the user wants no blinking, and the caret stays on.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        mCaretTimer.start(flash / 2, this);
    else
        mCaretTimer.stop();
}

std::uint64_t LongLineEdit::wordStart(std::uint64_t position) const {
    return mCore.position(mCore.previousWord(mCore.locate(position)));
}

std::uint64_t LongLineEdit::wordEnd(std::uint64_t position) const {
    return mCore.position(mCore.nextWord(mCore.locate(position)));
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
    // Set after the frame is drawn, and needed because the layout usually runs on past the right
    // edge and would paint over the frame.
    painter.setClipRect(area);
    QTextLayout layout;
    const ShownText window = layoutFrom(layout, mFirstShown);
    const int shown = static_cast<int>(window.text.size());
    const std::uint64_t windowEnd = mFirstShown + window.byteOf(shown);
    // Clamps a byte position to the stretch. With bytes 1000 to 1616 shown, a selection from 0 to
    // 5000 becomes units 0 to 616 in ASCII text. A selection wholly outside gives the same unit
    // twice, and nothing is highlighted. The clamping also keeps the distance small enough for the
    // cast to 32 bits.
    const auto unitAt = [&](std::uint64_t position) {
        if (position <= mFirstShown) return 0;
        if (position >= windowEnd) return shown;
        return window.unitOf(static_cast<std::uint32_t>(position - mFirstShown));
    };
    QList<QTextLayout::FormatRange> selections;
    const int selectionStart = unitAt(std::min(anchorByte(), cursorByte()));
    const int selectionEnd = unitAt(std::max(anchorByte(), cursorByte()));
    if (selectionStart != selectionEnd) {
        QTextLayout::FormatRange range;
        range.start = selectionStart;
        range.length = selectionEnd - selectionStart;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
    }
    painter.setPen(palette().color(QPalette::Text));
    layout.draw(&painter, area.topLeft(), selections);
    if (hasFocus() && mCaretOn && cursorByte() >= mFirstShown && cursorByte() <= windowEnd)
        layout.drawCursor(&painter, area.topLeft(), unitAt(cursorByte()), 1);
    // The mark where a dragged text would fall does not depend on focus, as the drag often comes
    // from another window.
    if (mDropAt && *mDropAt >= mFirstShown && *mDropAt <= windowEnd)
        layout.drawCursor(&painter, area.topLeft(), unitAt(*mDropAt), 1);
}

// The order of the branches matters: the one for deleting with a selection comes before the single
// deletions, so those run only without a selection and can work from the cursor alone.
void LongLineEdit::keyPressEvent(QKeyEvent* event) {
    const auto nextPosition = [this](std::uint64_t p) { return mText.nextPosition(p); };
    const auto previousPosition = [this](std::uint64_t p) { return mText.previousPosition(p); };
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
    } else if (const auto motion = singleLineMotion(event)) {
        // A motion key without a target is still accepted below, so it does not travel on to the
        // window.
        if (const auto to = mCore.moved(*motion)) moveCursor(mCore.position(*to), motion->select);
    } else if (hasSelectedText() &&
               (event == QKeySequence::DeleteEndOfWord ||
                event == QKeySequence::DeleteStartOfWord || event == QKeySequence::Delete ||
                event->key() == Qt::Key_Backspace)) {
        replaceSelection({});
    } else if (event == QKeySequence::DeleteEndOfWord) {
        replaceRange(cursorByte(), wordEnd(cursorByte()), {});
    } else if (event == QKeySequence::DeleteStartOfWord) {
        replaceRange(wordStart(cursorByte()), cursorByte(), {});
    } else if (event == QKeySequence::Delete) {
        replaceRange(cursorByte(), nextPosition(cursorByte()), {});
    } else if (event->key() == Qt::Key_Backspace &&
               (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
        // Steps by whole characters, not bytes: behind é the range is two bytes long.
        replaceRange(previousPosition(cursorByte()), cursorByte(), {});
    } else if (const QString typed = event->text();
               !typed.isEmpty() && typed.at(0).isPrint() &&
               (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0) {
        replaceSelection(typed.toStdString());
    } else {
        event->ignore();  // Return, Escape and the rest go to the window
        return;
    }
    event->accept();
}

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
            // Accepting this event tells Qt to deliver the key as an ordinary key press, which
            // then reaches keyPressEvent().
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// A press inside the selection leaves it alone, because it may begin a drag; mouseReleaseEvent()
// places the cursor if it was just a click. The end is exclusive: with bytes 10 to 20 selected, a
// press at 19 counts as inside and one at 20 moves the cursor.
void LongLineEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const std::uint64_t pressed = indexAt(at.x());
    if (!(event->modifiers() & Qt::ShiftModifier) && hasSelectedText() &&
        pressed >= std::min(anchorByte(), cursorByte()) &&
        pressed < std::max(anchorByte(), cursorByte())) {
        mDrag.pressOnSelection(at);  // a drag, or a click if the mouse stays
        return;
    }
    moveCursor(pressed, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) == 0) return;
    if (mDrag.pressed()) {
        if (!mDrag.startsWith(event->position().toPoint())) return;
        // Remembered before the drag runs, since a drop into this same box changes text and
        // selection meanwhile. The dragged text is removed only if the same range is still
        // selected afterwards; dropEvent() drops the selection through setCursorPosition(), so
        // nothing is removed twice.
        const std::uint64_t from = std::min(anchorByte(), cursorByte());
        const std::uint64_t to = std::max(anchorByte(), cursorByte());
        if (mDrag.run(this, mText, from, to, JoinedText::Breaks::Kept, true) &&
            std::min(anchorByte(), cursorByte()) == from &&
            std::max(anchorByte(), cursorByte()) == to)
            replaceSelection({});
        return;
    }
    const QRect area = textArea();
    // Beyond the left edge the target is one character before the first shown one, which makes
    // ensureCursorShown() scroll by that character; the right edge works alike. The text walks on
    // only as further move events arrive.
    const int x = event->position().toPoint().x();
    // Dragging past an edge walks the text along.
    if (x < area.left())
        moveCursor(mText.previousPosition(std::min(cursorByte(), indexAt(area.left()))), true);
    else if (x > area.right())
        moveCursor(mText.nextPosition(std::max(cursorByte(), indexAt(area.right()))), true);
    else
        moveCursor(indexAt(x), true);
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A click on the selection.
    if (mDrag.pressed()) moveCursor(indexAt(mDrag.pressedAt().x()), false);
    mDrag.release();
}

void LongLineEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Shows the drop mark as soon as the drag enters.
    dragMoveEvent(event);
}

void LongLineEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    mDropAt = indexAt(event->position().toPoint().x());
    event->acceptProposedAction();
    update();
}

void LongLineEdit::dragLeaveEvent(QDragLeaveEvent* event) {
    mDropAt.reset();
    update();
    event->accept();
}

void LongLineEdit::dropEvent(QDropEvent* event) {
    // No leave event follows a drop, so the mark has to be cleared here, even when the drop is
    // refused.
    mDropAt.reset();
    update();
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const auto change = mDrag.drop(*event, *this, mText, indexAt(event->position().toPoint().x()));
    if (!change) return;
    replaceRange(change->from, change->to, change->bytes);
    // Comes after the replacement because it counts in the new text, and overrides where the edit
    // left the cursor.
    setCursorPosition(static_cast<qsizetype>(change->cursor));
}

// Selects the run between two blanks around the click. In "ab cde f" a click at 4 gives start 3
// and stop 6, which selects "cde". Since blanks are single bytes, both ends fall on character
// boundaries.
void LongLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::uint64_t at = indexAt(event->position().toPoint().x());
    std::uint64_t start = at;
    while (start > 0 && !isBlank(mText.at(start - 1))) --start;
    std::uint64_t stop = at;
    while (stop < mText.size() && !isBlank(mText.at(stop))) ++stop;
    mCore.select(mCore.locate(start), mCore.cursor());
    moveCursor(stop, true);
}

// The entries are enabled by the state at the moment the menu opens; exec() returns when it
// closes.
void LongLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(tr("&Undo"), QKeySequence::Undo, this, &LongLineEdit::undo)
        ->setEnabled(mCore.canUndo());
    menu.addAction(tr("&Redo"), QKeySequence::Redo, this, &LongLineEdit::redo)
        ->setEnabled(mCore.canRedo());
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
    // Without focus paintEvent() draws no caret, so the timer would only cause useless repaints.
    mCaretTimer.stop();
    update();
}

void LongLineEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() != mCaretTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    mCaretOn = !mCaretOn;
    update();
}

// Handles committed text. An existing selection is what gets replaced, and the event's own
// replacement range is then ignored. A replacement with an empty commit string is a deletion.
void LongLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() || event->replacementLength() != 0) {
        if (event->replacementLength() != 0 && !hasSelectedText()) {
            // The replacement counts characters from the cursor.
            std::uint64_t from = cursorByte();
            // Only one of the two loops runs, depending on the sign. With the cursor behind
            // "abcd", a start of -2 and a length of 2 give the range 2 to 4, and committing "x"
            // leaves "abx".
            for (int i = 0; i > event->replacementStart(); --i) from = mText.previousPosition(from);
            for (int i = 0; i < event->replacementStart(); ++i) from = mText.nextPosition(from);
            std::uint64_t to = from;
            for (int i = 0; i < event->replacementLength(); ++i) to = mText.nextPosition(to);
            mCore.select(mCore.locate(from), mCore.locate(to));
        }
        replaceSelection(event->commitString().toStdString());
    }
    event->accept();
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle: {
            QTextLayout layout;
            const ShownText window = layoutFrom(layout, mFirstShown);
            const QRect area = textArea();
            const std::uint64_t inWindow =
                cursorByte() >= mFirstShown ? cursorByte() - mFirstShown : 0;
            const qreal x = layout.lineAt(0).cursorToX(window.unitOf(
                static_cast<std::uint32_t>(std::min<std::uint64_t>(inWindow, 4 * reach()))));
            return QRect(area.left() + static_cast<int>(x), area.top(), 1, fontMetrics().height());
        }
        // An input method is told of the shown stretch only, never of the whole text.
        case Qt::ImSurroundingText:
            return shownFrom(mFirstShown).text;
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition: {
            // Counted in UTF-16 units from the start of the stretch, to match the text given for
            // ImSurroundingText. A position before the stretch is reported as 0, one behind it as
            // its end.
            const std::uint64_t at = query == Qt::ImCursorPosition ? cursorByte() : anchorByte();
            if (at < mFirstShown) return 0;
            const ShownText window = shownFrom(mFirstShown);
            return window.unitOf(static_cast<std::uint32_t>(std::min<std::uint64_t>(
                at - mFirstShown, window.byteOf(static_cast<int>(window.text.size())))));
        }
        case Qt::ImCurrentSelection:
            // Up to 4096 bytes the selection is handed over. A longer one is reported as empty, so
            // that a query does not convert megabytes.
            return std::max(anchorByte(), cursorByte()) - std::min(anchorByte(), cursorByte()) <=
                           4096
                       ? selectedText()
                       : QString();
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhNone);
        default:
            return QWidget::inputMethodQuery(query);
    }
}

}  // namespace quillow
