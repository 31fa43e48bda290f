// SPDX-License-Identifier: MIT
#include "textbox/textboxaccessible.h"

#include "textbox/joinedtextedit.h"
#include "textbox/lineedit.h"
#include "textbox/longlineedit.h"
#include "textbox/textboxevents.h"
#include "textbox/textunits.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace quillow {
namespace {

// How far from an offset a word, a sentence or a line is looked for: a longer one is cut.
constexpr std::uint64_t kSpanReach = 8192;
// The longest text the Value property gives whole; of a longer one it gives the start.
constexpr std::uint64_t kLongestValue = 1 << 16;

// A stretch of text standing in for the whole, so that Qt's own rules for words, sentences
// and lines find the span around an offset without the whole text.
class Stretch : public QAccessibleTextInterface {
  public:
    // Qt's default boundary functions read the text through text() and characterCount() alone, so
    // these two answer from mText and the other overrides return fixed values just to satisfy the
    // interface.
    explicit Stretch(QString text) : mText(std::move(text)) {}
    QString text(int start, int end) const override { return mText.mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(mText.size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }

  private:
    QString mText;
};

// What every text box tells tools, from a few questions about it in units.
class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface,
                          public TextUnitsSource {
  public:
    // The role is fixed here because the class of the box alone would not tell Qt that it holds
    // editable text.
    TextBoxAccessible(QWidget* box, bool multiLine)
        : QAccessibleWidget(box, QAccessible::EditableText), mMultiLine(multiLine) {}

    // The units of a box over a JoinedText, brought up to date; else null.
    TextUnits* units() override { return nullptr; }

    // The result is a bare pointer that the caller casts back to the interface it asked for. Each
    // base lies at its own address within the object, so the static_cast must come first;
    // returning `this` unchanged would hand out the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Starts from the widget's own state (focus, enabled, visible) and adds what concerns text. A
    // box is reported either as read-only or as editable, never as both.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (readOnly())
            state.readOnly = true;
        else
            state.editable = true;
        state.selectableText = true;
        state.multiLine = mMultiLine;
        state.passwordEdit = hidden();
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        // Name, description and the rest come from the base class. The value is limited to its
        // first 65536 units, so asking a box of many megabytes for it stays cheap.
        if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
        if (hidden()) return {};
        return slice(0, std::min(count(), kLongestValue));
    }

