// SPDX-License-Identifier: MIT
// Pieces of the height map library's messages.
#pragma once

#include "core/failure.h"

#include <string>
#include <string_view>

namespace quillow {

// `"Field X Size" "abc"`: the field's label and the user's text.
inline std::string fieldWithText(std::string_view label, std::string_view text) {
    std::string message = "\"";
    message += label;
    message += "\" ";
    message += quoteForMessage(text);
    return message;
}

// `"Field X Size": `, the prefix `inField` gives.
inline std::string fieldPrefix(std::string_view label) {
    std::string message = "\"";
    message += label;
    message += "\": ";
    return message;
}

}  // namespace quillow
