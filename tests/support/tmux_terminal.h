#pragma once
// A terminal for the tests: tmux on a socket of its own, a session "ed" whose keys are sent as a
// user types them and whose screen is read back, with or without its colours. Every wait polls
// against a deadline.

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/child_process_posix.h"

namespace test_support {

inline constexpr const char* tmux_program = "/usr/bin/tmux";

class TmuxTerminal {
public:
    explicit TmuxTerminal(const std::string& folder)
        : socket_("sievecfg-" + std::to_string(::getpid()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())),
          folder_(folder) {}
    ~TmuxTerminal() { tmux({"kill-server"}); }

    // Runs one tmux command against this terminal's server; returns what it printed.
    std::string tmux(std::vector<std::string> arguments) {
        host::ChildSpec spec;
        spec.program = tmux_program;
        spec.arguments = {"-L", socket_, "-f", "/dev/null"};
        spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
        spec.working_dir = folder_;
        spec.environment = {"LC_ALL=C.UTF-8", "LANG=C.UTF-8",           "TERM=xterm-256color",
                            "SHELL=/bin/sh",  "TMUX_TMPDIR=" + folder_, "PATH=/usr/bin:/bin"};
        spec.stdout_stream = host::ChildStream::Capture;
        spec.stderr_stream = host::ChildStream::Capture;
        std::string output;
        host::ChildHooks hooks;
        hooks.output = [&output](std::string_view bytes) { output += bytes; };
        host::run_child(spec, hooks);
        return output;
    }

    // The screen as text, or with its colours as SGR sequences.
    std::string screen() { return tmux({"capture-pane", "-p", "-t", "ed"}); }
    std::string coloured() { return tmux({"capture-pane", "-p", "-e", "-t", "ed"}); }
    void keys(std::vector<std::string> names) {
        names.insert(names.begin(), {"send-keys", "-t", "ed"});
        tmux(names);
    }
    void text(const std::string& typed) { tmux({"send-keys", "-t", "ed", "-l", typed}); }
    std::string query(const std::string& format) {
        std::string out = tmux({"display-message", "-p", "-t", "ed", format});
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // Polls `ready` until it holds or the deadline passes.
    bool wait_for(const std::function<bool()>& ready, int deadline_ms = 10000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ready()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ready();
    }
    bool wait_for_text(const std::string& text) {
        return wait_for([&] { return screen().find(text) != std::string::npos; });
    }

private:
    std::string socket_;
    std::string folder_;
};

}  // namespace test_support
