// SPDX-License-Identifier: MIT
// The main window's settings at their defaults, with "Use Z Plane" checked and every question
// answered No, for runs that need no window.
#pragma once

#include "field/fieldinputs.h"
#include "tests/support/fakes.h"

#include <string>
#include <utility>

namespace quillow::bench {

struct DefaultWindow {
    explicit DefaultWindow(std::string count) {
        inputs.count = std::move(count);
        inputs.zSize = "100";
        inputs.useZPlane = true;
    }

    FieldInputs inputs;
    testing::SteadyDialogs dialogs;
    testing::DiscardingFileWriter files;
};

}  // namespace quillow::bench
