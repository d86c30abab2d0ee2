/*
 * Holds one descriptor for the saved keyboard mode and one for the screen, which a fatal-signal
 * handler uses to reset the terminal. Guarding stores a descriptor and installs the handlers on
 * first use; unguarding puts back -1, so the handler, still installed, skips that half.
 */
#include "platform/host/terminal_guard.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace host {

namespace {

// Read by the signal handler: set before the handlers can see them.
volatile sig_atomic_t mode_fd = -1;
volatile sig_atomic_t screen_fd = -1;
termios saved_mode{};

constexpr int fatal_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS, SIGFPE,  SIGILL};

void give_back(int signal_number) {
    if (mode_fd >= 0) ::tcsetattr(mode_fd, TCSANOW, &saved_mode);
    if (screen_fd >= 0) {
        static const char reset[] = "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\r\n";
        [[maybe_unused]] const ssize_t n = ::write(screen_fd, reset, sizeof reset - 1);
    }
    // The handler was installed to run once: the signal now does what it would have done.
    ::raise(signal_number);
}

void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (const int signal_number : fatal_signals) {
        struct sigaction current {};
        if (::sigaction(signal_number, nullptr, &current) != 0) continue;
        // Only signals still at their default are taken over; ignored ones and those with a
        // handler keep their disposition.
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = give_back;
        sigemptyset(&action.sa_mask);
        // The default action is restored on entry, but the signal stays blocked while give_back
        // runs, so the raised one takes effect on return.
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace

void guard_terminal_mode(int fd, const termios& saved) {
    // With -1 here the handler skips tcsetattr while saved_mode is being replaced.
    mode_fd = -1;
    saved_mode = saved;
    mode_fd = fd;
    install_handlers();
}

void unguard_terminal_mode() {
    mode_fd = -1;
}

void guard_screen(int fd) {
    screen_fd = fd;
    install_handlers();
}

void unguard_screen() {
    screen_fd = -1;
}

}  // namespace host
