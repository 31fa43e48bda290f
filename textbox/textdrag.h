// SPDX-License-Identifier: MIT
// Dragging text out of the boxes over a JoinedText and dropping it into them, as Qt's own text
// boxes do: a drag carries the selection, a drop in the box it came from moves it there in
// one change, a drop elsewhere copies it or, when the other end asks, moves it.
#pragma once

#include "textbox/joinedtext.h"

#include <QPoint>

#include <cstdint>
#include <optional>
#include <string>

class QDropEvent;
class QObject;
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
    // True when the selection should leave the box: moved to another box or program.
    bool run(QWidget* source, const JoinedText& text, std::uint64_t from, std::uint64_t to,
             JoinedText::Breaks breaks, bool canMove);

    // The change a drop makes: the bytes [from, to) become `bytes`, and the cursor goes to
    // `cursor`, after what was dropped.
    struct Change {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
        std::string bytes;
        std::uint64_t cursor = 0;
    };
    // A drop at `at` on `box`, which holds `text`. The box's own drag moves its text there, in
    // one change from the nearer of the two places to the farther so that one undo puts it
    // back; any other drop's text goes in at `at`. Accepts the event; none when nothing
    // changes (the box's text dropped onto itself).
    std::optional<Change> drop(QDropEvent& event, const QObject& box, const JoinedText& text,
                               std::uint64_t at);

  private:
    struct Range {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
    };
    std::optional<QPoint> mPressedAt;
    std::optional<Range> mDragging;  // while the box's own drag runs
    bool mMovedHere = false;         // a drop on the box itself moved the text already
};

}  // namespace quillow
