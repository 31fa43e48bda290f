// SPDX-License-Identifier: MIT
#include "textbox/joinedtextedit.h"

#include "textbox/lazymimedata.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillow {
namespace {

// The space around the text, as a plain text box's document margin.
constexpr qreal kMargin = 4;
// Paragraphs laid out and kept before the cache starts afresh.
constexpr std::size_t kLaidKept = 512;
// The longest selection that an input method is told of.
constexpr std::uint64_t kLongestSurrounding = 4096;

// Works on single bytes of UTF-8. The bytes of a multi-byte character are all 0x80 or above, so
// none of them passes for a blank, and a byte-wise scan that stops at blanks stops between
// characters.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the key types its text, as a plain text box decides it.
bool typesText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty()) return false;
    // Digits of the number pad carry KeypadModifier and type like others, so it is dropped before
    // the modifiers are looked at.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        if (!(modifiers & Qt::AltModifier)) return false;  // AltGr types
    }
    const QChar c = text.front();
    // Only the first unit decides, though the text may hold several. A character beyond the 16-bit
    // range starts with a high surrogate, which is not printable on its own, hence the separate
    // test for a pair.
    return c.isPrint() || c.category() == QChar::Other_Format ||
           c.category() == QChar::Other_PrivateUse || c == u'\t' ||
           (c.isHighSurrogate() && text.size() > 1);
}

}  // namespace

// ---- The class name ----

namespace {

// The string table of the meta object: offset and length pairs first, then the characters they
// point at. The name starts at byte 8, right after two 4-byte numbers, and has 14 characters. The
// array has 15 for the closing null, so a change of the name must change both numbers.
struct ClassName {
    uint offsetsAndSizes[2];
    char name[15];
};
// As moc lays out a class without members of its own.
constexpr ClassName kClassName = {{uint(sizeof(ClassName::offsetsAndSizes)), 14}, "QPlainTextEdit"};
// Every count is zero, so the class adds no signals, slots or properties that can be found by
// name; those it has come from the base classes. Connections here therefore use member function
// pointers.
constexpr uint kMetaData[] = {
    10,     // revision
    0,      // class name
    0,  0,  // class info
    0,  0,  // methods
    0,  0,  // properties
    0,  0,  // enums
    0,  0,  // constructors
    0,      // flags
    0,      // signals
    0,      // end
};

// The meta object declares no methods or properties, so there is nothing to dispatch to.
void noMetacall(QObject*, QMetaObject::Call, int, void**) {}

}  // namespace

// The chain goes from here straight to QAbstractScrollArea. className() gives "QPlainTextEdit", so
// code that goes by that name, such as a type selector in a style sheet, matches this box, while a
// qobject_cast to QPlainTextEdit fails because that class is not in the chain.
Q_CONSTINIT const QMetaObject JoinedTextEdit::staticMetaObject = {
    {QMetaObject::SuperData::link<QAbstractScrollArea::staticMetaObject>(),
     kClassName.offsetsAndSizes, kMetaData, noMetacall, nullptr,
     qt_incomplete_metaTypeArray<ClassName,
                                 QtPrivate::TypeAndForceComplete<JoinedTextEdit, std::true_type>>,
     nullptr}};

// A meta object put in place at run time takes precedence over the static one, as in the code moc
// writes.
const QMetaObject* JoinedTextEdit::metaObject() const {
    return QObject::d_ptr->metaObject ? QObject::d_ptr->dynamicMetaObject() : &staticMetaObject;
}

// Not for "QPlainTextEdit": the box is none, and inherits() says so.
void* JoinedTextEdit::qt_metacast(const char* name) {
    return QAbstractScrollArea::qt_metacast(name);
}

// The base takes its own ids off and returns the rest. As this class has no ids of its own, the
// result is passed on as it is.
int JoinedTextEdit::qt_metacall(QMetaObject::Call call, int id, void** arguments) {
    return QAbstractScrollArea::qt_metacall(call, id, arguments);
}

// Looks texts up in the translation context of the plain text box. A text without a translation
// there comes back unchanged, so the menu then shows the English source.
QString JoinedTextEdit::tr(const char* text) {
    return QCoreApplication::translate("QPlainTextEdit", text);
}

// ---- Construction ----

JoinedTextEdit::JoinedTextEdit(JoinedText::Breaks breaks, QWidget* parent)
    : QAbstractScrollArea(parent),
      mCore(this, breaks, EditCore::WordStop::NextStart),
      mText(mCore.text()),
      mBreaks(breaks) {
    // What a plain text box sets up.
    setFocusPolicy(Qt::StrongFocus);
    // Allows Qt to merge fast repeated key presses into one event, so the text of a key event can
    // hold more than one character. keyPressEvent inserts that text whole for this reason.
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhMultiLine);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    // The mouse and the drops meet the viewport, not the frame around it. The scroll area forwards
    // the viewport's drag events to the handlers of this class.
    viewport()->setAcceptDrops(true);
    // The arrows and the groove of the scroll bar step by lines.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &JoinedTextEdit::onScrollAction);
    TextBoxEvents::adopt(this);
}

// Setting the same state again returns early, so the change event goes out once per real change.
// sendEvent delivers at once and does not take ownership, which allows an event on the stack.
void JoinedTextEdit::setReadOnly(bool readOnly) {
    if (readOnly == mReadOnly) return;
    mReadOnly = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    QEvent event(QEvent::ReadOnlyChange);
    QCoreApplication::sendEvent(this, &event);
    viewport()->update();
}

