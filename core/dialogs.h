// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillow {

// The modal questions a run asks. The windows show real dialogs; tests script the answers.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // An edit line with OK and Cancel; Cancel gives the empty text.
    virtual std::string promptText(std::string_view prompt,
                                   std::optional<std::string_view> title = std::nullopt,
                                   std::optional<std::string_view> defaultText = std::nullopt) = 0;
    virtual bool askYesNo(std::string_view message) = 0;
    // Tells the user that an action stopped, and why.
    virtual void showFailure(std::string_view message) = 0;
};

}  // namespace quillow
