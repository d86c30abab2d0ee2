#pragma once
// A private clamd for tests and benchmarks: Debian's /usr/sbin/clamd (package clamav-daemon)
// started in the foreground on a socket in a fresh folder of its own, with the signature files
// and settings it is given, stopped and its folder removed when it goes out of scope. Started by
// root, it runs as the user nobody, so it can open none of the files of a test's tree (which
// lie in folders only their owner may enter): what it scans must reach it through the socket.

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

// The clamd program; empty when clamav-daemon is not installed.
std::string clamd_program();

// The settings SCAN.EXE needs of a daemon.
inline const std::vector<std::string> fit_clamd_settings = {
    "AlertExceedsMax yes", "AlertEncryptedArchive yes", "DisableCache yes"};

struct ClamdSetup {
    std::vector<std::string> signature_files;  // host files copied into its DatabaseDirectory
    std::vector<std::string> settings = fit_clamd_settings;  // lines of its configuration
    int start_timeout_seconds = 60;
};

class ClamdDaemon {
public:
    // Starts it and waits until it answers PING; `problem()` says why when it did not.
    explicit ClamdDaemon(const ClamdSetup& setup);
    ~ClamdDaemon();
    ClamdDaemon(const ClamdDaemon&) = delete;
    ClamdDaemon& operator=(const ClamdDaemon&) = delete;

    bool running() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    const std::string& socket() const { return socket_; }
    // Its folder, which holds the socket, the databases and its log.
    const std::string& folder() const { return folder_; }
    pid_t pid() const { return pid_; }

    // Ends it at once with SIGKILL, as a crash would: its socket file stays behind.
    void kill();
    // Ends it with SIGTERM (SIGKILL after ten seconds) and waits for it.
    void stop();

private:
    std::string folder_;
    std::string socket_;
    std::string problem_;
    pid_t pid_ = -1;
};

// One request of the clamd protocol ("zPING") and the answer, without its ending NUL; empty when
// nothing answers.
std::string clamd_request(const std::string& socket, const std::string& command);

}  // namespace test_support