// Returning false makes Qt deliver Tab as an ordinary key press, and typesText() then lets the tab
// character through to be inserted. A read-only box cannot type it, so there Tab moves the focus.
bool JoinedTextEdit::focusNextPrevChild(bool next) {
    // An editable box types Tab unless it hands the focus on.
    if (!mTabChangesFocus && !mReadOnly) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

JoinedTextEdit::~JoinedTextEdit() = default;

// ---- Text, cursor and selection ----

void JoinedTextEdit::setJoinedText(std::string text, std::span<const std::size_t> ends) {
    mCore.assign(std::move(text), ends);
    // Must come before updateScrollBar(), which asks for the line count of the top paragraph: the
    // old top may name a paragraph that the new text does not have. The layouts are dropped before
    // it too, as they are stored by paragraph number and would answer for the old text.
    mTop = Line{};
    mDesiredX = -1;
    forgetLayouts();
    updateScrollBar();
    scrollToLine(Line{});
    viewport()->update();
    mCore.caretMoved();
}

// Counts blocks as a plain text box would, where a break inside a paragraph starts a new block.
// For one paragraph "a\r\nb\rc" the count starts at 1, passes over the '\r' that a '\n' follows,
// then adds one for the '\n' and one for the lone '\r', which gives 3. The three bytes compared
// are U+2029 in UTF-8. Each call reads the whole text.
int JoinedTextEdit::blockCount() const {
    int blocks = mText.paragraphCount();
    for (int p = 0; p < mText.paragraphCount(); ++p) {
        const std::string_view text = mText.paragraph(p);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' ||
                (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ||
                text.substr(i, 3) == "\xE2\x80\xA9")
                ++blocks;
        }
    }
    return blocks;
}

QString JoinedTextEdit::toPlainText() const { return mText.toQString(0, mText.size(), mBreaks); }

// The cursor ends up at position and the anchor stays at the other end, so position may be the
// smaller of the two. The remembered column is dropped because this is not a move up or down.
void JoinedTextEdit::setSelection(std::uint64_t anchor, std::uint64_t position) {
    mCore.select(mCore.locate(anchor), mCore.locate(position));
    mDesiredX = -1;
    ensureCursorVisible();
    offerSelection();
    restartCaret();
    viewport()->update();
}

// The cursor goes to the end of the text, but the view stays where it is: ensureCursorVisible() is
// left out here, unlike in setSelection().
void JoinedTextEdit::selectAll() {
    mCore.select(Spot{}, mCore.textEnd());
    offerSelection();
    viewport()->update();
    mCore.caretMoved();
}

// Without a selection the clipboard keeps what it holds. The clipboard takes ownership of the data
// object.
void JoinedTextEdit::copy() const {
    if (!hasSelection()) return;
    QGuiApplication::clipboard()->setMimeData(mCore.copyOfSelection());
}

void JoinedTextEdit::offerSelection() const { offerSelectionOf(*this, hasSelection()); }

void JoinedTextEdit::cut() {
    if (isReadOnly() || !hasSelection()) return;
    // Copying comes first, since the next step removes the selection that is copied.
    copy();
    replaceSelection({});
}

void JoinedTextEdit::paste() {
    if (isReadOnly()) return;
    const QString pasted = QGuiApplication::clipboard()->text();
    if (pasted.isEmpty() && !hasSelection()) return;
    replaceSelection(pasted.toStdString());
}

// Read-only is not checked in here. The key handler tests it before the call and the context menu
// disables the entry. The view is refreshed only if the core had a step to take back.
void JoinedTextEdit::undo() {
    if (mCore.undo()) textChangedHere();
}

void JoinedTextEdit::redo() {
    if (mCore.redo()) textChangedHere();
}

// Typing, pasting, cutting and input methods all edit through here. With nothing selected the
// range is empty and the text is just inserted at the cursor.
void JoinedTextEdit::replaceSelection(std::string_view inserted, bool typed) {
    replaceRange(selectionStart(), selectionEnd(), inserted, typed);
}

void JoinedTextEdit::replaceRange(Spot from, Spot to, std::string_view inserted, bool typed) {
    // An empty range and no text would change nothing, so the core, the layouts and the view are
    // left alone.
    if (global(from) == global(to) && inserted.empty()) return;
    mCore.replace(from, to, inserted, typed);
    textChangedHere();
}

void JoinedTextEdit::replace(std::uint64_t from, std::uint64_t to, std::string_view utf8) {
    // The range passed on runs from the lower to the higher position, whichever way round the
    // caller gives them.
    if (from > to) std::swap(from, to);
    replaceRange(mCore.locate(from), mCore.locate(to), utf8);
}

// Follows every edit, and the order matters. The layouts are dropped first, since the later steps
// measure lines and would use the old text. The scroll bar gets its new range before the cursor is
// scrolled into view, because that step sets a scroll value within the range.
void JoinedTextEdit::textChangedHere() {
    mDesiredX = -1;
    forgetLayouts();
    updateScrollBar();
    ensureCursorVisible();
    restartCaret();
    viewport()->update();
}

// ---- Layout ----

qreal JoinedTextEdit::lineWidth() const {
    // At least 1, so that a viewport narrower than its two margins still gives a width to lay
    // lines out in.
    return std::max<qreal>(viewport()->width() - 2 * kMargin, 1);
}

qreal JoinedTextEdit::pageHeight() const {
    return std::max<qreal>(viewport()->height() - 2 * kMargin, 1);
}

// Has to be called when the text, the font or the wrap mode changes; a change of width is noticed
// by laid() itself. The width of -1 never equals lineWidth(), which is at least 1, so the next
// call of laid() takes the width anew. References obtained from laid() end here.
void JoinedTextEdit::forgetLayouts() const {
    mLaid.clear();
    mLaidWidth = -1;
}

