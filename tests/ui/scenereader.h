// SPDX-License-Identifier: MIT
// Scene text read back into its records, for checks of what a run wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>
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

// The records of a scene text; a text that is not a run of well-formed records gives an
// empty list and a failed expectation.
inline std::vector<Record> parseScene(const std::string& text) {
    // Numbers in plain decimal only: no exponent, no "nan", no "inf".
    static const std::string number = R"((-?\d+(?:\.\d+)?))";
    static const std::regex record(
        R"re( objectelement \{ "eobject(\d+)" "([^"]*)"    loc \{ \( )re" + number + "(?: " +
        number + " |( 0  ))" + number + R"re( \) \}  scale \{  )re" + number + R"re( \}  \} )re");
    std::vector<Record> records;
    std::size_t at = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), record);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (static_cast<std::size_t>(m.position(0)) != at) break;
        at += static_cast<std::size_t>(m.length(0));
        Record r;
        r.number = std::stol(m[1]);
        r.name = m[2];
        r.x = std::stod(m[3]);
        if (m[4].matched) r.altitude = std::stod(m[4]);
        r.y = std::stod(m[6]);
        r.scale = std::stod(m[7]);
        records.push_back(r);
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
