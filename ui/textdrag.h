// SPDX-License-Identifier: MIT
// Dragging text out of the boxes over a JoinedText and dropping it into them, as Qt's own text
// boxes do: a drag carries the selection, a drop in the box it came from moves it there in
// one change, a drop elsewhere copies it or, when the other end asks, moves it.
#pragma once

#include "ui/joinedtext.h"

#include <QPoint>

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace quillow {

// A box's part in a drag of its own selection: where the press fell, then what is dragged.
class TextDrag {
  public:
    // A left press on the selection: a drag once the mouse moves far enough, a click if not.
    void pressOnSelection(QPoint at) { mPressedAt = at; }
    bool pressed() const { return mPressedAt.has_value(); }
    QPoint pressedAt() const { return *mPressedAt; }
    // True once a move from the press goes far enough to start the drag.
    bool startsWith(QPoint at) const;
    void release() { mPressedAt.reset(); }

    // Drags `source`'s selection [from, to) of `text` (read as `breaks`) and waits for the drop.
    // True when the selection should leave the box: moved to another program, not within it.
    bool run(QWidget* source, const JoinedText& text, std::uint64_t from, std::uint64_t to,
             JoinedText::Breaks breaks, bool canMove);

    // The range being dragged from this box, while its drag runs.
    struct Range {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
    };
    std::optional<Range> dragging() const { return mDragging; }
    // A drop in the box moved the text itself, so it must not leave again.
    void movedHere() { mMovedHere = true; }

  private:
    std::optional<QPoint> mPressedAt;
    std::optional<Range> mDragging;
    bool mMovedHere = false;
};

// The change that moves `text`'s bytes [from, to) to `at`: a range and the bytes that replace
// it, from the nearer of the two places to the farther, so that one undo puts it back. None
// when `at` lies within what is moved. `cursor` is where the moved text ends afterwards.
struct TextMove {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::string bytes;
    std::uint64_t cursor = 0;
};
std::optional<TextMove> moveWithin(const JoinedText& text, std::uint64_t from, std::uint64_t to,
                                   std::uint64_t at);

}  // namespace quillow
