// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace quillow {

// The length in bytes of the UTF-8 character at `at`, 0 when the bytes there are no UTF-8
// (overlong forms, UTF-16 halves and codes past U+10FFFF are none).
std::size_t utf8Length(std::string_view text, std::size_t at);
// Whether all of `text` is UTF-8.
bool isValidUtf8(std::string_view text);

}  // namespace quillow