    // ---- QAccessibleTextInterface ----
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // There is at most one selection, with index 0, and it is reported in ascending order
        // whichever end the cursor is on: cursor 3 and anchor 9 give 3 and 9. Another index, or no
        // selection, leaves both at 0.
        const std::uint64_t at = cursor();
        const std::uint64_t from = anchor();
        if (index != 0 || at == from) return;
        *start = unitsAsInt(std::min(at, from));
        *end = unitsAsInt(std::max(at, from));
    }
    int selectionCount() const override { return cursor() != anchor() ? 1 : 0; }
    // With room for one selection only, adding one replaces the present one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        // Removing the selection collapses it onto the cursor, which stays where it is.
        if (index == 0) select(cursor(), cursor());
    }
    void setSelection(int index, int start, int end) override {
        // `start` becomes the anchor and `end` the cursor, so a start greater than the end selects
        // backwards.
        if (index == 0) select(clamped(start), clamped(end));
    }
    int cursorPosition() const override { return unitsAsInt(cursor()); }
    void setCursorPosition(int position) override { select(clamped(position), clamped(position)); }
    QString text(int start, int end) const override {
        // The casts below need these tests: past them `start` is at least 0 and `end` is greater
        // still, so neither turns into a huge unsigned number.
        if (hidden() || start < 0 || end <= start) return {};
        return slice(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end));
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        return span(Side::Before, offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        return span(Side::After, offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return span(Side::At, offset, type, start, end);
    }
    int characterCount() const override { return unitsAsInt(count()); }
    // Known for the characters in view only: the boxes lay out no others.
    QRect characterRect(int offset) const override {
        // An offset equal to the count is a valid caret position but has no character, hence no
        // rectangle.
        if (hidden() || offset < 0 || static_cast<std::uint64_t>(offset) >= count()) return {};
        return rectOf(static_cast<std::uint64_t>(offset));
    }
    int offsetAtPoint(const QPoint& point) const override {
        // The point is in global coordinates. Outside the box the answer is -1, since positionAt()
        // looks for the nearest position and would name one for any point.
        if (hidden() || !widget()->rect().contains(widget()->mapFromGlobal(point))) return -1;
        return unitsAsInt(positionAt(point));
    }
    // As in a line edit: the cursor goes to the start, which the box then shows.
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    // No formatting is reported: the run is empty and lies at the offset asked for.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // ---- QAccessibleEditableTextInterface ----
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    // Inserting is replacing an empty range and deleting is replacing by an empty text, so the
    // read-only and hidden checks in replaceText() cover all three.
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        if (readOnly() || hidden()) return;
        // The ends may come out of range or in reverse. In a text of 10 units, 12 and 4 are
        // clamped to 10 and 4, then swapped, and units 4 to 10 are replaced.
        std::uint64_t from = clamped(start);
        std::uint64_t to = clamped(end);
        if (from > to) std::swap(from, to);
        replace(from, to, text);
    }

  protected:
    // The questions a kind of box must answer. Offsets are UTF-16 units throughout; a box that
    // counts in bytes converts in its overrides, so nothing above this point deals with bytes.
    virtual std::uint64_t count() const = 0;
    virtual QString slice(std::uint64_t from, std::uint64_t to) const = 0;
    virtual std::uint64_t cursor() const = 0;
    virtual std::uint64_t anchor() const = 0;
    virtual void select(std::uint64_t anchor, std::uint64_t cursor) = 0;
    virtual void replace(std::uint64_t from, std::uint64_t to, const QString& text) = 0;
    virtual bool readOnly() const = 0;
    // In global coordinates; empty where the character is out of view.
    virtual QRect rectOf(std::uint64_t offset) const = 0;
    virtual std::uint64_t positionAt(QPoint global) const = 0;
    // While this is true, text, character rectangles, point lookups and edits are refused; the
    // count and the cursor are still answered.
    virtual bool hidden() const { return false; }

  private:
    enum class Side { Before, At, After };

    std::uint64_t clamped(int position) const {
        // The negative case is removed before the cast: -1 cast directly would become a huge
        // number and end up at the end of the text instead of at 0.
        return std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(position, 0)), count());
    }

    // Finds the word, sentence or line before, at or after an offset by running Qt's rules on the
    // text within kSpanReach units either way, then shifts the result back to offsets of the whole
    // text. Both ends stay -1 when nothing is found.
    QString span(Side side, int offset, QAccessible::TextBoundaryType type, int* start,
                 int* end) const {
        *start = *end = -1;
        if (hidden()) return {};
        const std::uint64_t total = count();
        // Handled apart from the other types, because the stretch below would cut the whole text
        // down to its surroundings.
        if (type == QAccessible::NoBoundary) {
            // The whole text, as asked; nothing lies before or after it.
            if (side != Side::At) return {};
            *start = 0;
            *end = unitsAsInt(total);
            return slice(0, total);
        }
        // -1 stands for the end of the text here, whereas clamped() turns it into 0. An offset
        // equal to the total is let through, as the caret can stand after the last character.
        if (offset == -1) offset = unitsAsInt(total);
        if (offset < 0 || static_cast<std::uint64_t>(offset) > total) return {};
        const auto at = static_cast<std::uint64_t>(offset);
        // Subtracting the smaller of the two keeps the unsigned result from wrapping below 0. In a
        // text of 100000 units, offset 10000 gives a stretch from 1808 to 18192 with the offset at
        // 8192 in it; offset 100 gives one from 0 to 8292 with the offset at 100.
        const std::uint64_t from = at - std::min(at, kSpanReach);
        const Stretch stretch(slice(from, std::min(total, at + kSpanReach)));
        const int inStretch = static_cast<int>(at - from);
        int first = -1;
        int last = -1;
        QString found;
        switch (side) {
            case Side::Before:
                // These run on the stretch, with Qt's default implementation named outright. The
                // functions of the same name on this object lead back into span().
                found = stretch.QAccessibleTextInterface::textBeforeOffset(inStretch, type, &first,
                                                                           &last);
                break;
            case Side::At:
                found =
                    stretch.QAccessibleTextInterface::textAtOffset(inStretch, type, &first, &last);
                break;
            case Side::After:
                found = stretch.QAccessibleTextInterface::textAfterOffset(inStretch, type, &first,
                                                                          &last);
                break;
        }
        // Qt leaves -1 where it found nothing, and that must not be shifted. Otherwise the start
        // of the stretch is added: with a stretch from 1808, a word at 8190 to 8195 is reported as
        // 9998 to 10003.
        if (first >= 0) {
            *start = unitsAsInt(from + static_cast<std::uint64_t>(first));
            *end = unitsAsInt(from + static_cast<std::uint64_t>(last));
        }
        return found;
    }

    bool mMultiLine;
};

