// SPDX-License-Identifier: MIT
// Undo and redo of the boxes over a JoinedText: a step keeps its splice, which holds what
// the splice took out, so taking it back or forth is the same splice again.
#pragma once

#include "textbox/joinedtext.h"
#include "textbox/textboxevents.h"

#include <utility>
#include <vector>

namespace quillow {

// Takes the newest step of `from` back (or forth): splices it into `text`, tells `events`,
// and moves it onto `to`, where it now holds what this splice took out. The box then puts its
// cursor and calls events.changed(). Nullptr when `from` holds no step.
template <class Step>
const Step* replayStep(std::vector<Step>& from, std::vector<Step>& to, JoinedText& text,
                       TextBoxEvents& events) {
    if (from.empty()) return nullptr;
    Step step = std::move(from.back());
    from.pop_back();
    events.aboutToSplice(text, step.change);
    step.change = text.splice(step.change.first, step.change.count, std::move(step.change.removed));
    to.push_back(std::move(step));
    return &to.back();
}

}  // namespace quillow
