#pragma once
// Talks to a running clamd over its Unix socket: every input is handed over as a stream of bytes
// (INSTREAM), so the daemon needs no access to the file or its folder, whatever user it runs as
// and however it is confined. One connection per input; everything ends at one deadline.

#include <chrono>
#include <string>
#include <string_view>

namespace scan_exe {

enum class Verdict {
    Clean,  // the daemon answered OK
    Found,  // it named something it found
    Failed  // no trustworthy answer: not connected, an error, a broken or unknown answer
};

struct DaemonAnswer {
    Verdict verdict = Verdict::Failed;
    std::string text;  // Found: the name the daemon gave; Failed: why, for a message
};

// One answer of clamd to INSTREAM, without its ending NUL: "stream: OK",
// "stream: NAME FOUND" or "... ERROR". Anything else is a failure.
DaemonAnswer read_answer(std::string_view answer);

using Deadline = std::chrono::steady_clock::time_point;

class ClamdClient {
public:
    ClamdClient(std::string socket_path, Deadline deadline)
        : socket_path_(std::move(socket_path)), deadline_(deadline) {}

    // Streams the bytes read from `fd` (an open regular file) to the daemon.
    DaemonAnswer scan_file(int fd) const;
    DaemonAnswer scan_bytes(std::string_view bytes) const;

    const std::string& socket_path() const { return socket_path_; }

private:
    std::string socket_path_;
    Deadline deadline_;
};

// Why `path` cannot name clamd's socket (it must be a full path that fits a socket address), or
// empty when it can.
std::string socket_path_problem(const std::string& path);

}  // namespace scan_exe
