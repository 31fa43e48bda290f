// SPDX-License-Identifier: MIT
// The command line: `quillow field|map|dump ...` on the core the windows use, with no window
// and no display. The parser gathers the flags (commands.h), a command runs them, and every
// way a command can end becomes an exit status:
//   0 done; 1 a file could not be read or written; 2 a bad value or bad usage;
//   141 the reader of the output went away (as a program ended by SIGPIPE).
#pragma once

#include "cli/commands.h"

#include <string>
#include <vector>

namespace quillow::cli {

inline constexpr int kDone = 0;
inline constexpr int kFileFailed = 1;
inline constexpr int kBadInput = 2;
inline constexpr int kReaderGone = 128 + 13;

// Whether the arguments ask for the command line: a subcommand, --help or --version, or
// anything else that is no option of the toolkit's own (`-platform offscreen`).
bool wantsCommandLine(int argc, const char* const* argv);

// Runs `quillow args...` (args without the program's name) and gives the exit status.
// Help and version go to console.out, messages to console.err.
int runCommandLine(const std::vector<std::string>& args, const Console& console);

// The same for main(): standard output and standard error, with the signals handled.
int runCommandLine(int argc, const char* const* argv);

}  // namespace quillow::cli
