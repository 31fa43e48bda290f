// SPDX-License-Identifier: MIT
// Arbitrary path files: the reader either gives paths of finite points, as many numbers as
// the text holds on its lines, or fails with a ConversionError that names the label and a
// line of the text; the clearings built from what it gives answer for any point.
#include "core/clearings.h"

#include "core/failure.h"
#include "fuzz/fuzzcheck.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    using fuzz::check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kLabel = "\"Path\" \"fuzz.txt\"";
    std::vector<GroundPath> paths;
    try {
        paths = readPathText(text, kLabel);
    } catch (const ConversionError& e) {
        const std::string_view message = e.what();
        check(message.starts_with(kLabel), "a failure names the file", text);
        check(message.find(" line ") != std::string_view::npos ||
                  message.find("holds no path") != std::string_view::npos,
              "a failure names the line, or says there is no path", text);
        return 0;
    }
    check(!paths.empty(), "a read gives a path", text);
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    check(paths.size() <= lines, "at most a path a line", text);
    for (const GroundPath& p : paths) {
        check(!p.points.empty(), "every path has a point", text);
        for (const GroundPoint& q : p.points)
            check(std::isfinite(q.x) && std::isfinite(q.y), "every point is finite", text);
    }
    const Clearings clearings({}, paths, 2);
    const GroundPoint first = paths.front().points.front();
    check(!clearings.isClear(first.x, first.y), "a path's own point is not clear", text);
    (void)clearings.isClear(0, 0);
    return 0;
}
