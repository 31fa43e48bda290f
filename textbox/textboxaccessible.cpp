// SPDX-License-Identifier: MIT
#include "textbox/textboxaccessible.h"

#include "textbox/joinedtextedit.h"
#include "textbox/lineedit.h"
#include "textbox/longlineedit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1StringView>
#include <QRect>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillow {
namespace {

// How far from an offset a word, a sentence or a line is looked for: a longer one is cut.
constexpr std::uint64_t kSpanReach = 8192;
// The longest text the Value property gives whole; of a longer one it gives the start.
constexpr std::uint64_t kLongestValue = 1 << 16;
// Readings of paragraphs kept for the next question.
constexpr std::size_t kReadingsKept = 64;

std::function<void(QAccessibleEvent*)>& watcher() {
    static std::function<void(QAccessibleEvent*)> watch;
    return watch;
}

void send(QAccessibleEvent& event) {
    if (const auto& watch = watcher()) watch(&event);
    if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
}

int toInt(std::uint64_t value) { return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX)); }

// Whether bytes read as other than one unit each, or as another character.
bool odd(std::string_view bytes, bool carriageReturns) {
    unsigned char all = 0;
    for (const char c : bytes) all |= static_cast<unsigned char>(c);
    return all >= 0x80 || (carriageReturns && std::memchr(bytes.data(), '\r', bytes.size()));
}

// A paragraph as the box reads it back, with the byte each unit comes from and the end's.
struct Reading {
    QString text;
    std::vector<std::uint32_t> byteOfUnit;

    std::uint64_t unitOf(std::uint64_t byte) const {
        const auto at = std::lower_bound(byteOfUnit.begin(), byteOfUnit.end(), byte);
        return std::min<std::uint64_t>(static_cast<std::uint64_t>(at - byteOfUnit.begin()),
                                       static_cast<std::uint64_t>(text.size()));
    }
};

// As JoinedText::toQString reads breaks; a last "\r" that the next paragraph's "\n" joins
// reads as nothing.
Reading readingOf(std::string_view bytes, JoinedText::Breaks breaks, bool dropsLast) {
    const ShownText shown = ShownText::of(bytes);
    const qsizetype size = shown.text.size();
    Reading out;
    out.text.reserve(size);
    out.byteOfUnit.reserve(static_cast<std::size_t>(size) + 1);
    for (qsizetype i = 0; i < size; ++i) {
        char16_t c = shown.text.at(i).unicode();
        if (breaks != JoinedText::Breaks::Kept) {
            if (c == u'\r' &&
                ((i + 1 < size && shown.text.at(i + 1) == u'\n') || (i + 1 == size && dropsLast)))
                continue;
            if (c == u'\r' || c == 0x2028 || c == 0x2029)
                c = u'\n';
            else if (c == 0xA0 && breaks == JoinedText::Breaks::AsPlainText)
                c = u' ';
        }
        out.text.append(QChar(c));
        out.byteOfUnit.push_back(shown.byteOf(static_cast<int>(i)));
    }
    out.byteOfUnit.push_back(static_cast<std::uint32_t>(bytes.size()));
    return out;
}

// Positions of a JoinedText in UTF-16 units of its reading. A paragraph whose bytes each
// read as one unit and as themselves (ASCII, without a carriage return where breaks are
// read) is plain: its units are its bytes, and a question about it costs its answer. For
// each paragraph the count of units fewer than bytes before it is kept, made in one scan of
// the text (at memory speed) when it is new, and brought along each splice after, in a step
// over the paragraphs as the store's own starts are.
class TextUnits {
  public:
    explicit TextUnits(JoinedText::Breaks breaks) : mBreaks(breaks) {}

    void follow(const JoinedText& text);
    std::uint64_t count() const { return mText->size() - mFewerBefore.back(); }
    std::uint64_t unitOf(std::uint64_t byte) const;
    std::uint64_t byteOf(std::uint64_t unit) const;
    QString text(std::uint64_t from, std::uint64_t to) const;

