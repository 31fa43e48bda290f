// SPDX-License-Identifier: MIT
#include "textbox/editcore.h"

#include "textbox/lazymimedata.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>
#include <utility>

namespace quillow {
namespace {

// Keeps a text box's text, cursor, selection and undo history, and turns key events into motions
// over them. A place is a Spot, a paragraph and an offset in it, while the scans work on positions
// counted through the whole text; locate turns a position back into a Spot. Edits go through
// replace, which records a Step, and undo and redo pass that Step between two stacks by splicing.
// The listeners in mEvents hear of a change before the text is touched and again once text and
// cursor are both in place.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// QKeyEvent::matches asks for the platform's own bindings, so no key is named here. A key that is
// no motion gives nullopt.
std::optional<KeyMotion> keyMotion(const QKeyEvent* event) {
    using K = QKeySequence;
    struct Key {
        K::StandardKey move;
        K::StandardKey select;
        Motion motion;
    };
    // In the order the keys are tried: a key that matches two standard keys takes the first.
    static constexpr Key kKeys[] = {
        {K::MoveToNextChar, K::SelectNextChar, Motion::NextChar},
        {K::MoveToPreviousChar, K::SelectPreviousChar, Motion::PreviousChar},
        {K::MoveToNextWord, K::SelectNextWord, Motion::NextWord},
        {K::MoveToPreviousWord, K::SelectPreviousWord, Motion::PreviousWord},
        {K::MoveToNextLine, K::SelectNextLine, Motion::NextLine},
        {K::MoveToPreviousLine, K::SelectPreviousLine, Motion::PreviousLine},
        {K::MoveToNextPage, K::SelectNextPage, Motion::NextPage},
        {K::MoveToPreviousPage, K::SelectPreviousPage, Motion::PreviousPage},
        {K::MoveToStartOfLine, K::SelectStartOfLine, Motion::LineStart},
        {K::MoveToEndOfLine, K::SelectEndOfLine, Motion::LineEnd},
        {K::MoveToStartOfBlock, K::SelectStartOfBlock, Motion::BlockStart},
        {K::MoveToEndOfBlock, K::SelectEndOfBlock, Motion::BlockEnd},
        {K::MoveToStartOfDocument, K::SelectStartOfDocument, Motion::TextStart},
        {K::MoveToEndOfDocument, K::SelectEndOfDocument, Motion::TextEnd},
    };
    for (const Key& key : kKeys) {
        if (event->matches(key.move)) return KeyMotion{key.motion, false};
        if (event->matches(key.select)) return KeyMotion{key.motion, true};
    }
    return std::nullopt;
}

// Takes the general motion and fits it to a box of one line. Only the motion is rewritten, so a
// selecting key still selects: a select to the line's end becomes a select to the text's end.
std::optional<KeyMotion> singleLineMotion(const QKeyEvent* event) {
    std::optional<KeyMotion> motion = keyMotion(event);
    if (!motion) return motion;
    switch (motion->motion) {
        case Motion::NextLine:
        case Motion::PreviousLine:
        case Motion::NextPage:
        case Motion::PreviousPage:
            // There is no other line to go to, and the caller gets the same answer as for a key
            // that is no motion.
            return std::nullopt;
        case Motion::LineStart:
        case Motion::BlockStart:
            motion->motion = Motion::TextStart;
            break;
        case Motion::LineEnd:
        case Motion::BlockEnd:
            motion->motion = Motion::TextEnd;
            break;
        default:
            break;
    }
    return motion;
}

EditCore::EditCore(QWidget* box, JoinedText::Breaks breaks, WordStop nextWord)
    : mBreaks(breaks), mNextWord(nextWord), mEvents(box) {}

void EditCore::assign(std::string text, std::span<const std::size_t> ends) {
    // The listeners are told while mText still holds the old text, and the new size is read here
    // because the next line moves the string away.
    mEvents.aboutToChange(mText, 0, mText.size(), text.size());
    mText.assign(std::move(text), ends);
    // Steps name paragraphs of the old text by number; replayed on the new one they would splice
    // in the wrong places.
    mUndo.clear();
    mRedo.clear();
    mCursor = mAnchor = Spot{};
    mEvents.changed(mText);
}

// ---- Cursor and selection ----

EditCore::Spot EditCore::locate(std::uint64_t position, int nearParagraph) const {
    position = std::min(position, mText.size());
    // The clamp lets callers pass a paragraph one past either end. It relies on the text having at
    // least one paragraph.
    const int near = std::clamp(nearParagraph, 0, mText.paragraphCount() - 1);
    // Paragraphs join without a character between them, so one position can be two spots. In "ab",
    // "cd" position 2 is the end of the first and the start of the second, and nearParagraph
    // decides which is meant.
    if (position >= mText.paragraphStart(near) && position <= mText.paragraphEnd(near))
        return {near, static_cast<std::uint32_t>(position - mText.paragraphStart(near))};
    const int p = mText.paragraphAt(position);
    return {p, static_cast<std::uint32_t>(position - mText.paragraphStart(p))};
}

EditCore::Spot EditCore::locate(std::uint64_t position) const {
    return locate(position, mText.paragraphAt(position));
}

// Compares positions, not spots, since a selection may run backwards. When both ends share a
// position the anchor counts as the start and the cursor as the end.
EditCore::Spot EditCore::selectionStart() const {
    return anchorPosition() <= cursorPosition() ? mAnchor : mCursor;
}

EditCore::Spot EditCore::selectionEnd() const {
    return anchorPosition() <= cursorPosition() ? mCursor : mAnchor;
}

EditCore::Spot EditCore::textEnd() const {
    const int last = mText.paragraphCount() - 1;
    return {last, static_cast<std::uint32_t>(mText.paragraph(last).size())};
}

// The spots are stored as given, so they must already lie within the text.
void EditCore::select(Spot anchor, Spot cursor) {
    mAnchor = anchor;
    mCursor = cursor;
}

void EditCore::moveCursor(Spot to, bool extend) {
    mCursor = to;
    // Leaving the anchor behind is what makes or grows a selection; bringing it along closes one.
    if (!extend) mAnchor = to;
}

// ---- Motion ----

std::optional<EditCore::Spot> EditCore::moved(KeyMotion motion) const {
    // A plain step by character with a selection open goes to the selection's edge instead of one
    // further: with 3 to 7 selected, forward gives 7 and back gives 3. Word motions start from the
    // cursor regardless.
    const bool closes = hasSelection() && !motion.select;
    switch (motion.motion) {
        case Motion::NextChar:
            return closes ? selectionEnd() : nextCharacter(mCursor);
        case Motion::PreviousChar:
            return closes ? selectionStart() : previousCharacter(mCursor);
        case Motion::NextWord:
            return nextWord(mCursor);
        case Motion::PreviousWord:
            return previousWord(mCursor);
        case Motion::TextStart:
            return Spot{};
        case Motion::TextEnd:
            return textEnd();
        default:
            // Motions by line, page and block are not worked out here; nullopt leaves them to the
            // caller.
            return std::nullopt;
    }
}

EditCore::Spot EditCore::nextCharacter(Spot from) const {
    const std::uint64_t at = position(from);
    if (at >= mText.size()) return from;
    // Where paragraphs join there is no character: the step goes on into the next one.
    const int near =
        from.offset == mText.paragraph(from.paragraph).size() ? from.paragraph + 1 : from.paragraph;
    // In "ab", "cd" a step from the end of "ab" goes from position 2 to 3, after the "c". A step
    // from between "a" and "b" gives 2 and stays at the end of "ab".
    return locate(mText.nextPosition(at), near);
}

EditCore::Spot EditCore::previousCharacter(Spot from) const {
    const std::uint64_t at = position(from);
    if (at == 0) return from;
    // The mirror of the step forward: from a paragraph's start the search begins in the one
    // before.
    const int near = from.offset == 0 ? from.paragraph - 1 : from.paragraph;
    return locate(mText.previousPosition(at), near);
}

EditCore::Spot EditCore::nextWord(Spot from) const {
    std::uint64_t at = position(from);
    const std::uint64_t end = mText.size();
    // The two conventions for a word step: in "ab  cd" from 0, NextStart passes the word and then
    // the blanks to 4, while the other stops at the word's end, 2. The bytes of a longer UTF-8
    // character never equal a blank, so the scan cannot stop inside one.
    if (mNextWord == WordStop::NextStart) {
        while (at < end && !isBlank(mText.at(at))) ++at;
        while (at < end && isBlank(mText.at(at))) ++at;
    } else {
        while (at < end && isBlank(mText.at(at))) ++at;
        while (at < end && !isBlank(mText.at(at))) ++at;
    }
    return locate(at, from.paragraph);
}

// Skips blanks and then the word before them, whatever the convention for steps forward: in "ab
// cd" both 2 and 4 lead to 0.
EditCore::Spot EditCore::previousWord(Spot from) const {
    std::uint64_t at = position(from);
    while (at > 0 && isBlank(mText.at(at - 1))) --at;
    while (at > 0 && !isBlank(mText.at(at - 1))) --at;
    return locate(at, from.paragraph);
}

// ---- Editing ----

void EditCore::replace(Spot from, Spot to, std::string_view inserted, bool typed) {
    if (position(from) > position(to)) std::swap(from, to);
    // An empty change returns before it can record a step or clear the redo stack.
    if (position(from) == position(to) && inserted.empty()) return;
    // Typing on where the last typing ended undoes with it in one step, as in a plain box.
    const bool joinsLast = typed && position(from) == position(to) && !mUndo.empty() &&
                           mUndo.back().typed &&
                           position(mUndo.back().cursorAfter) == position(from);
    // A removal that starts at a paragraph's end or ends at one's start keeps the paragraphs
    // it does not take characters from: records stay on lines of their own.
    while (from.paragraph < to.paragraph && from.offset == mText.paragraph(from.paragraph).size())
        from = {from.paragraph + 1, 0};
    // Selecting from inside "ab" to the very start of "cd" thus removes only the "b" and leaves
    // "cd" a paragraph of its own. The position stays the same, as a join holds no character.
    while (to.paragraph > from.paragraph && to.offset == 0)
        to = {to.paragraph - 1,
              static_cast<std::uint32_t>(mText.paragraph(to.paragraph - 1).size())};
    Step step{{}, mAnchor, mCursor, {}};
    // Sources numbered from here on are made by this step, which later tells them from those that
    // were there before.
    step.firstSource = mText.sourceCount();
    // Taken before the text changes. It holds afterwards too, because nothing ahead of the change
    // moves.
    const std::uint64_t at = position(from) + inserted.size();
    mEvents.aboutToChange(mText, position(from), position(to), inserted.size());
    step.change = mText.replace(from.paragraph, from.offset, to.paragraph, to.offset, inserted);
    // The cursor goes after the inserted text, in the paragraphs the change made.
    const int first = step.change.first;
    Spot after{std::min(first, mText.paragraphCount() - 1), 0};
    // The change left no paragraph behind, so the cursor goes to the end of the one before.
    if (step.change.count == 0 && first > 0)
        after = {first - 1, static_cast<std::uint32_t>(mText.paragraph(first - 1).size())};
    // By count, so that a change reaching the last paragraph there can be still ends.
    for (int k = 0; k < step.change.count; ++k) {
        const int p = first + k;
        // The first paragraph that reaches the position wins, so at a join the cursor stays at the
        // end of the earlier one.
        if (at <= mText.paragraphEnd(p)) {
            after = {p, static_cast<std::uint32_t>(at - mText.paragraphStart(p))};
            break;
        }
    }
    step.cursorAfter = after;
    step.typed = typed;
    mCursor = mAnchor = after;
    // Points into mUndo, so nothing may be pushed there while it is in use; the push below is on
    // the branch that does not use it.
    Step* previous = joinsLast ? &mUndo.back() : nullptr;
    // The paragraphs this step replaced must be ones the last one made.
    const auto replaced = static_cast<int>(step.change.removed.size());
    if (previous && step.change.first >= previous->change.first &&
        step.change.first + replaced <= previous->change.first + previous->change.count) {
        // The earlier step now covers what both made: a key that turns its one paragraph into two
        // adds 2 - 1. Its own removed paragraphs stay as they were, so one undo goes back to
        // before the typing began.
        previous->change.count += step.change.count - replaced;
        previous->cursorAfter = after;
        // What this typing made of a paragraph before this key is needed by nothing now.
        const int kept = previous->change.first;
        const int keptEnd = kept + previous->change.count;
        for (const JoinedText::Paragraph& gone : step.change.removed) {
            // An older source was there before this typing began, and undoing may need it again.
            if (gone.source < previous->firstSource) continue;
            bool used = false;
            // Several paragraphs may share a source, so it is released only when none of those the
            // joined step made still reads from it.
            for (int p = kept; p < keptEnd && !used; ++p) used = mText.source(p) == gone.source;
            if (!used) mText.release(gone.source);
        }
    } else {
        mUndo.push_back(std::move(step));
    }
    // The undone steps were recorded against a text that no longer exists.
    mRedo.clear();
    mEvents.changed(mText);
}

// Takes the last step of one stack, applies it and puts it on the other. The result points into
// that other stack and holds only until it next changes; it is null when there was nothing to
// replay.
const EditCore::Step* EditCore::replay(std::vector<Step>& from, std::vector<Step>& to) {
    if (from.empty()) return nullptr;
    Step step = std::move(from.back());
    from.pop_back();
    // A step keeps its splice, which holds what the splice took out: taking it back or forth
    // is the same splice again.
    mEvents.aboutToSplice(mText, step.change);
    // Each splice returns its own reverse. A step that made two paragraphs out of one takes out
    // the two and puts back the one, and then holds the two for the way forward.
    step.change =
        mText.splice(step.change.first, step.change.count, std::move(step.change.removed));
    to.push_back(std::move(step));
    return &to.back();
}

bool EditCore::undo() {
    const Step* step = replay(mUndo, mRedo);
    if (!step) return false;
    mCursor = step->cursorBefore;
    // The anchor returns as well, so a selection that was typed over is selected again.
    mAnchor = step->anchorBefore;
    mEvents.changed(mText);
    return true;
}

bool EditCore::redo() {
    const Step* step = replay(mRedo, mUndo);
    if (!step) return false;
    // Redoing closes the selection at the place where the edit had left the cursor.
    mCursor = mAnchor = step->cursorAfter;
    mEvents.changed(mText);
    return true;
}

// ---- What the selection reads as ----

QString EditCore::selectedText() const {
    // The slice runs from the earlier end to the later, whichever way the selection was made;
    // mBreaks is passed on for the breaks between paragraphs.
    return mText.toQString(position(selectionStart()), position(selectionEnd()), mBreaks);
}

QByteArray EditCore::selectedUtf8() const {
    return JoinedText::toUtf8(mText.slice(position(selectionStart()), position(selectionEnd())),
                              mBreaks);
}

std::shared_ptr<const HeldText> EditCore::heldSelection() const {
    // Holds the slice and the kind of breaks rather than finished text, so the conversion is left
    // to the reader.
    return std::make_shared<const HeldText>(
        HeldText{mText.slice(position(selectionStart()), position(selectionEnd())), mBreaks});
}

QMimeData* EditCore::copyOfSelection() const {
    // Passes on the slice unconverted, unlike selectedUtf8, which builds all the bytes at once.
    return LazyMimeData::ofSlice(mText.slice(position(selectionStart()), position(selectionEnd())),
                                 mBreaks);
}

}  // namespace quillow
