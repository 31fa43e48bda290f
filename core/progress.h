// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

namespace quillow {

// How far a long action has come: the number of the record or column it has reached. The
// windows put it into their caption as it stands.
using Progress = std::function<void(std::int64_t reached)>;

}  // namespace quillow
