// SPDX-License-Identifier: MIT
// Scripted stand-ins for a window's controls and dialogs.
#pragma once

#include "core/controls.h"
#include "core/dialogs.h"
#include "core/failure.h"
#include "core/filewriter.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillow::testing {

class FakeControls : public Controls {
  public:
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, CheckState, std::less<>> checks;
    std::set<std::string, std::less<>> selected;

    std::string text(std::string_view control) const override {
        const auto it = texts.find(control);
        if (it == texts.end()) throw std::logic_error("no text box " + std::string(control));
        return it->second;
    }
    CheckState checkState(std::string_view control) const override {
        const auto it = checks.find(control);
        return it == checks.end() ? CheckState::Unchecked : it->second;
    }
    bool isSelected(std::string_view control) const override {
        return selected.find(control) != selected.end();
    }
    void check(const std::string& control, bool on = true) {
        checks[control] = on ? CheckState::Checked : CheckState::Unchecked;
    }
};

// Answers prompts and questions from queues and records what was asked.
class ScriptedDialogs : public Dialogs {
  public:
    struct Prompt {
        std::string prompt;
        std::optional<std::string> title;
        std::optional<std::string> defaultText;
    };

    std::deque<std::string> answers;
    std::deque<bool> yesNo;
    std::vector<Prompt> prompts;
    std::vector<std::string> questions;
    std::vector<std::string> failures;

    std::string promptText(std::string_view prompt, std::optional<std::string_view> title,
                           std::optional<std::string_view> defaultText) override {
        prompts.push_back(
            {std::string(prompt),
             title ? std::optional<std::string>(std::string(*title)) : std::nullopt,
             defaultText ? std::optional<std::string>(std::string(*defaultText)) : std::nullopt});
        if (answers.empty()) throw std::logic_error("unexpected prompt: " + std::string(prompt));
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool askYesNo(std::string_view message) override {
        questions.emplace_back(message);
        if (yesNo.empty()) throw std::logic_error("unexpected question");
        const bool answer = yesNo.front();
        yesNo.pop_front();
        return answer;
    }
    void showFailure(std::string_view message) override { failures.emplace_back(message); }
};

// Keeps saved files in memory; a path listed in `failing` fails like a folder that is missing.
class MemoryFileWriter : public FileWriter {
  public:
    std::map<std::string, std::string, std::less<>> files;
    std::set<std::string, std::less<>> failing;
    int writes = 0;

    void writeFile(const std::string& path, std::string_view bytes) override {
        ++writes;
        if (failing.count(path) != 0)
            throw IoError("The file " + quoteForMessage(path) +
                          " could not be saved: no such folder.");
        files[path] = std::string(bytes);
    }
};

}  // namespace quillow::testing
