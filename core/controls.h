// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace quillow {

// A window's controls as the generators read them, by the control's name ("Text2", "Check1").
class Controls {
  public:
    enum class CheckState { Unchecked, Checked, Grayed };

    virtual ~Controls() = default;
    virtual std::string text(std::string_view control) const = 0;
    virtual CheckState checkState(std::string_view control) const = 0;
    // Whether an option button is selected.
    virtual bool isSelected(std::string_view control) const = 0;

    bool isChecked(std::string_view control) const {
        return checkState(control) == CheckState::Checked;
    }
};

}  // namespace quillow