// Returns the paragraph's layout from the cache, or makes it on first request. The reference lasts
// until forgetLayouts(), a call that meets a new width, or a call for an uncached paragraph when
// the cache is full. Code that holds one while other paragraphs are measured has to ask for it
// again.
const JoinedTextEdit::Laid& JoinedTextEdit::laid(int paragraph) const {
    const qreal width = lineWidth();
    if (width != mLaidWidth) {
        mLaid.clear();
        mLaidWidth = width;
    }
    if (const auto found = mLaid.find(paragraph); found != mLaid.end()) return *found->second;
    // Only a new entry clears the cache, so that a paragraph already asked for stays valid.
    if (mLaid.size() >= kLaidKept) mLaid.clear();
    std::unique_ptr<Laid>& entry = mLaid[paragraph];
    entry = std::make_unique<Laid>();
    Laid& out = *entry;
    out.shown = ShownText::of(mText.paragraph(paragraph));
    // A copy is changed, one unit for one unit, so that its positions still match out.shown, by
    // which unitOf() and byteOf() translate between bytes and units. "a\r\nb" becomes a, U+200B,
    // U+2028, b: still four units, with a single line break. Replacing "\r\n" by one character
    // would shift every position after it.
    QString shown = out.shown.text;
    // Breaks the text holds end a line; "\r\n" is one.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown[i].unicode();
        if (c == u'\n' || c == 0x2029)
            shown[i] = QChar::LineSeparator;
        else if (c == u'\r')
            shown[i] = i + 1 < shown.size() && shown[i + 1] == u'\n' ? QChar(0x200B)
                                                                     : QChar::LineSeparator;
    }
    out.layout.setText(shown);
    out.layout.setFont(font());
    QTextOption option;
    option.setWrapMode(wordWrapMode());
    out.layout.setTextOption(option);
    // Keeps the shaped glyphs after the layout is done, so that painting and cursor lookups do not
    // shape the text again.
    out.layout.setCacheEnabled(true);
    out.layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = out.layout.createLine(); line.isValid(); line = out.layout.createLine()) {
        line.setLineWidth(width);
        // Lines are stacked from 0 within their own paragraph. The painter adds the paragraph's
        // place in the view, and the sum of the heights tells it where the next paragraph begins.
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    out.layout.endLayout();
    out.height = y;
    return out;
}

int JoinedTextEdit::lineCount(int paragraph) const {
    return std::max(laid(paragraph).layout.lineCount(), 1);
}

qreal JoinedTextEdit::lineHeight(Line line) const {
    const QTextLayout& layout = laid(line.paragraph).layout;
    // A line number the layout does not have, as in a layout without lines, counts with the height
    // of the font.
    if (line.line >= layout.lineCount()) return QFontMetricsF(font()).height();
    return layout.lineAt(line.line).height();
}

// Steps through the lines as shown, over paragraph ends, laying out just the paragraphs it meets.
// At the last line of the text it returns false and leaves the line unchanged, which the loops
// that call it rely on.
bool JoinedTextEdit::nextLine(Line& line) const {
    if (line.line + 1 < lineCount(line.paragraph)) {
        ++line.line;
        return true;
    }
    if (line.paragraph + 1 >= mText.paragraphCount()) return false;
    line = {line.paragraph + 1, 0};
    return true;
}

bool JoinedTextEdit::previousLine(Line& line) const {
    if (line.line > 0) {
        --line.line;
        return true;
    }
    if (line.paragraph == 0) return false;
    // The paragraph before has to be laid out to learn which line is its last.
    line = {line.paragraph - 1, lineCount(line.paragraph - 1) - 1};
    return true;
}

// A position where a line wraps is both the end of one line and the start of the next; the layout
// gives it to the next. With lines covering units 0 to 9 and 10 to 19, unit 10 is on the second
// line. lineEnd() and verticalMove() step back one unit to stay on the first.
JoinedTextEdit::Line JoinedTextEdit::lineOf(Spot spot) const {
    const Laid& l = laid(spot.paragraph);
    const int unit = l.unitOf(spot.offset);
    const QTextLine line = l.layout.lineForTextPosition(unit);
    return {spot.paragraph,
            line.isValid() ? line.lineNumber() : std::max(l.layout.lineCount() - 1, 0)};
}

JoinedTextEdit::Line JoinedTextEdit::lastTop() const {
    // The line from which the end of the text fills the view: only the last page is laid out.
    Line line{mText.paragraphCount() - 1, lineCount(mText.paragraphCount() - 1) - 1};
    qreal filled = lineHeight(line);
    Line previous = line;
    while (previousLine(previous)) {
        filled += lineHeight(previous);
        // A page that is filled exactly still counts as fitting. With a page of 100 and lines of
        // 20, five lines make 100 and stay, the sixth makes 120 and ends the walk. A text shorter
        // than the page ends at its first line, which makes the scroll range empty.
        if (filled > pageHeight()) break;
        line = previous;
    }
    return line;
}

// Each paragraph gets the same number of scroll bar steps, however many lines it has, so the whole
// text never needs to be laid out. The divisor is one more than the paragraph count, which keeps
// the highest value within int. The result is at least 1, as values are divided by it.
int JoinedTextEdit::stepsPerParagraph() const {
    // As fine as the scroll bar's int range allows for the text, up to kScrollSteps.
    return std::clamp(std::numeric_limits<int>::max() / (mText.paragraphCount() + 1), 1,
                      kScrollSteps);
}

int JoinedTextEdit::scrollValueOf(Line top) const {
    const int steps = stepsPerParagraph();
    return top.paragraph * steps + top.line * steps / lineCount(top.paragraph);
}

