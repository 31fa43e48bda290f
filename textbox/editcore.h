// SPDX-License-Identifier: MIT
// The edit core of the boxes over a JoinedText (JoinedTextEdit, LongLineEdit): the text, the
// cursor and the anchor, where each cursor key leads, and the undo steps. A box lays its text
// out, paints it and turns events into calls here; it moves by lines and pages itself, as only
// its layout knows them. LineEdit, a QLineEdit, keeps the line edit's own cursor and undo and
// shares the keys' meaning (keyMotion).
#pragma once

#include "textbox/joinedtext.h"
#include "textbox/textboxevents.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;
class QMimeData;
class QWidget;

namespace quillow {

// What a cursor key does, as Qt's standard keys name it.
enum class Motion {
    NextChar,
    PreviousChar,
    NextWord,
    PreviousWord,
    NextLine,
    PreviousLine,
    NextPage,
    PreviousPage,
    LineStart,
    LineEnd,
    BlockStart,
    BlockEnd,
    TextStart,
    TextEnd,
};

struct KeyMotion {
    Motion motion;
    bool select;  // Shift: the selection grows from the anchor
};

// The motion of a cursor key, if it is one.
std::optional<KeyMotion> keyMotion(const QKeyEvent* event);
// As a single line reads it: its one line and one block start and end where the text does, and
// it has no lines or pages to move by.
std::optional<KeyMotion> singleLineMotion(const QKeyEvent* event);

class EditCore {
  public:
    // A place in the text: a paragraph and a byte offset in it. Where two paragraphs join, the
    // end of the one and the start of the next are the same position, which a multi-line box
    // shows on different lines.
    struct Spot {
        int paragraph = 0;
        std::uint32_t offset = 0;
    };
    // Where Ctrl+Right stops: at the next word's start (as a plain text box) or at this word's
    // end (as a line edit).
    enum class WordStop { NextStart, End };

    // `box` is the widget whose accessibility events tell of the edits; `breaks` how the text
    // reads back.
    EditCore(QWidget* box, JoinedText::Breaks breaks, WordStop nextWord);

    const JoinedText& text() const { return mText; }
    JoinedText::Breaks breaks() const { return mBreaks; }
    // Replaces the text (each [previous end, end) of `ends` a paragraph of its own), taken over,
    // not copied; the undo history is cleared and the cursor goes to the start.
    void assign(std::string text, std::span<const std::size_t> ends = {});
    // The first text, before any tool can know the box: it tells no one.
    void start(std::string text) { mText.assign(std::move(text)); }
    void clearHistory() {
        mUndo.clear();
        mRedo.clear();
    }

    // ---- Cursor and selection; positions are byte offsets into the UTF-8 text ----
    Spot cursor() const { return mCursor; }
    Spot anchor() const { return mAnchor; }
    std::uint64_t position(Spot spot) const {
        return mText.paragraphStart(spot.paragraph) + spot.offset;
    }
    std::uint64_t cursorPosition() const { return position(mCursor); }
    std::uint64_t anchorPosition() const { return position(mAnchor); }
    // The spot of a position: in `nearParagraph` where it lies there, else in the paragraph
    // that holds it (at a join, the later one).
    Spot locate(std::uint64_t position, int nearParagraph) const;
    Spot locate(std::uint64_t position) const;
    Spot selectionStart() const;
    Spot selectionEnd() const;
    bool hasSelection() const { return cursorPosition() != anchorPosition(); }
    Spot textEnd() const;
    // Selects from `anchor` to `cursor`.
    void select(Spot anchor, Spot cursor);
    // Moves the cursor, extending the selection from the anchor or dropping it.
    void moveCursor(Spot to, bool extend);
    // Tells tools where the caret and the selection are, where they moved.
    void caretMoved() { mEvents.caretMoved(mText, cursorPosition(), anchorPosition()); }

    // ---- Motion ----
    // Where `motion` takes the cursor, for the motions that need no layout (characters, words,
    // block and text starts and ends; a single line's line starts and ends); none for the
    // others. Left and Right without Shift first close a selection at its end.
    std::optional<Spot> moved(KeyMotion motion) const;
    Spot nextCharacter(Spot from) const;
    Spot previousCharacter(Spot from) const;
    Spot nextWord(Spot from) const;
    Spot previousWord(Spot from) const;

    // ---- Editing, each change an undo step ----
    // Replaces the bytes from `from` to `to` by `inserted` (UTF-8); the cursor goes after it.
    // Typing (`typed`, nothing removed) where the last typing ended joins its undo step.
    void replace(Spot from, Spot to, std::string_view inserted, bool typed = false);
    void replaceSelection(std::string_view inserted, bool typed = false) {
        replace(selectionStart(), selectionEnd(), inserted, typed);
    }
    // Takes the newest step back (the cursor and selection as it found them) or forth (the
    // cursor after it); false where there is none.
    bool undo();
    bool redo();
    bool canUndo() const { return !mUndo.empty(); }
    bool canRedo() const { return !mRedo.empty(); }

    // ---- What the selection reads as ----
    QString selectedText() const;
    QByteArray selectedUtf8() const;
    // The selected characters as they are now, held: they read the same after any edit.
    std::shared_ptr<const HeldText> heldSelection() const;
    // For the clipboard: the selected characters as they are now, made when pasted.
    QMimeData* copyOfSelection() const;

  private:
    struct Step {
        JoinedText::Change change;
        Spot anchorBefore, cursorBefore, cursorAfter;
        bool typed = false;             // characters typed with nothing removed
        std::uint32_t firstSource = 0;  // the first source the step made
    };
    // Splices the newest step of `from` back (or forth) and moves it onto `to`.
    const Step* replay(std::vector<Step>& from, std::vector<Step>& to);

    JoinedText mText;
    JoinedText::Breaks mBreaks;
    WordStop mNextWord;
    Spot mCursor;
    Spot mAnchor;
    std::vector<Step> mUndo;
    std::vector<Step> mRedo;
    TextBoxEvents mEvents;
};

}  // namespace quillow
