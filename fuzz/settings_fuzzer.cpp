// SPDX-License-Identifier: MIT
// Stored settings as a hand-edited file may hold them, one "key=value" a line (keys
// rotation, tilt, spacing, seed, bandOn, bandLow, bandHigh; every "recent=" line is one entry
// of the recent files, in order): what the windows read back is always within the dialog's
// ranges, takes a run without a failure, and the recent list is short, clean and in order.
#include "core/storedsettings.h"

#include "core/failure.h"
#include "core/placement.h"
#include "core/utf8.h"
#include "fuzz/fuzzcheck.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {
namespace {

using fuzz::check;

constexpr std::size_t kMost = 8;

void checkRecent(const std::vector<std::string>& stored, std::string_view input) {
    const std::vector<std::string> kept = readRecentFiles(stored, kMost);
    check(kept.size() <= kMost, "the recent list holds at most eight", input);
    std::size_t at = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::string& path = kept[k];
        check(!path.empty() && path.front() == '/', "a recent entry is an absolute path", path);
        check(isValidUtf8(path), "a recent entry is UTF-8", path);
        check(std::none_of(path.begin(), path.end(),
                           [](char c) {
                               const auto u = static_cast<unsigned char>(c);
                               return u < 0x20 || u == 0x7F;
                           }),
              "a recent entry holds no control character", path);
        check(std::find(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(k), path) ==
                  kept.begin() + static_cast<std::ptrdiff_t>(k),
              "a recent entry is not repeated", path);
        // In the stored order: each is found after the one before it.
        while (at < stored.size() && stored[at] != path) ++at;
        check(at < stored.size(), "a recent entry comes from the stored list in its order", path);
        ++at;
    }
    check(readRecentFiles(kept, kMost) == kept, "a clean list reads back as it is", input);
}

void checkPlacement(const std::map<std::string, std::string, std::less<>>& stored,
                    std::string_view input) {
    const StoredPlacement p = readStoredPlacement([&](std::string_view key) {
        const auto found = stored.find(key);
        return found == stored.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
    check(p.rotation >= 0 && p.rotation <= 360, "the rotation is 0 to 360", input);
    check(p.tilt >= 0 && p.tilt <= 90, "the tilt is 0 to 90", input);
    check(p.spacing >= 0 && p.spacing <= 1e12, "the spacing is 0 to 10^12", input);
    check(p.bandLow >= 0 && p.bandLow <= 255 && p.bandHigh >= 0 && p.bandHigh <= 255,
          "the band's heights are 0 to 255", input);
    check(!p.bandOn || p.bandLow <= p.bandHigh, "a band that is on is the right way round", input);
    // As the window hands them to a run: no failure, but for a seed that does not read.
    PlacementOptions o;
    o.rotation = p.rotation;
    o.tilt = p.tilt;
    o.spacing = p.spacing;
    if (p.bandOn)
        o.band = AltitudeBand{static_cast<double>(p.bandLow), static_cast<double>(p.bandHigh)};
    try {
        quillow::checkPlacement(o);
    } catch (const Failure& e) {
        fuzz::fail("stored placement values take a run", e.what());
    }
    try {
        (void)parseSeed(p.seed);
    } catch (const ConversionError&) {
    }
    // The number reader agrees with itself on each stored value.
    for (const char* key : {"rotation", "tilt", "spacing"}) {
        const auto found = stored.find(std::string_view(key));
        if (found == stored.end()) continue;
        const auto value = storedNumberInRange(found->second, 1e300);
        if (value) check(*value >= 0, "a stored number in range is not negative", found->second);
    }
}

}  // namespace
}  // namespace quillow

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string, std::less<>> stored;
    std::vector<std::string> recent;
    std::size_t begin = 0;
    while (begin <= input.size()) {
        std::size_t end = input.find('\n', begin);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(begin, end - begin);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            const std::string key(line.substr(0, equals));
            std::string value(line.substr(equals + 1));
            if (key == "recent")
                recent.push_back(std::move(value));
            else
                stored[key] = std::move(value);
        }
        begin = end + 1;
    }
    checkRecent(recent, input);
    checkPlacement(stored, input);
    return 0;
}
