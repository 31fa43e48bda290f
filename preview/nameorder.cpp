// SPDX-License-Identifier: MIT
#include "preview/nameorder.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quillow {

namespace {

// Both overloads below share this: it needs only `names` and `objects` whose `name` indexes it.
template <class Records>
void renumberNames(Records& records, std::span<const std::string> first) {
    if (first.empty()) return;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::uint32_t> placeOf;
    const auto add = [&](const std::string& name) {
        // The first place given to a name stands, so a duplicate in `first`, or a name in both
        // lists, adds no second entry.
        if (placeOf.emplace(name, static_cast<std::uint32_t>(names.size())).second)
            names.push_back(name);
    };
    for (const std::string& name : first) add(name);
    for (const std::string& name : records.names) add(name);
    std::vector<std::uint32_t> renumbered(records.names.size());
    for (std::size_t i = 0; i < records.names.size(); ++i)
        renumbered[i] = placeOf.at(records.names[i]);
    // With `first` {a, b} and names {b, c} the table becomes {a, b, c}: index 0 turns into 1, and
    // 1 into 2.
    for (auto& o : records.objects) o.name = static_cast<decltype(o.name)>(renumbered[o.name]);
    records.names = std::move(names);
}

}  // namespace

void putNamesFirst(scene::SceneRecords& records, std::span<const std::string> first) {
    renumberNames(records, first);
}

// The sum counts shared names twice, so the merged table is never longer than what is checked
// here.
void putNamesFirst(RunValues& values, std::span<const std::string> first) {
    // The names' index is 16 bits: a species table too long for it leaves the order as met.
    if (first.size() + values.names.size() > RunValues::kMostNames) return;
    renumberNames(values, first);
}

}  // namespace quillow
