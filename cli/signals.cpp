// SPDX-License-Identifier: MIT
#include "cli/signals.h"

#include "core/atomicfile.h"

#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace quillow::cli {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onEndingSignal(int signal) {
    removeTemporaryFilesNow();
    // Ended by the signal itself, so that the shell sees what ended the program.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void installSignalHandlers() {
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : kEndingSignals) sigaddset(&action.sa_mask, s);
    for (const int s : kEndingSignals) {
        struct sigaction old {};
        // A signal the shell ignored for us (nohup, a background job) stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

}  // namespace quillow::cli
