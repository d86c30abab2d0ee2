#pragma once
// The caller's end of a serial line the tester connects to through a Unix socket (DOS_COMn
// "unix:PATH"): keeps every byte received, answers the cursor-position request with `reply`
// when one is given, and can hang up after a number of bytes. A terminal that types without a
// pause sends all the time, from the call until the tester hangs up.

#include <atomic>
#include <string>
#include <thread>

namespace test_support {

class CallerTerminal {
public:
    // The terminal's usual answer to the cursor-position request of an 80x24 screen.
    static constexpr const char* ansi_reply = "\x1b[24;80R";

    // `hang_up_after` below 0: stay on line until the tester hangs up.
    CallerTerminal(const std::string& path, std::string reply, int hang_up_after = -1,
                   bool types_without_pause = false);
    ~CallerTerminal();
    CallerTerminal(const CallerTerminal&) = delete;
    CallerTerminal& operator=(const CallerTerminal&) = delete;

    // Everything received; call it once the program has ended.
    const std::string& received();
    // Whether the tester connected at all.
    bool called();
    // Bytes typed by a terminal that types without a pause; call it once the program has ended.
    long long typed();

private:
    bool wait_for(int fd);
    void serve();
    void type_without_pause(int line);

    int listener_ = -1;
    std::string path_;
    std::string reply_;
    int hang_up_after_;
    bool types_without_pause_;
    long long typed_ = 0;
    std::string received_;
    bool called_ = false;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

}  // namespace test_support
