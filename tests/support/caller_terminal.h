#pragma once
// The caller's end of a serial line the tester connects to through a Unix socket (DOS_COMn
// "unix:PATH"): keeps every byte received, answers the cursor-position request with `reply`
// when one is given, and can hang up after a number of bytes.

#include <atomic>
#include <string>
#include <thread>

namespace test_support {

class CallerTerminal {
public:
    // The terminal's usual answer to the cursor-position request of an 80x24 screen.
    static constexpr const char* ansi_reply = "\x1b[24;80R";

    // `hang_up_after` below 0: stay on line until the tester hangs up.
    CallerTerminal(const std::string& path, std::string reply, int hang_up_after = -1);
    ~CallerTerminal();
    CallerTerminal(const CallerTerminal&) = delete;
    CallerTerminal& operator=(const CallerTerminal&) = delete;

    // Everything received; call it once the program has ended.
    const std::string& received();
    // Whether the tester connected at all.
    bool called();

private:
    bool wait_for(int fd);
    void serve();

    int listener_ = -1;
    std::string path_;
    std::string reply_;
    int hang_up_after_;
    std::string received_;
    bool called_ = false;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

}  // namespace test_support