// A box over a JoinedText: JoinedTextEdit or LongLineEdit.
template <typename Box>
class JoinedAccessible : public TextBoxAccessible {
  public:
    // `breaks` has to be the way the box itself reads its breaks back, or the units counted here
    // would drift from the text the box gives.
    JoinedAccessible(Box* box, JoinedText::Breaks breaks, bool multiLine)
        : TextBoxAccessible(box, multiLine), mUnits(breaks) {}

    // Points into this interface, which keeps ownership. TextBoxEvents reads the units through it,
    // so events and answers count alike.
    TextUnits* units() override { return &followed(); }

  protected:
    std::uint64_t count() const override { return followed().count(); }
    QString slice(std::uint64_t from, std::uint64_t to) const override {
        return followed().text(from, to);
    }
    std::uint64_t cursor() const override {
        // The box counts in UTF-8 bytes and tools count in UTF-16 units. In "éa" the cursor before
        // the "a" is at byte 2 but at unit 1.
        return followed().unitOf(static_cast<std::uint64_t>(box()->cursorPosition()));
    }
    std::uint64_t anchor() const override {
        return followed().unitOf(static_cast<std::uint64_t>(box()->anchorPosition()));
    }
    void select(std::uint64_t anchor, std::uint64_t cursor) override {
        // Both offsets are turned into bytes against the same state of the text, before the box is
        // called.
        const TextUnits& units = followed();
        box()->setSelection(units.byteOf(anchor), units.byteOf(cursor));
    }
    void replace(std::uint64_t from, std::uint64_t to, const QString& text) override {
        // The byte positions must be worked out before the box changes its text, as they describe
        // the text being replaced.
        const TextUnits& units = followed();
        box()->replace(units.byteOf(from), units.byteOf(to), text.toStdString());
    }
    bool readOnly() const override {
        // Decided when the template is compiled: a box type without isReadOnly(), such as
        // LongLineEdit, counts as editable, and the call is not compiled for it.
        if constexpr (requires(const Box& b) { b.isReadOnly(); })
            return box()->isReadOnly();
        else
            return false;
    }
    QRect rectOf(std::uint64_t offset) const override {
        const QRect rect = box()->characterRect(followed().byteOf(offset));
        // An empty rectangle means out of view. Mapping it would give it a place on the screen, so
        // it is returned as a plain empty one.
        if (rect.isEmpty()) return {};
        return {area()->mapToGlobal(rect.topLeft()), rect.size()};
    }
    std::uint64_t positionAt(QPoint global) const override {
        // The reverse of rectOf(): from global to the area's own coordinates, to the box's byte
        // position, to units.
        return followed().unitOf(
            static_cast<std::uint64_t>(box()->positionAt(area()->mapFromGlobal(global))));
    }

  private:
    // The cast holds because the constructor accepts nothing but a Box.
    Box* box() const { return static_cast<Box*>(widget()); }
    // What the box's own coordinates are relative to.
    const QWidget* area() const {
        // A scroll area draws its text in its viewport, which can be offset from the widget by a
        // frame or bars; mapping through the widget itself would shift every rectangle by that
        // much.
        if constexpr (std::is_base_of_v<QAbstractScrollArea, Box>)
            return box()->viewport();
        else
            return box();
    }
    // Every conversion goes through here, so the units are brought up to the box's present text
    // before they are used. Using mUnits directly could answer for an older text.
    TextUnits& followed() const {
        mUnits.follow(box()->joinedText());
        return mUnits;
    }

    // Mutable because the const queries of the interface also have to bring it up to date.
    mutable TextUnits mUnits;
};

