// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

// What a run of records gives: the records joined with nothing between them, and where each
// one ends. Both generators and the parallel writer give it, and both windows show it.
struct SceneText {
    std::string text;
    // One past the last character of each record: record k is [recordEnds[k - 1], recordEnds[k]).
    std::vector<std::size_t> recordEnds;
    // How many threads wrote the records; measurements read it.
    unsigned threads = 1;

    std::size_t recordCount() const { return recordEnds.size(); }
    // Record k's text; IndexError past the last record.
    std::string_view record(std::size_t k) const;
};

}  // namespace quillow