JoinedTextEdit::Line JoinedTextEdit::lineAtScrollValue(int value) const {
    const int steps = stepsPerParagraph();
    // A value beyond the last paragraph's share is held to the last paragraph.
    const int paragraph = std::min(value / steps, mText.paragraphCount() - 1);
    return {paragraph, (value - paragraph * steps) * lineCount(paragraph) / steps};
}

void JoinedTextEdit::updateScrollBar() {
    const Line last = lastTop();
    QScrollBar* bar = verticalScrollBar();
    // Changing the range can move the value, which calls scrollContentsBy(). The flag keeps that
    // call from replacing the exact top line by one worked out from a rounded value.
    mSettingScroll = true;
    bar->setRange(0, scrollValueOf(last));
    // The thumb shows about the share of the text in view, counted in the top paragraph's
    // lines; the arrows and the groove step by lines (onScrollAction).
    const qreal shownLines = pageHeight() / QFontMetricsF(font()).height();
    // With 100 steps to a paragraph, 20 lines in view and a top paragraph of 4 lines, the page
    // step is 20 * 100 / 4 = 500, which is five paragraphs. At least 1, so that very long
    // paragraphs do not bring it down to 0.
    bar->setPageStep(std::max(
        1, static_cast<int>(shownLines * stepsPerParagraph() / lineCount(mTop.paragraph))));
    bar->setSingleStep(std::max(1, stepsPerParagraph() / lineCount(mTop.paragraph)));
    mSettingScroll = false;
    // The same top line may have another value now, or lie past the new last page, so it is set
    // again and limited there.
    scrollToLine(mTop);
}

void JoinedTextEdit::scrollToLine(Line top) {
    const Line last = lastTop();
    if (top.paragraph > last.paragraph || (top.paragraph == last.paragraph && top.line > last.line))
        top = last;
    // The line number may come from a layout with another width or font, where the paragraph had
    // more lines.
    top.line = std::clamp(top.line, 0, lineCount(top.paragraph) - 1);
    mTop = top;
    mSettingScroll = true;
    verticalScrollBar()->setValue(scrollValueOf(top));
    mSettingScroll = false;
    viewport()->update();
}

// Covers the arrows and the groove. Dragging the slider and the other actions return early and
// reach the view through scrollContentsBy().
void JoinedTextEdit::onScrollAction(int action) {
    int lines = 0;
    const int page = std::max(1, static_cast<int>(pageHeight() / QFontMetricsF(font()).height()));
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            lines = 1;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            lines = -1;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            lines = page;
            break;
        case QAbstractSlider::SliderPageStepSub:
            lines = -page;
            break;
        default:
            return;
    }
    // The slider moves on to where the lines lead, the view with it.
    scrollByLines(lines);
    // Qt has already moved the slider position by its own step and takes the value from it after
    // this slot. Setting the position to that of mTop makes the two agree, so no second scroll
    // follows from the value.
    verticalScrollBar()->setSliderPosition(scrollValueOf(mTop));
}

// Positive counts go towards the end of the text. Each loop ends early at the end of the text, and
// scrollToLine() then holds the result to the last full page.
void JoinedTextEdit::scrollByLines(int lines) {
    Line top = mTop;
    for (; lines > 0 && nextLine(top); --lines) {
    }
    for (; lines < 0 && previousLine(top); ++lines) {
    }
    scrollToLine(top);
}

void JoinedTextEdit::scrollContentsBy(int, int) {
    // A value set by this class already has its top line in mTop, so only moves from outside are
    // translated back into a line.
    if (mSettingScroll) return;
    // The user moved the scroll bar: its value is the paragraph on top, and at its end the
    // text's end shows.
    const QScrollBar* bar = verticalScrollBar();
    mTop = bar->value() >= bar->maximum() ? lastTop() : lineAtScrollValue(bar->value());
    viewport()->update();
}

// Gives the top edge of a line in viewport coordinates, or nothing if the line is above or below
// the view. With lines of height 20, the third line shown is at 4 + 2 * 20 = 44. The walk starts
// at the top line and ends at the lower edge, so its cost depends on the view and not on the text.
std::optional<qreal> JoinedTextEdit::lineY(Line target) const {
    Line line = mTop;
    qreal y = kMargin;
    const qreal bottom = viewport()->height();
    if (target.paragraph < mTop.paragraph ||
        (target.paragraph == mTop.paragraph && target.line < mTop.line))
        return std::nullopt;
    while (y < bottom + 1) {
        if (line.paragraph == target.paragraph && line.line == target.line) return y;
        y += lineHeight(line);
        if (!nextLine(line)) break;
    }
    return std::nullopt;
}

void JoinedTextEdit::ensureCursorVisible() {
    const Line cursor = lineOf(mCore.cursor());
    if (cursor.paragraph < mTop.paragraph ||
        (cursor.paragraph == mTop.paragraph && cursor.line < mTop.line)) {
        // Above the view: the cursor's line becomes the first one shown.
        scrollToLine(cursor);
        return;
    }
    if (const auto y = lineY(cursor);
        y && *y + lineHeight(cursor) <= viewport()->height() - kMargin)
        return;
    // Below the view: the cursor's line becomes the last one shown.
    Line top = cursor;
    // Walks up from the cursor as lastTop() does from the end of the text, so the view moves no
    // further than needed.
    qreal filled = lineHeight(cursor);
    Line previous = top;
    while (previousLine(previous)) {
        filled += lineHeight(previous);
        if (filled > pageHeight()) break;
        top = previous;
    }
    scrollToLine(top);
}

