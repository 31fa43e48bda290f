// SPDX-License-Identifier: MIT
// Passes every prompt, question and failure on to the window's Dialogs, and keeps the last
// answer typed before the first question: a run's divisor or multiplier, which its ground is
// made with later (a file name typed after "save it?" is not one).
#pragma once

#include "core/dialogs.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillow {

class AnswerRecorder : public Dialogs {
  public:
    explicit AnswerRecorder(Dialogs& dialogs) : mDialogs(dialogs) {}

    std::string promptText(std::string_view prompt, std::optional<std::string_view> title,
                           std::optional<std::string_view> defaultText) override {
        std::string answer = mDialogs.promptText(prompt, title, defaultText);
        if (!mAsked) mAnswer = answer;
        return answer;
    }
    bool askYesNo(std::string_view message) override {
        mAsked = true;
        return mDialogs.askYesNo(message);
    }
    void showFailure(std::string_view message) override { mDialogs.showFailure(message); }

    const std::optional<std::string>& lastAnswer() const { return mAnswer; }

  private:
    Dialogs& mDialogs;
    std::optional<std::string> mAnswer;
    bool mAsked = false;
};

}  // namespace quillow
