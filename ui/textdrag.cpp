// SPDX-License-Identifier: MIT
#include "ui/textdrag.h"

#include "ui/lazymimedata.h"

#include <QApplication>
#include <QDrag>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace quillow {

// Decides when a press on selected text becomes a drag, runs that drag, and computes the single
// replacement that moves text within one box. run() blocks in exec(); a drop in the same box
// happens meanwhile and reports itself through movedHere(), which makes run() return false.
bool TextDrag::startsWith(QPoint at) const {
    return mPressedAt && (at - *mPressedAt).manhattanLength() >= QApplication::startDragDistance();
}

bool TextDrag::run(QWidget* source, const JoinedText& text, std::uint64_t from, std::uint64_t to,
                   JoinedText::Breaks breaks, bool canMove) {
    mPressedAt.reset();
    auto slice = std::make_shared<JoinedText::Slice>(text.slice(from, to));
    auto* drag = new QDrag(source);
    drag->setMimeData(
        new LazyMimeData([slice, breaks] { return JoinedText::toQString(*slice, breaks); }));
    mDragging = Range{from, to};
    mMovedHere = false;
    const Qt::DropAction done =
        drag->exec(canMove ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction);
    mDragging.reset();
    return done == Qt::MoveAction && !mMovedHere;
}

std::optional<TextMove> moveWithin(const JoinedText& text, std::uint64_t from, std::uint64_t to,
                                   std::uint64_t at) {
    if (at >= from && at <= to) return std::nullopt;
    const std::string moved = text.bytes(from, to);
    TextMove move;
    // Moving [1, 3) of "abcdef" to 5 replaces [1, 5) with "de" + "bc", giving "adebcf" with the
    // cursor at 5.
    move.from = std::min(at, from);
    move.to = std::max(at, to);
    move.bytes = at < from ? moved + text.bytes(at, from) : text.bytes(to, at) + moved;
    move.cursor = at < from ? at + moved.size() : at;
    return move;
}

}  // namespace quillow