// Finds the nearest place in the text for any point. A point above the view falls on the top line
// and one below the text on its last line.
JoinedTextEdit::Spot JoinedTextEdit::spotAt(QPoint point) const {
    Line line = mTop;
    qreal y = kMargin;
    while (true) {
        const qreal height = lineHeight(line);
        Line next = line;
        // nextLine() runs only if the point lies below this line, and it changes the copy, so at
        // the end of the text the line stays the last one.
        if (point.y() < y + height || !nextLine(next)) break;
        y += height;
        line = next;
        if (y > viewport()->height()) break;
    }
    const Laid& l = laid(line.paragraph);
    if (l.layout.lineCount() == 0) return {line.paragraph, 0};
    const QTextLine textLine = l.layout.lineAt(line.line);
    const int unit = textLine.xToCursor(point.x() - kMargin);
    return {line.paragraph, l.byteOf(unit)};
}

// ---- Cursor movement ----

JoinedTextEdit::Spot JoinedTextEdit::verticalMove(Spot from, int lines) const {
    const Laid& here = laid(from.paragraph);
    Line line = lineOf(from);
    const qreal x = mDesiredX >= 0
                        ? mDesiredX
                        : here.layout.lineAt(line.line).cursorToX(here.unitOf(from.offset));
    for (; lines > 0 && nextLine(line); --lines) {
    }
    for (; lines < 0 && previousLine(line); ++lines) {
    }
    if (lines > 0) return mCore.textEnd();
    if (lines < 0) return Spot{};
    const Laid& there = laid(line.paragraph);
    if (there.layout.lineCount() == 0) return {line.paragraph, 0};
    const QTextLine target = there.layout.lineAt(line.line);
    int unit = target.xToCursor(x);
    // Not past the line's end into the next line's start.
    const int lineEndUnit = target.textStart() + target.textLength();
    // On a line with units 0 to 9 that goes on in another, a place right of the text gives unit
    // 10, which lineOf() counts to the next line. Unit 9 keeps the cursor on the line it was sent
    // to. The last line of a paragraph has no such neighbour and may keep its end.
    if (line.line + 1 < there.layout.lineCount() && unit >= lineEndUnit &&
        lineEndUnit > target.textStart())
        unit = lineEndUnit - 1;
    return {line.paragraph, there.byteOf(unit)};
}

JoinedTextEdit::Spot JoinedTextEdit::lineStart(Spot from) const {
    const Laid& l = laid(from.paragraph);
    if (l.layout.lineCount() == 0) return {from.paragraph, 0};
    const QTextLine line = l.layout.lineAt(lineOf(from).line);
    return {from.paragraph, l.byteOf(line.textStart())};
}

JoinedTextEdit::Spot JoinedTextEdit::lineEnd(Spot from) const {
    const Laid& l = laid(from.paragraph);
    if (l.layout.lineCount() == 0) return {from.paragraph, 0};
    const int number = lineOf(from).line;
    const QTextLine line = l.layout.lineAt(number);
    // If "ab cd" wraps after the blank, the first line holds three units and the end is 3. Unit 3
    // is also where the next line starts, so the blank is taken off and the cursor stands at 2,
    // behind "ab".
    int end = line.textStart() + line.textLength();
    // A wrapped line ends before the blank or break it wrapped at.
    if (end > line.textStart() && (number + 1 < l.layout.lineCount() ||
                                   l.layout.text().at(end - 1) == QChar::LineSeparator)) {
        const QChar last = l.layout.text().at(end - 1);
        if (last.isSpace() || last == QChar(0x200B)) --end;
    }
    return {from.paragraph, l.byteOf(end)};
}

// Moves up and down pass keepColumn; any other move forgets the column, so that the next one
// starts from the cursor's new place. With select the anchor stays where it is.
void JoinedTextEdit::moveCursor(Spot to, bool select, bool keepColumn) {
    if (!keepColumn) mDesiredX = -1;
    mCore.moveCursor(to, select);
    ensureCursorVisible();
    if (select) offerSelection();
    restartCaret();
    viewport()->update();
}

// Where a cursor key moves: the core knows characters, words and the text's ends, the layout
// lines and pages.
void JoinedTextEdit::moveBy(KeyMotion motion) {
    // The core answers the motions it can work out from the text alone. For the others it returns
    // nothing, and they are worked out from the lines below.
    if (const auto to = mCore.moved(motion)) {
        moveCursor(*to, motion.select);
        return;
    }
    const Spot cursor = mCore.cursor();
    if (motion.motion == Motion::LineStart || motion.motion == Motion::LineEnd) {
        moveCursor(motion.motion == Motion::LineStart ? lineStart(cursor) : lineEnd(cursor),
                   motion.select);
        return;
    }
    const bool down = motion.motion == Motion::NextLine || motion.motion == Motion::NextPage;
    const bool page = motion.motion == Motion::NextPage || motion.motion == Motion::PreviousPage;
    // Remembered at the first move up or down. Going from x 80 over a line only 30 wide and on to
    // a long one leads back to 80, not to 30.
    if (mDesiredX < 0) {
        const Laid& l = laid(cursor.paragraph);
        if (l.layout.lineCount() > 0)
            mDesiredX = l.layout.lineAt(lineOf(cursor).line).cursorToX(l.unitOf(cursor.offset));
    }
    const int count =
        page ? std::max(1, static_cast<int>(pageHeight() / QFontMetricsF(font()).height())) : 1;
    // The view and the cursor move by the same number of lines, so the cursor keeps its height in
    // the view as long as the text goes on. moveCursor() scrolls again only if the cursor would be
    // out of sight.
    if (page) scrollByLines(down ? count : -count);
    moveCursor(verticalMove(cursor, down ? count : -count), motion.select, true);
}

