// SPDX-License-Identifier: MIT
// Dialogs answered from a fuzz script; a question the script has no answer for ends the
// action with ScriptEnded, which is the harness's and never the program's; it is recorded as
// asked.
#pragma once

#include "tests/support/fakes.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillow::fuzz {

struct ScriptEnded {};

class FuzzDialogs : public testing::ScriptedDialogs {
  public:
    std::string promptText(std::string_view prompt, std::optional<std::string_view> title,
                           std::optional<std::string_view> defaultText) override {
        if (!answers.empty()) return ScriptedDialogs::promptText(prompt, title, defaultText);
        // Recorded as asked all the same.
        answers.emplace_back();
        ScriptedDialogs::promptText(prompt, title, defaultText);
        throw ScriptEnded{};
    }
    bool askYesNo(std::string_view message) override {
        if (!yesNo.empty()) return ScriptedDialogs::askYesNo(message);
        yesNo.push_back(false);
        ScriptedDialogs::askYesNo(message);
        throw ScriptEnded{};
    }
};

}  // namespace quillow::fuzz
