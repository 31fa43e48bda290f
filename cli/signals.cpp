// SPDX-License-Identifier: MIT
#include "cli/signals.h"

#include <csignal>
#include <cstring>

#include <signal.h>
#include <unistd.h>

namespace quillow::cli {
namespace {

// Written only with the signals blocked, read only by the handler.
char gPending[4096];
volatile std::sig_atomic_t gHasPending = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onEndingSignal(int signal) {
    if (gHasPending) ::unlink(gPending);
    // Ended by the signal itself, so that the shell sees what ended the program.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class BlockedSignals {
  public:
    BlockedSignals() {
        sigset_t all;
        sigemptyset(&all);
        for (const int s : kEndingSignals) sigaddset(&all, s);
        pthread_sigmask(SIG_BLOCK, &all, &mOld);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &mOld, nullptr); }

  private:
    sigset_t mOld;
};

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

void setPendingTemporary(const char* path) {
    const BlockedSignals blocked;
    gHasPending = 0;
    if (!path || std::strlen(path) >= sizeof gPending) return;
    std::memcpy(gPending, path, std::strlen(path) + 1);
    gHasPending = 1;
}

void clearPendingTemporary() {
    const BlockedSignals blocked;
    gHasPending = 0;
}

}  // namespace quillow::cli
