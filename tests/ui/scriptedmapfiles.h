// SPDX-License-Identifier: MIT
// The map window's file dialogs answered from a list of paths, and its messages kept.
#pragma once

#include "ui/mapfiledialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillow::testing {

class ScriptedFiles : public MapFileDialogs {
  public:
    std::deque<std::string> paths;  // the answers, in turn; none left: Cancel
    std::vector<std::string> messages;

    std::optional<std::string> openPath(std::string_view) override { return next(); }
    std::optional<std::string> savePath(std::string_view) override { return next(); }
    void showMessage(std::string_view message) override { messages.emplace_back(message); }

  private:
    std::optional<std::string> next() {
        if (paths.empty()) return std::nullopt;
        std::string path = paths.front();
        paths.pop_front();
        return path;
    }
};

}  // namespace quillow::testing
