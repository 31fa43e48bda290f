// SPDX-License-Identifier: MIT
// Scene text read back into its records, for checks of what a run wrote.
#pragma once

#include "support/recordreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace quillow::testing {

struct Record {
    long number = 0;
    std::string name;
    double x = 0;
    std::optional<double> altitude;
    double y = 0;
    double scale = 0;
};

// The records of a scene text; a text that is not a run of well-formed records without
// shadow flags fails an expectation, and the list ends where the text stops being one.
inline std::vector<Record> parseScene(const std::string& text) {
    std::vector<Record> records;
    std::size_t at = 0;
    for (const ParsedRecord& r : readScene(text).records) {
        if (r.castShadow || r.receiveShadows) break;
        at = r.end;
        Record record;
        record.number = static_cast<long>(r.number);
        record.name = unescapedName(r.name);
        record.x = valueOf(r.x);
        if (r.altitude) record.altitude = valueOf(*r.altitude);
        record.y = valueOf(r.y);
        record.scale = valueOf(r.scale);
        records.push_back(std::move(record));
    }
    EXPECT_EQ(at, text.size()) << "not a run of records from character " << at << ": "
                               << text.substr(at, 200);
    return records;
}

// Whether `value` lies between `a` and `b` (in either order), allowing for the 15 digits it
// was written with.
inline bool between(double value, double a, double b) {
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    const double slack = 1e-12 * std::max({1.0, std::fabs(low), std::fabs(high)});
    return value >= low - slack && value <= high + slack;
}

}  // namespace quillow::testing
