// SPDX-License-Identifier: MIT
// The dialogs of a benchmark's runs: every prompt gets one answer, every question No, and the
// last failure is kept for the benchmark to report.
#pragma once

#include "core/dialogs.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillow::bench {

class SteadyDialogs : public Dialogs {
  public:
    explicit SteadyDialogs(std::string answer = {}) : mAnswer(std::move(answer)) {}

    std::string promptText(std::string_view, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        return mAnswer;
    }
    bool askYesNo(std::string_view) override { return false; }
    void showFailure(std::string_view message) override { failure = std::string(message); }

    std::string failure;

  private:
    std::string mAnswer;
};

}  // namespace quillow::bench
