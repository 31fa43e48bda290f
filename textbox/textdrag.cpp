// SPDX-License-Identifier: MIT
#include "textbox/textdrag.h"

#include "textbox/lazymimedata.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace quillow {

bool TextDrag::startsWith(QPoint at) const {
    return mPressedAt && (at - *mPressedAt).manhattanLength() >= QApplication::startDragDistance();
}

bool TextDrag::run(QWidget* source, const JoinedText& text, std::uint64_t from, std::uint64_t to,
                   JoinedText::Breaks breaks, bool canMove) {
    // Forgetting the press makes startsWith() false, so mouse moves after the drag cannot start it
    // again.
    mPressedAt.reset();
    auto* drag = new QDrag(source);
    drag->setMimeData(LazyMimeData::ofSlice(text.slice(from, to), breaks));
    // Set before exec(), which returns only once the drag is over: drop() tells the box's own drag
    // by this range while it runs.
    mDragging = Range{from, to};
    mMovedHere = false;
    const Qt::DropAction done =
        drag->exec(canMove ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction);
    mDragging.reset();
    return done == Qt::MoveAction && !mMovedHere;
}

std::optional<TextDrag::Change> TextDrag::drop(QDropEvent& event, const QObject& box,
                                               const JoinedText& text, std::uint64_t at) {
    if (!mDragging || event.source() != &box || event.proposedAction() != Qt::MoveAction) {
        event.acceptProposedAction();
        // A copy within the box takes this path too. Offsets count UTF-8 bytes, not characters: a
        // two-byte "é" dropped at 4 puts the cursor at 6.
        std::string dropped = event.mimeData()->text().toStdString();
        const std::uint64_t end = at + dropped.size();
        return Change{at, at, std::move(dropped), end};
    }
    event.setDropAction(Qt::MoveAction);
    event.accept();
    const auto [from, to] = *mDragging;
    if (at >= from && at <= to) return std::nullopt;
    mMovedHere = true;
    const std::string moved = text.bytes(from, to);
    Change change;
    // Moving [1, 3) of "abcdef" to 5 replaces [1, 5) with "de" + "bc" and puts the cursor at 5;
    // moving it to 0 replaces [0, 3) with "bc" + "a" and puts it at 2.
    change.from = std::min(at, from);
    change.to = std::max(at, to);
    change.bytes = at < from ? moved + text.bytes(at, from) : text.bytes(to, at) + moved;
    change.cursor = at < from ? at + moved.size() : at;
    return change;
}

}  // namespace quillow
