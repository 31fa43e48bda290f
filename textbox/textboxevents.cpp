// SPDX-License-Identifier: MIT
#include "textbox/textboxevents.h"

#include "textbox/textunits.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace quillow {
namespace {

// Turns changes of a box's text, caret and selection into accessibility events, and supplies the
// factory through which Qt gets a box's interface. A text change takes two calls: aboutToChange()
// reads what will go while the text still has it, then changed() reads what came and sends a
// single event. Positions are converted from bytes to units by the TextUnits of the box's
// interface, so a box without them sends none. The watcher and the box factory are shared by all
// boxes.
std::function<void(QAccessibleEvent*)>& watcher() {
    static std::function<void(QAccessibleEvent*)> watch;
    return watch;
}

void send(QAccessibleEvent& event) {
    // The watcher gets the event even when no accessibility tool is active, and before Qt does.
    if (const auto& watch = watcher()) watch(&event);
    if (QAccessible::isActive()) QAccessible::updateAccessibility(&event);
}

using Factory = QAccessibleInterface* (*)(const QString&, QObject*);

Factory& boxInterfaces() {
    static Factory factory = nullptr;
    return factory;
}

// Asked before Qt's own factory, for every class name of an object's meta-objects in turn.
QAccessibleInterface* boxFactory(const QString& className, QObject* object) {
    // The boxes' own interfaces come first; a null answer falls through to the cases below.
    if (const Factory boxes = boxInterfaces())
        if (QAccessibleInterface* made = boxes(className, object)) return made;
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    // A widget can report this class name without being a QPlainTextEdit, and Qt's own interface
    // for the name expects a real one. Such a widget gets a plain widget interface with the role
    // of editable text.
    if (className == QLatin1StringView("QPlainTextEdit") && !qobject_cast<QPlainTextEdit*>(object))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
    return nullptr;
}

void installBoxFactory() {
    // The static's initializer runs once, so Qt holds the factory once however often adopt() and
    // installInterfaces() come here.
    static const bool installed = [] {
        QAccessible::installFactory(&boxFactory);
        return true;
    }();
    (void)installed;
}

TextUnits* unitsOf(QWidget* box) {
    // Null when there is no interface, when it is not one of the boxes' own, or when it keeps no
    // units, as for a LineEdit.
    auto* ours = dynamic_cast<TextUnitsSource*>(QAccessible::queryAccessibleInterface(box));
    return ours != nullptr ? ours->units() : nullptr;
}

}  // namespace

// Checked before any conversion, so that editing does not pay for events nobody receives.
bool TextBoxEvents::listening() { return QAccessible::isActive() || static_cast<bool>(watcher()); }

void TextBoxEvents::watch(std::function<void(QAccessibleEvent*)> watch) {
    watcher() = std::move(watch);
}

void TextBoxEvents::installInterfaces(Factory factory) {
    boxInterfaces() = factory;
    installBoxFactory();
}

void TextBoxEvents::adopt(QWidget* box) {
    installBoxFactory();
    // Qt caches the interface first made for a widget. One that is not a TextUnitsSource is
    // deleted here, so that the next query asks the factories again.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
    if (made != nullptr && dynamic_cast<TextUnitsSource*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void TextBoxEvents::aboutToChange(const JoinedText&, std::uint64_t from, std::uint64_t to,
                                  std::uint64_t inserted) {
    // Cleared first, so that after an early return changed() does not send what an earlier call
    // recorded.
    mPending = false;
    if (!listening()) return;
    TextUnits* units = unitsOf(mBox);
    if (units == nullptr) return;
    mFromByte = from;
    mInsertedBytes = inserted;
    // Taken from the text before the change and kept for changed(), since the text ahead of `from`
    // stays as it is.
    mFromUnit = units->unitOf(from);
    const std::uint64_t toUnit = units->unitOf(to);
    // At most kEventText units are copied, so deleting megabytes does not build a string of that
    // size.
    mRemoved = units->text(mFromUnit, std::min(toUnit, mFromUnit + kEventText));
    mPending = true;
}

void TextBoxEvents::aboutToSplice(const JoinedText& text, const JoinedText::Change& change) {
    const std::uint64_t from = text.paragraphStart(change.first);
    // With a count of 0 no paragraph goes, and first + count - 1 would name the one before. With
    // first 4 and count 2, paragraphs 4 and 5 go; if change.removed holds lengths 100 and 50, 150
    // bytes come in.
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
    // By now the units follow the new text, so this is where the inserted bytes end in it.
    const std::uint64_t end = units->unitOf(mFromByte + mInsertedBytes);
    const QString inserted = units->text(mFromUnit, std::min(end, mFromUnit + kEventText));
    const int at = unitsAsInt(mFromUnit);
    if (removed.isEmpty() && inserted.isEmpty()) return;
    // Replacing "abc" by "x" is sent as one update, not as a removal and an insertion.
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
    // Stored before any return, so the next call compares with the true last position even if
    // nobody was listening.
    const std::uint64_t wasCursor = std::exchange(mCursor, cursor);
    const std::uint64_t wasAnchor = std::exchange(mAnchor, anchor);
    const bool moved = cursor != wasCursor;
    // A selection event needs a selection now or before, and a changed range. A bare caret going
    // from 5 to 8 only moves; extending from 5 to 8 does both; swapping cursor and anchor of the
    // same range only moves.
    const bool selected = (cursor != anchor || wasCursor != wasAnchor) &&
                          (std::min(cursor, anchor) != std::min(wasCursor, wasAnchor) ||
                           std::max(cursor, anchor) != std::max(wasCursor, wasAnchor));
    if ((!moved && !selected) || !listening()) return;
    TextUnits* units = unitsOf(mBox);
    if (units == nullptr) return;
    const int at = unitsAsInt(units->unitOf(cursor));
    if (selected) {
        QAccessibleTextSelectionEvent event(mBox,
                                            unitsAsInt(units->unitOf(std::min(cursor, anchor))),
                                            unitsAsInt(units->unitOf(std::max(cursor, anchor))));
        // The event takes the end of the selection as the cursor by default, which is wrong for
        // one made backwards.
        event.setCursorPosition(at);
        send(event);
    }
    if (moved) {
        QAccessibleTextCursorEvent event(mBox, at);
        send(event);
    }
}

}  // namespace quillow