// ---- Events ----

bool JoinedTextEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the box handles are not taken by shortcuts of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        if (typesText(*key) || key->matches(QKeySequence::Copy) ||
            key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste) ||
            key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo) || key->matches(QKeySequence::Delete) ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Left ||
            key->key() == Qt::Key_Right || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
            key->key() == Qt::Key_Backspace) {
            // An accepted ShortcutOverride makes Qt deliver the key as an ordinary press, which
            // then reaches keyPressEvent().
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void JoinedTextEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Another width wraps the lines anew and another height moves the last top line. Both are
    // taken up here, and the top line is limited again.
    updateScrollBar();
}

void JoinedTextEdit::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    updateScrollBar();
}

void JoinedTextEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The stored layouts carry the old font. They have to go before the scroll bar is
        // measured.
        forgetLayouts();
        updateScrollBar();
    }
}

void JoinedTextEdit::setWordWrapMode(QTextOption::WrapMode mode) {
    mWrapMode = mode;
    forgetLayouts();
    // This also repaints the view, through scrollToLine().
    updateScrollBar();
}

void JoinedTextEdit::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Base));
    // Lines of the top paragraph above the view stay out of the margin.
    painter.setClipRect(QRectF(0, kMargin, viewport()->width(), viewport()->height() - kMargin));
    painter.setPen(palette().color(QPalette::Text));
    const std::uint64_t selectionFrom = global(selectionStart());
    const std::uint64_t selectionTo = global(selectionEnd());
    const bool caret = hasFocus() && mCaretOn;
    const qreal bottom = viewport()->height();
    int paragraph = mTop.paragraph;
    const Laid* l = &laid(paragraph);
    qreal y = kMargin - (l->layout.lineCount() > mTop.line ? l->layout.lineAt(mTop.line).y() : 0);
    while (true) {
        const std::uint64_t start = mText.paragraphStart(paragraph);
        const std::uint64_t end = mText.paragraphEnd(paragraph);
        QList<QTextLayout::FormatRange> selections;
        // The selection is cut to the paragraph and turned from bytes into layout units. For a
        // paragraph from 10 to 20 and a selection from 15 to 30, the bytes are 5 to 10 of the
        // paragraph, which in plain ASCII is a range starting at 5 with length 5.
        if (selectionFrom < selectionTo && selectionFrom <= end && selectionTo > start) {
            QTextLayout::FormatRange range;
            range.start =
                l->unitOf(static_cast<std::uint32_t>(std::max(selectionFrom, start) - start));
            range.length =
                l->unitOf(static_cast<std::uint32_t>(std::min(selectionTo, end) - start)) -
                range.start;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selections.append(range);
        }
        const QPointF at(kMargin, y);
        l->layout.draw(&painter, at, selections);
        if (caret && paragraph == mCore.cursor().paragraph)
            l->layout.drawCursor(&painter, at, l->unitOf(mCore.cursor().offset), 1);
        // Marks where dragged text would land, as a second caret that shows without focus and does
        // not blink.
        if (mDropSpot && paragraph == mDropSpot->paragraph)
            l->layout.drawCursor(&painter, at, l->unitOf(mDropSpot->offset), 1);
        y += l->height;
        if (y >= bottom || paragraph + 1 >= mText.paragraphCount()) break;
        // This call may empty the cache and end the old layout, so its height has been added
        // before and the old pointer is not used again.
        l = &laid(++paragraph);
    }
}

QRect JoinedTextEdit::caretRect() const {
    const Line line = lineOf(mCore.cursor());
    const auto y = lineY(line);
    // An empty rectangle says that the cursor is out of view; updating it repaints nothing.
    if (!y) return {};
    const Laid& l = laid(mCore.cursor().paragraph);
    if (l.layout.lineCount() == 0)
        return QRect(static_cast<int>(kMargin), static_cast<int>(*y), 1,
                     static_cast<int>(lineHeight(line)));
    const QTextLine textLine = l.layout.lineAt(line.line);
    const qreal x = kMargin + textLine.cursorToX(l.unitOf(mCore.cursor().offset));
    // One pixel wider on both sides than the caret, as its x is rounded down here but not when it
    // is drawn.
    return QRect(static_cast<int>(x) - 1, static_cast<int>(*y), 3,
                 static_cast<int>(std::ceil(textLine.height())));
}

QRect JoinedTextEdit::cursorRect() const { return caretRect(); }

QRect JoinedTextEdit::characterRect(std::uint64_t position) const {
    if (position >= mText.size()) return {};
    const Spot spot = mCore.locate(position);
    const Line line = lineOf(spot);
    const auto y = lineY(line);
    // Asked for after lineY(), which may lay out other paragraphs and empty the cache.
    const Laid& l = laid(spot.paragraph);
    if (!y || l.layout.lineCount() == 0) return {};
    const QTextLine textLine = l.layout.lineAt(line.line);
    const int unit = l.unitOf(spot.offset);
    // The width is the distance to the next unit's edge. In right-to-left text that edge lies to
    // the left, hence the smaller of the two as the start and the absolute difference as the
    // width. The last unit of a line has no such neighbour and gets a width of 1.
    const qreal left = textLine.cursorToX(unit);
    const qreal right = unit < textLine.textStart() + textLine.textLength()
                            ? textLine.cursorToX(unit + 1)
                            : left + 1;
    return QRectF(kMargin + std::min(left, right), *y, std::max(std::abs(right - left), 1.0),
                  textLine.height())
        .toAlignedRect();
}

