// SPDX-License-Identifier: MIT
// What the boxes tell accessibility tools as they change. The boxes include this, and the
// accessible interfaces (textbox/textboxaccessible.h) include the boxes: the dependency runs
// one way, and the events find a box's units through the interface Qt holds for it.
#pragma once

#include "textbox/joinedtext.h"

#include <QString>

#include <cstdint>
#include <functional>

class QAccessibleEvent;
class QAccessibleInterface;
class QObject;
class QWidget;

namespace quillow {

class TextUnits;

// What a box's own accessible interface gives its events: the box's text in units, brought up
// to date; null for a box whose text is in units already.
class TextUnitsSource {
  public:
    virtual TextUnits* units() = 0;

  protected:
    ~TextUnitsSource() = default;
};

// What a box over a JoinedText tells accessibility tools of its edits, caret and selection.
// Only while a tool listens, and each event costs the edit, never the text: an edit's texts
// are cut to kEventText units.
class TextBoxEvents {
  public:
    static constexpr std::uint64_t kEventText = 1 << 16;

    explicit TextBoxEvents(QWidget* box) : mBox(box) {}

    // Bytes [from, to) of `text` are about to become `inserted` bytes.
    void aboutToChange(const JoinedText& text, std::uint64_t from, std::uint64_t to,
                       std::uint64_t inserted);
    // `change` is about to be spliced back into `text`, as undo and redo do.
    void aboutToSplice(const JoinedText& text, const JoinedText::Change& change);
    // Sends the change announced last, now made.
    void changed(const JoinedText& text);
    // Sends where the caret and the selection are, where they moved.
    void caretMoved(const JoinedText& text, std::uint64_t cursor, std::uint64_t anchor);

    // A tool listens, or a test watches.
    static bool listening();
    // Tests see every event the boxes send through `watch`, also where no tool is active
    // (Qt drops events then); an empty function ends it.
    static void watch(std::function<void(QAccessibleEvent*)> watch);
    // Puts `factory`, the boxes' own interfaces, before Qt's. Until it is installed, a box
    // whose class name Qt's factory knows without its being of that class (JoinedTextEdit's
    // "QPlainTextEdit") gets a plain interface of its role, never Qt's for that class.
    static void installInterfaces(QAccessibleInterface* (*factory)(const QString&, QObject*));
    // Drops an interface Qt made for the box while its base class was being constructed, so
    // that the next question gets the box's own.
    static void adopt(QWidget* box);

  private:
    QWidget* mBox;
    bool mPending = false;
    std::uint64_t mFromByte = 0;
    std::uint64_t mInsertedBytes = 0;
    std::uint64_t mFromUnit = 0;
    QString mRemoved;
    std::uint64_t mCursor = 0;
    std::uint64_t mAnchor = 0;
};

}  // namespace quillow
