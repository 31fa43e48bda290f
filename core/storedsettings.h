// SPDX-License-Identifier: MIT
// The values the windows keep between starts, read back from their stored text. A settings
// file may have been edited by hand or by another program, so every value is checked here
// and one that does not fit reads as its start value.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

// The list of files opened before, most recent first: entries that are empty, relative, hold
// a control character, are no UTF-8 or longer than a path can be are dropped, and so are
// repeats; at most `most` are kept.
std::vector<std::string> readRecentFiles(const std::vector<std::string>& stored, std::size_t most);

// A stored number from 0 to `high`, read as the C locale writes it with blanks around it
// allowed; none when absent, unreadable or out of that range.
std::optional<double> storedNumberInRange(std::optional<std::string_view> text, double high);

// A stored yes or no as the toolkit reads it: empty, "0" and "false" (in any case) are no.
bool storedFlag(std::optional<std::string_view> text);

// A window's placement options as stored, every one within the dialog's range; all off
// when absent or out of range, the band off when its heights are the wrong way round.
struct StoredPlacement {
    double rotation = 0;
    double tilt = 0;
    double spacing = 0;
    std::string seed;
    bool bandOn = false;
    int bandLow = 0;
    int bandHigh = 255;
    bool slopeOn = false;
    double slopeLow = 0;
    double slopeHigh = 90;
    double align = 0;
    double alignMax = 90;
    double clumpSize = 0;
    double clumpContrast = 1;
    std::string densityPath;

    bool operator==(const StoredPlacement&) const = default;
};

// `value` gives the stored text of a key ("rotation", "tilt", "spacing", "seed", "bandOn",
// "bandLow", "bandHigh", "slopeOn", "slopeLow", "slopeHigh", "align", "alignMax",
// "clumpSize", "clumpContrast", "densityPath"), none when it is not stored.
StoredPlacement readStoredPlacement(
    const std::function<std::optional<std::string>(std::string_view key)>& value);

}  // namespace quillow
