/*
 * Counts stop signals in one atomic, which the handler raises and the two query functions read.
 * Nothing is counted until watch_stop_signals has run.
 */
#include "check/signals.h"

#include <signal.h>

#include <atomic>

namespace check {

namespace {

std::atomic<int> stop_signals{0};

// Runs as a signal handler, so it must keep to async-signal-safe work: no locks, allocation or
// output.
void note_stop(int) {
    stop_signals.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void watch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal_number, &action, nullptr);
    // With SIGPIPE ignored, writing to a closed pipe returns an error instead of ending the
    // process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

bool stop_requested() {
    return stop_signals.load(std::memory_order_relaxed) > 0;
}

int stop_signal_count() {
    return stop_signals.load(std::memory_order_relaxed);
}

}  // namespace check
