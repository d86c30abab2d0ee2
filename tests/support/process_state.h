#pragma once
// Whether a process the test started (or one of its children) is still there.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace test_support {

// Whether the process is gone (or a zombie no one has reaped yet). A killed process takes a
// moment to go, so this waits for it a while.
inline bool ended_soon(pid_t pid) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) return true;
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z')
            return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The parent process id that /proc gives for the process; -1 when it is gone.
inline long parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return -1;
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 >= text.size()) return -1;
    return std::stol(text.substr(close + 4));
}

}  // namespace test_support
