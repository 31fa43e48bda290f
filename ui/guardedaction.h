// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"
#include "core/failure.h"

#include <new>
#include <string>

namespace quillow {

// Runs a menu action: a failure is shown and ends it, and so does a lack of memory, named
// after `what` (the action or the control).
template <class Action>
void guardedAction(Dialogs& dialogs, const char* what, Action&& action) {
    try {
        action();
    } catch (const Failure& failure) {
        dialogs.showFailure(failure.what());
    } catch (const std::bad_alloc&) {
        dialogs.showFailure(std::string("\"") + what +
                            "\": there is not enough memory for this; nothing was changed.");
    }
}

}  // namespace quillow