  private:
    bool readsBreaks() const { return mBreaks != JoinedText::Breaks::Kept; }
    bool dropsLast(int paragraph) const;
    // Measures paragraph p: whether it is plain, and its units fewer than bytes.
    std::uint32_t fewerIn(int paragraph, bool& plain) const;
    std::uint64_t unitStart(int paragraph) const {
        return mText->paragraphStart(paragraph) - mFewerBefore[static_cast<std::size_t>(paragraph)];
    }
    const Reading& reading(int paragraph) const;
    void rebuild();
    void splice(const JoinedText::LastSplice& splice);

    JoinedText::Breaks mBreaks;
    const JoinedText* mText = nullptr;
    std::uint64_t mRevision = 0;
    std::uint64_t mGeneration = 0;
    // Units fewer than bytes before each paragraph and before the end.
    std::vector<std::uint64_t> mFewerBefore{0};
    std::vector<std::uint8_t> mPlain;
    mutable std::unordered_map<int, Reading> mReadings;
};

bool TextUnits::dropsLast(int paragraph) const {
    if (!readsBreaks() || paragraph + 1 >= mText->paragraphCount()) return false;
    const std::string_view bytes = mText->paragraph(paragraph);
    return !bytes.empty() && bytes.back() == '\r' &&
           mText->paragraph(paragraph + 1).starts_with('\n');
}

