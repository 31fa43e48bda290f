// SPDX-License-Identifier: MIT
#include "core/scenetext.h"

#include "core/failure.h"

namespace quillow {

// Finds a record from the stored ends alone: with ends 5 and 9, record 1 is the 4 characters from
// 5 on.
std::string_view SceneText::record(std::size_t k) const {
    if (k >= recordEnds.size())
        throw IndexError("There is no record " + std::to_string(k) + " among " +
                         std::to_string(recordEnds.size()) + ".");
    const std::size_t begin = k == 0 ? 0 : recordEnds[k - 1];
    return std::string_view(text).substr(begin, recordEnds[k] - begin);
}

}  // namespace quillow
