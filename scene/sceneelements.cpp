// SPDX-License-Identifier: MIT
#include "scene/sceneelements.h"

#include <charconv>
#include <cmath>

namespace quillow::scene {
namespace {

// With the prefix "eobject", "eobject12" matches, while "eobject" alone and "eobject1a" do not. An
// empty prefix matches nothing, so elementPlaces called without one leaves out no element by name.
bool isReplaced(std::string_view identifier, std::string_view prefix) {
    if (prefix.empty() || !identifier.starts_with(prefix) || identifier.size() == prefix.size())
        return false;
    for (const char c : identifier.substr(prefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

// The numbers of `loc { ( x y z ) }`; the origin when they do not read.
GroundPoint locOf(std::string_view loc) {
    const std::size_t open = loc.find('(');
    // The search starts at the opening bracket, so a stray ')' before it is passed over and the
    // length taken below cannot wrap around.
    const std::size_t close = loc.find(')', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    std::string_view inside = loc.substr(open + 1, close - open - 1);
    double values[3] = {0, 0, 0};
    for (double& value : values) {
        // from_chars skips no leading white space, so it is dropped here before each number.
        while (!inside.empty() && (inside.front() == ' ' || inside.front() == '\t' ||
                                   inside.front() == '\r' || inside.front() == '\n'))
            inside.remove_prefix(1);
        const auto [end, error] =
            std::from_chars(inside.data(), inside.data() + inside.size(), value);
        // Fewer than three numbers fail here too. from_chars also accepts "inf" and "nan", which
        // isfinite turns away.
        if (error != std::errc() || !std::isfinite(value)) return {};
        inside.remove_prefix(static_cast<std::size_t>(end - inside.data()));
    }
    // "loc { ( 10 20 30 ) }" gives 10 and 30; the middle number is the height.
    return {values[0], values[2]};
}

}  // namespace

std::vector<GroundPoint> elementPlaces(const An8Document& file, std::uint32_t scene,
                                       std::string_view prefix) {
    std::vector<GroundPoint> places;
    for (const Element& e : file.allElements(scene)) {
        if (e.kind == ElementKind::Camera || e.kind == ElementKind::Light) continue;
        if (isReplaced(e.identifier, prefix)) continue;
        GroundPoint place;
        // There is no break: were there several `loc` children, the last would count.
        for (const std::uint32_t child : file.children(e.chunk))
            if (file.name(child) == "loc") place = locOf(file.text(child));
        places.push_back(place);
    }
    return places;
}

}  // namespace quillow::scene