// The windows' single-line boxes: the text is the line edit's own, in units already.
class LineAccessible : public TextBoxAccessible {
  public:
    explicit LineAccessible(LineEdit* edit) : TextBoxAccessible(edit, false) {}
    using TextBoxAccessible::text;

    QString text(QAccessible::Text kind) const override {
        QString text = TextBoxAccessible::text(kind);
        // A box without a description of its own offers its placeholder, which tells the user what
        // belongs in it.
        if (kind == QAccessible::Description && text.isEmpty()) text = edit()->placeholderText();
        return text;
    }

  protected:
    std::uint64_t count() const override {
        return static_cast<std::uint64_t>(edit()->text().size());
    }
    QString slice(std::uint64_t from, std::uint64_t to) const override {
        // mid() takes a length, not an end, hence the difference.
        return edit()->text().mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from));
    }
    std::uint64_t cursor() const override {
        return static_cast<std::uint64_t>(edit()->cursorPosition());
    }
    std::uint64_t anchor() const override {
        const LineEdit* e = edit();
        // The selection bounds mean nothing without a selection; the anchor then coincides with
        // the cursor.
        if (!e->hasSelectedText()) return cursor();
        const int start = e->selectionStart();
        // QLineEdit tells the two bounds but not which is the anchor, so it is the one the cursor
        // is not on. With 2 to 6 selected, a cursor at 2 gives 6 and a cursor at 6 gives 2.
        return static_cast<std::uint64_t>(e->cursorPosition() == start ? e->selectionEnd() : start);
    }
    void select(std::uint64_t anchor, std::uint64_t cursor) override {
        LineEdit* e = edit();
        if (anchor == cursor) {
            e->deselect();
            e->setCursorPosition(static_cast<int>(cursor));
        } else {
            // The length is signed, and a negative one selects backwards: anchor 6 and cursor 2
            // give -4 and leave the cursor at 2. Both are cast to int before subtracting, as the
            // unsigned difference would wrap.
            e->setSelection(static_cast<int>(anchor),
                            static_cast<int>(cursor) - static_cast<int>(anchor));
        }
    }
    void replace(std::uint64_t from, std::uint64_t to, const QString& text) override {
        edit()->replaceText(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from), text);
    }
    bool readOnly() const override { return edit()->isReadOnly(); }
    QRect rectOf(std::uint64_t offset) const override {
        const QRect rect = edit()->characterRect(static_cast<qsizetype>(offset));
        if (rect.isEmpty()) return {};
        return {edit()->mapToGlobal(rect.topLeft()), rect.size()};
    }
    std::uint64_t positionAt(QPoint global) const override {
        return static_cast<std::uint64_t>(edit()->positionAt(edit()->mapFromGlobal(global)));
    }
    // A password's characters stay unread; the long text's empty display is no password.
    bool hidden() const override {
        // Both conditions are needed: the echo mode alone would also hide a long text of which the
        // edit shows a stretch.
        return edit()->echoMode() != QLineEdit::Normal && !edit()->showsStretch();
    }

  private:
    LineEdit* edit() const { return static_cast<LineEdit*>(widget()); }
};

// Null means "not one of ours" and lets the caller go on to other interfaces. The class name is
// ignored in favour of the object's real type, so classes derived from these boxes are found too,
// including SceneTextEdit, which has no meta-object of its own. Qt's accessibility cache owns the
// interface returned.
QAccessibleInterface* textBoxFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    // A JoinedTextEdit says itself how it reads its breaks, as its derived classes differ in that;
    // a LongLineEdit is always given Breaks::Kept.
    if (auto* edit = dynamic_cast<JoinedTextEdit*>(object))
        return new JoinedAccessible<JoinedTextEdit>(edit, edit->breaks(), true);
    if (auto* line = dynamic_cast<LongLineEdit*>(object))
        return new JoinedAccessible<LongLineEdit>(line, JoinedText::Breaks::Kept, false);
    if (auto* line = dynamic_cast<LineEdit*>(object)) return new LineAccessible(line);
    return nullptr;
}

}  // namespace

// Further calls do nothing. The factory is handed to TextBoxEvents, which asks it ahead of its own
// fallback.
void installTextBoxAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    TextBoxEvents::installInterfaces(&textBoxFactory);
}

}  // namespace quillow
