/*
 * Runs a real clamd as a child process and speaks its socket protocol. The constructor fills a
 * fresh folder with databases and a configuration, spawns the daemon and polls it through
 * clamd_request until it answers, exits or runs out of time. A failure along that path that it
 * detects leaves its reason in problem_ and returns early. From the spawn on, pid_ tells whether
 * there is a child to signal and reap; whatever reaps it sets pid_ back to -1, so kill, stop and
 * the destructor can follow one another in any order.
 */
#include "tests/support/clamd_daemon.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace test_support {

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last lines of what clamd wrote, for a message.
std::string tail_of(const std::string& text) {
    std::size_t at = text.size();
    // A final newline uses up one of the six steps, so text ending in one yields its last five
    // lines. The test for at > 0 keeps at - 1 from wrapping around when a newline is the first
    // character.
    for (int lines = 0; lines < 6 && at > 0; ++lines) {
        at = text.rfind('\n', at - 1);
        if (at == std::string::npos) return text;
    }
    return text.substr(at + 1);
}

// A fresh folder for the daemon, the socket path short enough for a socket address.
std::string make_folder() {
    for (const fs::path& base : {fs::temp_directory_path(), fs::path("/tmp")}) {
        std::string pattern = (base / "clamd-XXXXXX").string();
        // The 20 covers "/run/clamd.sock" (15 characters) and its NUL. With Linux's 108-byte
        // sun_path, a folder name of up to 87 characters passes; a longer one moves on to /tmp.
        if (pattern.size() + 20 >= sizeof(sockaddr_un::sun_path)) continue;
        // mkdtemp replaces the X's in place, so pattern then holds the name of the folder it made.
        if (::mkdtemp(pattern.data()) != nullptr) return pattern;
    }
    return {};
}

}  // namespace

std::string clamd_program() {
    for (const char* path : {"/usr/sbin/clamd", "/usr/bin/clamd"}) {
        if (::access(path, X_OK) == 0) return path;
    }
    return {};
}

// The leading z of a command asks clamd for NUL-ended messages, so the request is sent with its
// NUL and the answer read up to one.
std::string clamd_request(const std::string& socket, const std::string& command) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    // A silent daemon ends the read after five seconds; whatever had arrived by then is returned.
    const timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, command.c_str(), command.size() + 1, MSG_NOSIGNAL) ==
            ssize_t(command.size() + 1)) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, std::size_t(n));
            if (answer.find('\0') != std::string::npos) break;
        }
    }
    ::close(fd);
    return answer.substr(0, answer.find('\0'));
}

ClamdDaemon::ClamdDaemon(const ClamdSetup& setup) {
    const std::string program = clamd_program();
    if (program.empty()) {
        problem_ = "clamd is not installed (Debian's clamav-daemon)";
        return;
    }
    folder_ = make_folder();
    if (folder_.empty()) {
        problem_ = "no folder for clamd";
        return;
    }
    const fs::path folder = folder_;
    for (const char* part : {"db", "tmp", "run"}) fs::create_directories(folder / part);
    for (const std::string& file : setup.signature_files) {
        // Only the file name is kept, so of two signature files with the same name the later one
        // wins.
        fs::copy_file(file, folder / "db" / fs::path(file).filename(),
                      fs::copy_options::overwrite_existing);
    }
    socket_ = (folder / "run" / "clamd.sock").string();
    std::ostringstream config;
    // Staying in the foreground keeps clamd the direct child, so pid_ is the process to signal and
    // wait for.
    config << "LocalSocket " << socket_ << "\n"
           << "DatabaseDirectory " << (folder / "db").string() << "\n"
           << "TemporaryDirectory " << (folder / "tmp").string() << "\n"
           << "LogFile " << (folder / "clamd.log").string() << "\n"
           << "Foreground yes\n";
    // As root it runs as nobody, who may enter its own folder and nothing of the test's.
    if (::geteuid() == 0 && ::getpwnam("nobody") != nullptr) {
        config << "User nobody\n";
        // mkdtemp opens the folder to its owner only; nobody must be able to enter it, and to
        // write in tmp and run, where the socket is created.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        fs::permissions(folder / "tmp", fs::perms::all);
        fs::permissions(folder / "run", fs::perms::all);
    }
    for (const std::string& line : setup.settings) config << line << "\n";
    const std::string config_path = (folder / "clamd.conf").string();
    // The temporary stream closes at the end of this statement, so the configuration is written
    // out before clamd starts.
    std::ofstream(config_path) << config.str();

    const std::string output = (folder / "clamd.out").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Must follow the opening of descriptor 1, so that errors land in the same file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string config_argument = "--config-file=" + config_path;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(config_argument.c_str()),
                    nullptr};
    char path_setting[] = "PATH=/usr/bin:/bin";
    char locale_setting[] = "LC_ALL=C";
    char* envp[] = {path_setting, locale_setting, nullptr};
    const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        // posix_spawn returns its error number and may leave pid_ unspecified, so it is reset
        // before stop could signal it.
        pid_ = -1;
        problem_ = std::string("clamd did not start: ") + std::strerror(failed);
        return;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(setup.start_timeout_seconds);
    for (;;) {
        // Until the socket exists the connection fails and the answer is empty, which just means
        // another round.
        if (clamd_request(socket_, "zPING") == "PONG") return;
        int status = 0;
        // Notices an early exit at once instead of waiting out the deadline, and reaps the child.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            problem_ = "clamd ended at its start: " + tail_of(read_text(output));
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            problem_ = "clamd did not answer within " +
                       std::to_string(setup.start_timeout_seconds) + " seconds";
            stop();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ClamdDaemon::~ClamdDaemon() {
    // The daemon must be gone before its folder is removed, or it could still write there.
    stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

void ClamdDaemon::kill() {
    // Also guards the system call: a pid of -1 would signal every process this user may signal,
    // and 0 the test's own process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void ClamdDaemon::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill();
}

}  // namespace test_support
