// SPDX-License-Identifier: MIT
// The main window's settings at their defaults, with "Use Z Plane" checked and every question
// answered No, for runs that need no window.
#pragma once

#include "core/controls.h"
#include "core/dialogs.h"
#include "core/filewriter.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace quillow::bench {

class DefaultWindow : public Controls, public Dialogs, public FileWriter {
  public:
    explicit DefaultWindow(std::string count) { mTexts["Text2"] = std::move(count); }

    std::string text(std::string_view control) const override {
        return mTexts.at(std::string(control));
    }
    CheckState checkState(std::string_view control) const override {
        return control == "Check4" ? CheckState::Checked : CheckState::Unchecked;
    }
    bool isSelected(std::string_view) const override { return false; }
    std::string promptText(std::string_view, std::optional<std::string_view>,
                           std::optional<std::string_view>) override {
        throw std::logic_error("no prompt expected");
    }
    bool askYesNo(std::string_view) override { return false; }
    void showFailure(std::string_view) override {}
    void writeFile(const std::string&, std::string_view) override {}

  private:
    std::map<std::string, std::string> mTexts = {
        {"Text3", "0.5"}, {"Text4", "2"}, {"Text5", "500"}, {"Text6", "500"}, {"txtZ", "100"}};
};

}  // namespace quillow::bench
