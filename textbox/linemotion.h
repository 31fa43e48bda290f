// SPDX-License-Identifier: MIT
// The cursor keys of a single-line box, as QLineEdit reads them: which way a key moves the
// cursor and whether it extends the selection. Each box turns the step into a position of its
// own text.
#pragma once

#include <QKeyEvent>
#include <QKeySequence>

#include <optional>

namespace quillow {

enum class LineStep { NextChar, PreviousChar, NextWord, PreviousWord, Start, End };

struct LineMotion {
    LineStep step;
    bool select;
};

inline std::optional<LineMotion> lineMotion(QKeyEvent* event) {
    using K = QKeySequence;
    const auto is = [event](K::StandardKey key) { return event == key; };
    if (is(K::MoveToNextChar)) return LineMotion{LineStep::NextChar, false};
    if (is(K::MoveToPreviousChar)) return LineMotion{LineStep::PreviousChar, false};
    if (is(K::SelectNextChar)) return LineMotion{LineStep::NextChar, true};
    if (is(K::SelectPreviousChar)) return LineMotion{LineStep::PreviousChar, true};
    if (is(K::MoveToNextWord)) return LineMotion{LineStep::NextWord, false};
    if (is(K::MoveToPreviousWord)) return LineMotion{LineStep::PreviousWord, false};
    if (is(K::SelectNextWord)) return LineMotion{LineStep::NextWord, true};
    if (is(K::SelectPreviousWord)) return LineMotion{LineStep::PreviousWord, true};
    // A single line has one line and one block: their starts and ends are the text's.
    if (is(K::MoveToStartOfLine) || is(K::MoveToStartOfBlock) || is(K::MoveToStartOfDocument))
        return LineMotion{LineStep::Start, false};
    if (is(K::MoveToEndOfLine) || is(K::MoveToEndOfBlock) || is(K::MoveToEndOfDocument))
        return LineMotion{LineStep::End, false};
    if (is(K::SelectStartOfLine) || is(K::SelectStartOfBlock) || is(K::SelectStartOfDocument))
        return LineMotion{LineStep::Start, true};
    if (is(K::SelectEndOfLine) || is(K::SelectEndOfBlock) || is(K::SelectEndOfDocument))
        return LineMotion{LineStep::End, true};
    return std::nullopt;
}

}  // namespace quillow
