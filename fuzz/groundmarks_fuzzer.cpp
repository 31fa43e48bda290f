// SPDX-License-Identifier: MIT
// Arbitrary kept clearings and paths (a hand-edited settings file): the readers either fail
// with a ConversionError naming the label and a line, or give finite marks that the writers
// turn into texts reading back to exactly the same marks.
#include "core/groundmarks.h"

#include "core/failure.h"
#include "fuzz/fuzzcheck.h"

#include <cmath>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    using fuzz::check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto namesLine = [&](const ConversionError& e, std::string_view label) {
        const std::string_view message = e.what();
        check(message.starts_with(label), "a failure names the label", text);
        check(message.find(" line ") != std::string_view::npos ||
                  message.find("holds no path") != std::string_view::npos,
              "a failure names the line", text);
    };
    GroundMarks marks;
    try {
        marks.clearings = readClearingText(text, "Clearings");
        for (const Clearing& c : marks.clearings)
            check(std::isfinite(c.x) && std::isfinite(c.y) && c.radius >= 0,
                  "a clearing is finite with a radius of 0 or more", text);
        check(readClearingText(writeClearingText(marks.clearings), "Clearings").size() ==
                  marks.clearings.size(),
              "the clearings read back", text);
    } catch (const ConversionError& e) {
        namesLine(e, "Clearings");
    }
    try {
        marks.paths = readPathText(text, "Paths");
    } catch (const ConversionError& e) {
        namesLine(e, "Paths");
    }
    GroundMarks back;
    back.clearings = readClearingText(writeClearingText(marks.clearings), "Clearings");
    if (!marks.paths.empty()) back.paths = readPathText(writePathText(marks.paths), "Paths");
    check(back == marks, "the written marks read back exactly", text);
    return 0;
}
