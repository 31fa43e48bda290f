// SPDX-License-Identifier: MIT
// Scripted stand-ins for a window's dialogs and files.
#pragma once

#include "core/dialogs.h"
#include "core/failure.h"
#include "core/filewriter.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillow::testing {

// Answers prompts and questions from queues and records what was asked.
class ScriptedDialogs : public Dialogs {
  public:
    // One prompt as it was asked. The texts are owned copies, because the views handed to
    // promptText may not outlive the call; nullopt keeps a title or default that was not given
    // apart from an empty one.
    struct Prompt {
        std::string prompt;
        std::optional<std::string> title;
        std::optional<std::string> defaultText;
    };

    // Replies for promptText, queued by the test beforehand and used up front to back, one per
    // call.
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
        // The prompt is recorded before this check, so a test can still find it in `prompts` after
        // the throw.
        if (answers.empty()) throw std::logic_error("unexpected prompt: " + std::string(prompt));
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool askYesNo(std::string_view message) override {
        questions.emplace_back(message);
        // front() on an empty deque is undefined, so a question without a queued answer has to
        // throw first.
        if (yesNo.empty()) throw std::logic_error("unexpected question");
        const bool answer = yesNo.front();
        yesNo.pop_front();
        return answer;
    }
    void showFailure(std::string_view message) override { failures.emplace_back(message); }
};

// Answers every prompt with one text (without one, a prompt is a fault of the run), every
// question No, and keeps the last failure: for runs of many steps, such as benchmarks.
class SteadyDialogs : public Dialogs {
  public:
    SteadyDialogs() = default;
    explicit SteadyDialogs(std::string answer) : mAnswer(std::move(answer)) {}

    std::string promptText(std::string_view prompt, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        if (!mAnswer) throw std::logic_error("unexpected prompt: " + std::string(prompt));
        return *mAnswer;
    }
    bool askYesNo(std::string_view question) override {
        lastQuestion = std::string(question);
        return false;
    }
    void showFailure(std::string_view message) override { failure = std::string(message); }

    std::string failure;
    std::string lastQuestion;

  private:
    std::optional<std::string> mAnswer;
};

// Takes every file and keeps none.
class DiscardingFileWriter : public FileWriter {
  public:
    void writeFile(const std::string&, std::string_view) override {}
};

// Keeps saved files in memory; a path listed in `failing` fails like a folder that is missing.
class MemoryFileWriter : public FileWriter {
  public:
    std::map<std::string, std::string, std::less<>> files;
    std::set<std::string, std::less<>> failing;
    int writes = 0;

    void writeFile(const std::string& path, std::string_view bytes) override {
        ++writes;
        // By now the attempt is counted, but `files` is untouched: a failing path raises `writes`
        // and keeps whatever text it held before.
        if (failing.count(path) != 0)
            throw IoError("The file " + quoteForMessage(path) +
                          " could not be saved: no such folder.");
        files[path] = std::string(bytes);
    }
};

}  // namespace quillow::testing
