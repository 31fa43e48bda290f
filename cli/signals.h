// SPDX-License-Identifier: MIT
// How the command line meets signals: a closed pipe is an error of write() (EPIPE), not a
// death, so that the command ends as it chooses; Ctrl+C, a hang-up and a terminate remove a
// temporary file that is being written and then end the program as the signal would.
#pragma once

namespace quillow::cli {

void installSignalHandlers();

}  // namespace quillow::cli