// The caret shows at once after a move instead of staying hidden for the rest of a blink. The
// flash time covers on and off, so 1000 ms toggles it every 500. A time of 0 means no blinking,
// and the caret then stays on.
void JoinedTextEdit::restartCaret() {
    mCore.caretMoved();
    mCaretOn = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        mCaretTimer.start(flash / 2, this);
    else
        mCaretTimer.stop();
}

void JoinedTextEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == mCaretTimer.timerId()) {
        mCaretOn = !mCaretOn;
        viewport()->update(caretRect());
    } else if (event->timerId() == mScrollTimer.timerId()) {
        // A drag past the top or bottom edge walks the selection along.
        const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
        if (at.y() < 0)
            scrollByLines(-1);
        else if (at.y() > viewport()->height())
            scrollByLines(1);
        moveCursor(spotAt(at), true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void JoinedTextEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartCaret();
    viewport()->update();
}

void JoinedTextEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Painting leaves the caret out without focus, so the blinking would only cause repaints.
    mCaretTimer.stop();
    viewport()->update();
}

void JoinedTextEdit::keyPressEvent(QKeyEvent* event) {
    const bool editable = !isReadOnly();
    const bool selection = hasSelection();
    // The order of the branches counts. Selecting, copying and moving work in a read-only box too
    // and come first; the test for editable then closes off the deleting and typing below it. Cut
    // and paste check for read-only themselves.
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (event == QKeySequence::Undo) {
        if (editable) undo();
    } else if (event == QKeySequence::Redo) {
        if (editable) redo();
    } else if (const auto motion = keyMotion(event); motion &&
                                                     motion->motion != Motion::BlockStart &&
                                                     motion->motion != Motion::BlockEnd) {
        moveBy(*motion);
    } else if (!editable) {
        // An ignored key goes on to the parent widget.
        event->ignore();
        return;
    } else if (selection &&
               (event == QKeySequence::Delete || event == QKeySequence::DeleteEndOfWord ||
                event == QKeySequence::DeleteStartOfWord || event->key() == Qt::Key_Backspace)) {
        // With a selection, every deleting key removes just that, so the branches below can work
        // from the cursor.
        replaceSelection({});
    } else if (event == QKeySequence::DeleteEndOfWord) {
        replaceRange(mCore.cursor(), mCore.nextWord(mCore.cursor()), {});
    } else if (event == QKeySequence::DeleteStartOfWord) {
        replaceRange(mCore.previousWord(mCore.cursor()), mCore.cursor(), {});
    } else if (event == QKeySequence::Delete) {
        replaceRange(mCore.cursor(), mCore.nextCharacter(mCore.cursor()), {});
    } else if (event->key() == Qt::Key_Backspace &&
               (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
        replaceRange(mCore.previousCharacter(mCore.cursor()), mCore.cursor(), {});
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        replaceSelection("\n");
    } else if (typesText(*event)) {
        // The last argument marks the text as typed for the core; a pasted text or a line break
        // goes in without it.
        replaceSelection(event->text().toStdString(), true);
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void JoinedTextEdit::keyReleaseEvent(QKeyEvent* event) { event->ignore(); }

void JoinedTextEdit::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const std::uint64_t pressed = global(spotAt(at));
        // A press on the selection leaves the cursor alone, since moving it would drop the
        // selection before it could be dragged. The end is not part of it: for a selection from 5
        // to 9, a press at 8 may begin a drag and one at 9 starts a new selection.
        if (!(event->modifiers() & Qt::ShiftModifier) && hasSelection() &&
            pressed >= global(selectionStart()) && pressed < global(selectionEnd())) {
            mDrag.pressOnSelection(at);  // a drag, or a click if the mouse stays
            return;
        }
        mSelecting = true;
        moveCursor(spotAt(at), (event->modifiers() & Qt::ShiftModifier) != 0);
    } else if (event->button() == Qt::MiddleButton && !isReadOnly() &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // The cursor goes to the click first, so that the text lands there and does not replace a
        // selection elsewhere.
        moveCursor(spotAt(at), false);
        const QString pasted = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (!pasted.isEmpty()) replaceSelection(pasted.toStdString());
    } else {
        event->ignore();
    }
}

void JoinedTextEdit::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // While a press on the selection is pending, moves can only turn it into a drag and never
    // extend the selection.
    if (mDrag.pressed()) {
        if ((event->buttons() & Qt::LeftButton) && mDrag.startsWith(at)) dragSelection();
        return;
    }
    if (!mSelecting || !(event->buttons() & Qt::LeftButton)) return;
    // Outside the view the timer goes on scrolling even if the mouse rests; coming back inside
    // stops it.
    if (at.y() < 0 || at.y() > viewport()->height())
        mScrollTimer.start(50, this);
    else
        mScrollTimer.stop();
    moveCursor(spotAt(at), true);
}

void JoinedTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The button came up without a drag, so the cursor move held back by mousePressEvent() is
        // made now, at the place of the press.
        if (mDrag.pressed()) moveCursor(spotAt(mDrag.pressedAt()), false);  // a click on it
        mDrag.release();
        mSelecting = false;
        mScrollTimer.stop();
    }
}

void JoinedTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Spot at = spotAt(event->position().toPoint());
    const std::string_view text = mText.paragraph(at.paragraph);
    // A word here is whatever stands between blanks, so "foo,bar" is taken whole. In "ab cd" with
    // the click at byte 4, from goes back to 3 and to goes on to 5, the end of the text. A click
    // within a run of blanks gives an empty range.
    std::uint32_t from = at.offset;
    std::uint32_t to = at.offset;
    while (from > 0 && !isBlank(text[from - 1])) --from;
    while (to < text.size() && !isBlank(text[to])) ++to;
    // Sets the anchor to the word's start; the move that follows keeps it and takes the cursor to
    // the word's end.
    mCore.select({at.paragraph, from}, mCore.cursor());
    moveCursor({at.paragraph, to}, true);
}

