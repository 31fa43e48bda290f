// SPDX-License-Identifier: MIT
#pragma once

#include "core/failure.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quillow::fuzz {

// A broken promise: prints what was expected for which input and aborts, which libFuzzer
// reports as a crash and saves the input.
[[noreturn]] inline void fail(const char* expectation, std::string_view detail) {
    std::fprintf(stderr, "\nFuzz check failed: %s\n  for %s\n", expectation,
                 quoteForMessage(detail).c_str());
    std::abort();
}

inline void check(bool ok, const char* expectation, std::string_view detail) {
    if (!ok) fail(expectation, detail);
}

// Whether a failure's message shows the text it was about, as messages quote it.
inline bool namesText(std::string_view message, std::string_view text) {
    return message.find(quoteForMessage(text)) != std::string_view::npos;
}

}  // namespace quillow::fuzz