std::uint32_t TextUnits::fewerIn(int paragraph, bool& plain) const {
    const std::string_view bytes = mText->paragraph(paragraph);
    plain = !odd(bytes, readsBreaks());
    if (plain) return 0;
    unsigned char all = 0;
    for (const char c : bytes) all |= static_cast<unsigned char>(c);
    const bool drops = dropsLast(paragraph);
    if (all >= 0x80) {
        const auto units = readingOf(bytes, mBreaks, drops).text.size();
        return static_cast<std::uint32_t>(bytes.size() - static_cast<std::size_t>(units));
    }
    // ASCII: a carriage return that a line feed follows reads as nothing.
    std::uint32_t fewer = drops ? 1 : 0;
    for (const char *at = bytes.data(), *end = at + bytes.size();
         (at = static_cast<const char*>(
              std::memchr(at, '\r', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
        if (at + 1 != end && at[1] == '\n') ++fewer;
    }
    return fewer;
}

void TextUnits::rebuild() {
    const auto paragraphs = static_cast<std::size_t>(mText->paragraphCount());
    mFewerBefore.assign(paragraphs + 1, 0);
    mPlain.assign(paragraphs, 1);
    std::uint64_t fewer = 0;
    for (std::size_t p = 0; p < paragraphs; ++p) {
        bool plain = true;
        fewer += fewerIn(static_cast<int>(p), plain);
        mPlain[p] = plain ? 1 : 0;
        mFewerBefore[p + 1] = fewer;
    }
}

void TextUnits::splice(const JoinedText::LastSplice& change) {
    // The paragraph before the change is measured again: whether its last carriage return
    // reads depends on the first byte after it.
    const int from = std::max(change.first - 1, 0);
    const auto at = static_cast<std::size_t>(from);
    const auto oldEnd = static_cast<std::size_t>(change.first + change.removed);
    const auto newEnd = static_cast<std::size_t>(change.first + change.inserted);
    const std::uint64_t base = mFewerBefore[at];
    const std::uint64_t oldSum = mFewerBefore[oldEnd] - base;
    std::vector<std::uint64_t> before;
    std::vector<std::uint8_t> plains;
    std::uint64_t sum = 0;
    for (std::size_t p = at; p < newEnd; ++p) {
        bool plain = true;
        sum += fewerIn(static_cast<int>(p), plain);
        before.push_back(base + sum);
        plains.push_back(plain ? 1 : 0);
    }
    const auto begin = static_cast<std::ptrdiff_t>(at);
    if (oldEnd == newEnd) {
        // Typing within a paragraph: nothing moves.
        std::copy(before.begin(), before.end(), mFewerBefore.begin() + begin + 1);
        std::copy(plains.begin(), plains.end(), mPlain.begin() + begin);
    } else {
        mFewerBefore.erase(mFewerBefore.begin() + begin + 1,
                           mFewerBefore.begin() + static_cast<std::ptrdiff_t>(oldEnd) + 1);
        mFewerBefore.insert(mFewerBefore.begin() + begin + 1, before.begin(), before.end());
        mPlain.erase(mPlain.begin() + begin, mPlain.begin() + static_cast<std::ptrdiff_t>(oldEnd));
        mPlain.insert(mPlain.begin() + begin, plains.begin(), plains.end());
    }
    if (sum != oldSum) {
        for (std::size_t i = newEnd + 1; i < mFewerBefore.size(); ++i)
            mFewerBefore[i] += sum - oldSum;
    }
}

void TextUnits::follow(const JoinedText& text) {
    if (mText == &text && text.revision() == mRevision) return;
    const bool oneSplice =
        mText == &text && text.generation() == mGeneration && text.revision() == mRevision + 1;
    mText = &text;
    mRevision = text.revision();
    mGeneration = text.generation();
    mReadings.clear();
    if (oneSplice)
        splice(text.lastSplice());
    else
        rebuild();
}

const Reading& TextUnits::reading(int paragraph) const {
    if (const auto found = mReadings.find(paragraph); found != mReadings.end())
        return found->second;
    if (mReadings.size() >= kReadingsKept) mReadings.clear();
    return mReadings
        .emplace(paragraph, readingOf(mText->paragraph(paragraph), mBreaks, dropsLast(paragraph)))
        .first->second;
}

std::uint64_t TextUnits::unitOf(std::uint64_t byte) const {
    byte = std::min(byte, mText->size());
    const int p = mText->paragraphAt(byte);
    const std::uint64_t within = byte - mText->paragraphStart(p);
    if (mPlain[static_cast<std::size_t>(p)]) return unitStart(p) + within;
    return unitStart(p) + reading(p).unitOf(within);
}

std::uint64_t TextUnits::byteOf(std::uint64_t unit) const {
    unit = std::min(unit, count());
    // The last paragraph that starts at or before the unit.
    int low = 0;
    int high = mText->paragraphCount();
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (unitStart(middle) <= unit)
            low = middle;
        else
            high = middle;
    }
    const std::uint64_t within = unit - unitStart(low);
    if (mPlain[static_cast<std::size_t>(low)]) return mText->paragraphStart(low) + within;
    const Reading& read = reading(low);
    return mText->paragraphStart(low) +
           read.byteOfUnit[std::min<std::size_t>(within, read.byteOfUnit.size() - 1)];
}

QString TextUnits::text(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, count());
    QString out;
    if (from >= to) return out;
    out.reserve(static_cast<qsizetype>(to - from));
    std::uint64_t unit = from;
    int p = mText->paragraphAt(byteOf(from));
    while (unit < to && p < mText->paragraphCount()) {
        const std::uint64_t within = unit - std::min(unit, unitStart(p));
        if (mPlain[static_cast<std::size_t>(p)]) {
            const std::string_view bytes = mText->paragraph(p);
            const std::uint64_t take = std::min<std::uint64_t>(
                bytes.size() - std::min<std::uint64_t>(within, bytes.size()), to - unit);
            out.append(QLatin1StringView(bytes.data() + within, static_cast<qsizetype>(take)));
            unit += take;
        } else {
            const QString& read = reading(p).text;
            const std::uint64_t size = static_cast<std::uint64_t>(read.size());
            const std::uint64_t take = std::min(size - std::min(within, size), to - unit);
            out.append(QStringView(read).mid(static_cast<qsizetype>(within),
                                             static_cast<qsizetype>(take)));
            unit += take;
        }
        ++p;
    }
    return out;
}

// A stretch of text standing in for the whole, so that Qt's own rules for words, sentences
// and lines find the span around an offset without the whole text.
class Stretch : public QAccessibleTextInterface {
  public:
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
                          public QAccessibleEditableTextInterface {
  public:
    TextBoxAccessible(QWidget* box, bool multiLine)
        : QAccessibleWidget(box, QAccessible::EditableText), mMultiLine(multiLine) {}

    // The units of a box over a JoinedText, brought up to date; else null.
    virtual TextUnits* units() { return nullptr; }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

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
        if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
        if (hidden()) return {};
        return slice(0, std::min(count(), kLongestValue));
    }

    // ---- QAccessibleTextInterface ----
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        const std::uint64_t at = cursor();
        const std::uint64_t from = anchor();
        if (index != 0 || at == from) return;
        *start = toInt(std::min(at, from));
        *end = toInt(std::max(at, from));
    }
    int selectionCount() const override { return cursor() != anchor() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) select(cursor(), cursor());
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) select(clamped(start), clamped(end));
    }
    int cursorPosition() const override { return toInt(cursor()); }
    void setCursorPosition(int position) override { select(clamped(position), clamped(position)); }
    QString text(int start, int end) const override {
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
    int characterCount() const override { return toInt(count()); }
    // Known for the characters in view only: the boxes lay out no others.
    QRect characterRect(int offset) const override {
        if (hidden() || offset < 0 || static_cast<std::uint64_t>(offset) >= count()) return {};
        return rectOf(static_cast<std::uint64_t>(offset));
    }
    int offsetAtPoint(const QPoint& point) const override {
        if (hidden() || !widget()->rect().contains(widget()->mapFromGlobal(point))) return -1;
        return toInt(positionAt(point));
    }
    // As in a line edit: the cursor goes to the start, which the box then shows.
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // ---- QAccessibleEditableTextInterface ----
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        if (readOnly() || hidden()) return;
        std::uint64_t from = clamped(start);
        std::uint64_t to = clamped(end);
        if (from > to) std::swap(from, to);
        replace(from, to, text);
    }

  protected:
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
    virtual bool hidden() const { return false; }

  private:
    enum class Side { Before, At, After };

    std::uint64_t clamped(int position) const {
        return std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(position, 0)), count());
    }

    QString span(Side side, int offset, QAccessible::TextBoundaryType type, int* start,
                 int* end) const {
        *start = *end = -1;
        if (hidden()) return {};
        const std::uint64_t total = count();
        if (type == QAccessible::NoBoundary) {
            // The whole text, as asked; nothing lies before or after it.
            if (side != Side::At) return {};
            *start = 0;
            *end = toInt(total);
            return slice(0, total);
        }
        if (offset == -1) offset = toInt(total);
        if (offset < 0 || static_cast<std::uint64_t>(offset) > total) return {};
        const auto at = static_cast<std::uint64_t>(offset);
        const std::uint64_t from = at - std::min(at, kSpanReach);
        const Stretch stretch(slice(from, std::min(total, at + kSpanReach)));
        const int inStretch = static_cast<int>(at - from);
        int first = -1;
        int last = -1;
        QString found;
        switch (side) {
            case Side::Before:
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
        if (first >= 0) {
            *start = toInt(from + static_cast<std::uint64_t>(first));
            *end = toInt(from + static_cast<std::uint64_t>(last));
        }
        return found;
    }

    bool mMultiLine;
};