void JoinedTextEdit::wheelEvent(QWheelEvent* event) {
    // Three lines a notch, as the plain text box scrolls.
    const int notches = event->angleDelta().y() / 40;
    if (notches == 0) {
        event->ignore();
        return;
    }
    scrollByLines(-notches);
    event->accept();
}

// What is enabled is decided once, before the menu opens; exec() returns when it closes.
void JoinedTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    const bool editable = !isReadOnly();
    QMenu menu(this);
    menu.addAction(tr("&Undo"), QKeySequence::Undo, this, &JoinedTextEdit::undo)
        ->setEnabled(editable && mCore.canUndo());
    menu.addAction(tr("&Redo"), QKeySequence::Redo, this, &JoinedTextEdit::redo)
        ->setEnabled(editable && mCore.canRedo());
    menu.addSeparator();
    menu.addAction(tr("Cu&t"), QKeySequence::Cut, this, &JoinedTextEdit::cut)
        ->setEnabled(editable && hasSelection());
    menu.addAction(tr("&Copy"), QKeySequence::Copy, this, &JoinedTextEdit::copy)
        ->setEnabled(hasSelection());
    menu.addAction(tr("&Paste"), QKeySequence::Paste, this, &JoinedTextEdit::paste)
        ->setEnabled(editable && QGuiApplication::clipboard()->mimeData() != nullptr &&
                     QGuiApplication::clipboard()->mimeData()->hasText());
    menu.addAction(tr("Delete"), this, [this] { replaceSelection({}); })
        ->setEnabled(editable && hasSelection());
    menu.addSeparator();
    menu.addAction(tr("Select All"), QKeySequence::SelectAll, this, &JoinedTextEdit::selectAll)
        ->setEnabled(!mText.isEmpty());
    menu.exec(event->globalPos());
}

void JoinedTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Events that only carry text still being composed neither commit nor replace anything, so
    // they are accepted without an edit.
    if (!isReadOnly() && (!event->commitString().isEmpty() || event->replacementLength() != 0)) {
        if (event->replacementLength() != 0 && !hasSelection()) {
            // The replacement counts characters around the cursor, within its paragraph.
            const Spot cursor = mCore.cursor();
            const Laid& l = laid(cursor.paragraph);
            const int unit = l.unitOf(cursor.offset);
            // With the cursor at unit 5, a start of -2 and a length of 2 select units 3 to 5,
            // which the committed text then replaces. An existing selection takes precedence over
            // this range.
            mCore.select({cursor.paragraph, l.byteOf(unit + event->replacementStart())},
                         {cursor.paragraph,
                          l.byteOf(unit + event->replacementStart() + event->replacementLength())});
        }
        replaceSelection(event->commitString().toStdString());
    }
    event->accept();
}

QVariant JoinedTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    // An input method is told of the cursor's paragraph, never of the whole text.
    const Laid& l = laid(mCore.cursor().paragraph);
    switch (query) {
        case Qt::ImEnabled:
            return !isReadOnly();
        case Qt::ImCursorRectangle:
            return caretRect();
        case Qt::ImSurroundingText:
            // The text with its breaks replaced has as many units as the paragraph shown, so the
            // cursor and anchor positions below fit it.
            return l.layout.text();
        case Qt::ImCursorPosition:
            return l.unitOf(mCore.cursor().offset);
        case Qt::ImAnchorPosition:
            // An anchor in another paragraph has no position in the text reported, so the cursor's
            // own is given, which reads as no selection.
            return mCore.anchor().paragraph == mCore.cursor().paragraph
                       ? l.unitOf(mCore.anchor().offset)
                       : l.unitOf(mCore.cursor().offset);
        case Qt::ImCurrentSelection:
            // Keeps a query from copying a huge selection; beyond the limit the method is told of
            // none.
            return global(selectionEnd()) - global(selectionStart()) <= kLongestSurrounding
                       ? selectedText()
                       : QString();
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Drag and drop ----

void JoinedTextEdit::dragSelection() {
    // Kept from before the drag, because the text can change while it runs. A drop into this same
    // box goes through dropEvent(), which edits the text and sets the cursor. The selection then
    // no longer matches and nothing more is removed.
    const std::uint64_t from = global(selectionStart());
    const std::uint64_t to = global(selectionEnd());
    if (mDrag.run(this, mText, from, to, mBreaks, !isReadOnly()) &&
        global(selectionStart()) == from && global(selectionEnd()) == to)
        replaceSelection({});
}

void JoinedTextEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Shows the drop mark at once, without waiting for the first move.
    dragMoveEvent(event);
}

void JoinedTextEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    mDropSpot = spotAt(event->position().toPoint());
    event->acceptProposedAction();
    viewport()->update();
}

void JoinedTextEdit::dragLeaveEvent(QDragLeaveEvent* event) {
    mDropSpot.reset();
    viewport()->update();
    event->accept();
}

void JoinedTextEdit::dropEvent(QDropEvent* event) {
    // Comes before the checks, so that the mark also goes away when the drop is refused, and
    // before the edit, after which the stored place might not exist.
    mDropSpot.reset();
    viewport()->update();
    if (isReadOnly() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const std::uint64_t at = global(spotAt(event->position().toPoint()));
    const auto change = mDrag.drop(*event, *this, mText, at);
    if (!change) return;
    replaceRange(mCore.locate(change->from), mCore.locate(change->to), change->bytes);
    // Set after the replacement, because the position counts in the changed text.
    setCursorPosition(change->cursor);
}

}  // namespace quillow
