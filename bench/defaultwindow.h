// SPDX-License-Identifier: MIT
// The main window's settings at their defaults, with "Use Z Plane" checked and every question
// answered No, for runs that need no window.
#pragma once

#include "core/dialogs.h"
#include "field/fieldinputs.h"
#include "core/filewriter.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace quillow::bench {

class DefaultWindow : public Dialogs, public FileWriter {
  public:
    explicit DefaultWindow(std::string count) {
        inputs.count = std::move(count);
        inputs.zSize = "100";
        inputs.useZPlane = true;
    }

    std::string promptText(std::string_view, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        throw std::logic_error("no prompt expected");
    }
    bool askYesNo(std::string_view question) override {
        lastQuestion = question;
        return false;
    }
    void showFailure(std::string_view) override {}
    void writeFile(const std::string&, std::string_view) override {}

    FieldInputs inputs;
    std::string lastQuestion;
};

}  // namespace quillow::bench