// A box over a JoinedText: JoinedTextEdit or LongLineEdit.
template <typename Box>
class JoinedAccessible : public TextBoxAccessible {
  public:
    JoinedAccessible(Box* box, JoinedText::Breaks breaks, bool multiLine)
        : TextBoxAccessible(box, multiLine), mUnits(breaks) {}

    TextUnits* units() override { return &followed(); }

  protected:
    std::uint64_t count() const override { return followed().count(); }
    QString slice(std::uint64_t from, std::uint64_t to) const override {
        return followed().text(from, to);
    }
    std::uint64_t cursor() const override {
        return followed().unitOf(static_cast<std::uint64_t>(box()->cursorPosition()));
    }
    std::uint64_t anchor() const override {
        return followed().unitOf(static_cast<std::uint64_t>(box()->anchorPosition()));
    }
    void select(std::uint64_t anchor, std::uint64_t cursor) override {
        const TextUnits& units = followed();
        box()->setSelection(units.byteOf(anchor), units.byteOf(cursor));
    }
    void replace(std::uint64_t from, std::uint64_t to, const QString& text) override {
        const TextUnits& units = followed();
        box()->replace(units.byteOf(from), units.byteOf(to), text.toStdString());
    }
    bool readOnly() const override {
        if constexpr (requires(const Box& b) { b.isReadOnly(); })
            return box()->isReadOnly();
        else
            return false;
    }
    QRect rectOf(std::uint64_t offset) const override {
        const QRect rect = box()->characterRect(followed().byteOf(offset));
        if (rect.isEmpty()) return {};
        return {area()->mapToGlobal(rect.topLeft()), rect.size()};
    }
    std::uint64_t positionAt(QPoint global) const override {
        return followed().unitOf(
            static_cast<std::uint64_t>(box()->positionAt(area()->mapFromGlobal(global))));
    }

  private:
    Box* box() const { return static_cast<Box*>(widget()); }
    // What the box's own coordinates are relative to.
    const QWidget* area() const {
        if constexpr (std::is_base_of_v<QPlainTextEdit, Box>)
            return box()->viewport();
        else
            return box();
    }
    TextUnits& followed() const {
        mUnits.follow(box()->joinedText());
        return mUnits;
    }

    mutable TextUnits mUnits;
};

// The windows' single-line boxes: the text is the line edit's own, in units already.
class LineAccessible : public TextBoxAccessible {
  public:
    explicit LineAccessible(LineEdit* edit) : TextBoxAccessible(edit, false) {}
    using TextBoxAccessible::text;

    QString text(QAccessible::Text kind) const override {
        QString text = TextBoxAccessible::text(kind);
        if (kind == QAccessible::Description && text.isEmpty()) text = edit()->placeholderText();
        return text;
    }

  protected:
    std::uint64_t count() const override {
        return static_cast<std::uint64_t>(edit()->text().size());
    }
    QString slice(std::uint64_t from, std::uint64_t to) const override {
        return edit()->text().mid(static_cast<qsizetype>(from), static_cast<qsizetype>(to - from));
    }
    std::uint64_t cursor() const override {
        return static_cast<std::uint64_t>(edit()->cursorPosition());
    }
    std::uint64_t anchor() const override {
        const LineEdit* e = edit();
        if (!e->hasSelectedText()) return cursor();
        const int start = e->selectionStart();
        return static_cast<std::uint64_t>(e->cursorPosition() == start ? e->selectionEnd() : start);
    }
    void select(std::uint64_t anchor, std::uint64_t cursor) override {
        LineEdit* e = edit();
        if (anchor == cursor) {
            e->deselect();
            e->setCursorPosition(static_cast<int>(cursor));
        } else {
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
        return edit()->echoMode() != QLineEdit::Normal && !edit()->showsStretch();
    }

  private:
    LineEdit* edit() const { return static_cast<LineEdit*>(widget()); }
};

QAccessibleInterface* textBoxFactory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    if (auto* edit = dynamic_cast<JoinedTextEdit*>(object))
        return new JoinedAccessible<JoinedTextEdit>(edit, edit->breaks(), true);
    if (auto* line = dynamic_cast<LongLineEdit*>(object))
        return new JoinedAccessible<LongLineEdit>(line, JoinedText::Breaks::Kept, false);
    if (auto* line = dynamic_cast<LineEdit*>(object)) return new LineAccessible(line);
    return nullptr;
}

TextUnits* unitsOf(QWidget* box) {
    auto* ours = dynamic_cast<TextBoxAccessible*>(QAccessible::queryAccessibleInterface(box));
    return ours != nullptr ? ours->units() : nullptr;
}

}  // namespace

void installTextBoxAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&textBoxFactory);
}

bool TextBoxEvents::listening() { return QAccessible::isActive() || static_cast<bool>(watcher()); }

void TextBoxEvents::watch(std::function<void(QAccessibleEvent*)> watch) {
    watcher() = std::move(watch);
}

void TextBoxEvents::adopt(QWidget* box) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
    if (made != nullptr && dynamic_cast<TextBoxAccessible*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void TextBoxEvents::aboutToChange(const JoinedText&, std::uint64_t from, std::uint64_t to,
                                  std::uint64_t inserted) {
    mPending = false;
    if (!listening()) return;
    TextUnits* units = unitsOf(mBox);
    if (units == nullptr) return;
    mFromByte = from;
    mInsertedBytes = inserted;
    mFromUnit = units->unitOf(from);
    const std::uint64_t toUnit = units->unitOf(to);
    mRemoved = units->text(mFromUnit, std::min(toUnit, mFromUnit + kEventText));
    mPending = true;
}

void TextBoxEvents::aboutToSplice(const JoinedText& text, const JoinedText::Change& change) {
    const std::uint64_t from = text.paragraphStart(change.first);
    const std::uint64_t to =
        change.count > 0 ? text.paragraphEnd(change.first + change.count - 1) : from;
    std::uint64_t inserted = 0;
    for (const JoinedText::Paragraph& p : change.removed) inserted += p.length;
    aboutToChange(text, from, to, inserted);
}

void TextBoxEvents::changed(const JoinedText&) {
    if (!mPending) return;
    mPending = false;
    const QString removed = std::exchange(mRemoved, QString());
    TextUnits* units = unitsOf(mBox);
    if (units == nullptr) return;
    const std::uint64_t end = units->unitOf(mFromByte + mInsertedBytes);
    const QString inserted = units->text(mFromUnit, std::min(end, mFromUnit + kEventText));
    const int at = toInt(mFromUnit);
    if (removed.isEmpty() && inserted.isEmpty()) return;
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(mBox, at, inserted);
        send(event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(mBox, at, removed);
        send(event);
    } else {
        QAccessibleTextUpdateEvent event(mBox, at, removed, inserted);
        send(event);
    }
}

void TextBoxEvents::caretMoved(const JoinedText&, std::uint64_t cursor, std::uint64_t anchor) {
    const std::uint64_t wasCursor = std::exchange(mCursor, cursor);
    const std::uint64_t wasAnchor = std::exchange(mAnchor, anchor);
    const bool moved = cursor != wasCursor;
    const bool selected = (cursor != anchor || wasCursor != wasAnchor) &&
                          (std::min(cursor, anchor) != std::min(wasCursor, wasAnchor) ||
                           std::max(cursor, anchor) != std::max(wasCursor, wasAnchor));
    if ((!moved && !selected) || !listening()) return;
    TextUnits* units = unitsOf(mBox);
    if (units == nullptr) return;
    const int at = toInt(units->unitOf(cursor));
    if (selected) {
        QAccessibleTextSelectionEvent event(mBox, toInt(units->unitOf(std::min(cursor, anchor))),
                                            toInt(units->unitOf(std::max(cursor, anchor))));
        event.setCursorPosition(at);
        send(event);
    }
    if (moved) {
        QAccessibleTextCursorEvent event(mBox, at);
        send(event);
    }
}

}  // namespace quillow
