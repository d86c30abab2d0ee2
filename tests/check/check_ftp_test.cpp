// siever-check as pure-ftpd's upload script, as it is: the real pure-ftpd (Debian's package) on
// loopback with pure-uploadscript running siever-check on each upload, a real FTP client (curl)
// uploading a sound ZIP, a damaged one and one holding EICAR; the sound one stays, the others
// are whole in the holding and virus holding folders.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/check/check_site.h"

namespace {

namespace fs = std::filesystem;
using check_test::CheckSite;
using check_test::read_host;

constexpr const char* pure_ftpd = "/usr/sbin/pure-ftpd";
constexpr const char* pure_uploadscript = "/usr/sbin/pure-uploadscript";
constexpr const char* pure_pw = "/usr/bin/pure-pw";
constexpr const char* curl = "/usr/bin/curl";
// pure-ftpd and pure-uploadscript meet at one pipe of a fixed name: one server at a time.
constexpr const char* server_lock = "/tmp/siever-check-pure-ftpd.lock";
// The password "secret", hashed cheaply (pure-pw's own hash takes seconds for every login).
constexpr const char* password_hash =
    "$6$sievercheck$U6AzEfXi2.wCpDhE3zLAbADJBTKhECy/"
    "8CZUwxBR8V5rvZG0dmIVLF7tr9nPQwFeUEGWP95wJhqH5g2XAjojv0";
constexpr int nobody = 65534;

// A program started in a process group of its own, ended with its group at the end.
class Server {
public:
    Server(const std::vector<std::string>& arguments,
           const std::map<std::string, std::string>& environment, const std::string& log)
        : pid_(check_test::start_group_leader(arguments, environment, log)) {}
    ~Server() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }
    // Whether it still runs; when not, how it ended.
    std::string state() const {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) return "running";
        return "ended with status " + std::to_string(status);
    }

private:
    pid_t pid_ = -1;
};

int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool wait_until(const std::function<bool()>& ready, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

using PureFtpd = CheckSite;

TEST_F(PureFtpd, UploadsPassOrGoWholeToHolding) {
    for (const char* program : {pure_ftpd, pure_uploadscript, pure_pw, curl}) {
        if (::access(program, X_OK) != 0) GTEST_SKIP() << "no " << program;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "pure-ftpd's upload pipe needs root";
    const int lock = ::open(server_lock, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    // The FTP user's home, reachable by the user the server becomes.
    for (const std::string& folder : {tree.root(), tree.host("")}) ::chmod(folder.c_str(), 0755);
    const fs::path home = fs::path(tree.root()) / "ftp";
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), nobody, nobody), 0);
    const std::string passwd = tree.root() + "/passwd", database = tree.root() + "/passwd.pdb";
    check_test::write_host(passwd,
                           std::string("bbs:") + password_hash + ":65534:65534::" + home.string() +
                               "/./::::::::::::\n",
                           0);
    const test_support::ProgramResult made =
        test_support::run_program(pure_pw, {"mkdb", database, "-f", passwd}, {});
    ASSERT_EQ(made.exit_code, 0) << made.output;

    const int port = free_port();
    const int passive = 40000 + int(::getpid() % 2000) * 10;
    const std::string log = tree.root() + "/servers.log";
    // siever-check itself is the upload script; the settings come from its search order.
    const Server script({pure_uploadscript, "-r", check_test::siever_check},
                        {{"PATH", "/usr/bin:/bin"}, {"SIEVER_CHECK_SETTINGS", settings}}, log);
    ASSERT_TRUE(script.started());
    // The server opens the pipe to the script before it listens.
    const Server ftpd({pure_ftpd, "-S", "127.0.0.1," + std::to_string(port), "-l",
                       "puredb:" + database, "-E", "-H", "-o", "-f", "none", "-p",
                       std::to_string(passive) + ":" + std::to_string(passive + 9)},
                      {{"PATH", "/usr/sbin:/usr/bin:/bin"}}, log);
    ASSERT_TRUE(ftpd.started());
    ASSERT_TRUE(wait_until([&] { return accepts(port); }, 10))
        << ftpd.state() << ": " << read_host(log);

    const std::string good = archive("ZIP", "GOOD.ZIP", {{"README.TXT", "read me\r\n"}});
    std::string text;
    for (int n = 0; n < 300; ++n) text += "line " + std::to_string(n) + "\r\n";
    std::string bad = read_host(archive("ZIP", "BAD.ZIP", {{"README.TXT", text}}));
    bad[bad.size() / 2] ^= 0x5A;
    check_test::write_host(uploads + "/BAD.ZIP", bad);
    const std::string sick = archive("ZIP", "SICK.ZIP", {{"EICAR.COM", check_test::eicar()}});
    for (const std::string name : {"GOOD.ZIP", "BAD.ZIP", "SICK.ZIP"}) {
        const test_support::ProgramResult sent = test_support::run_program(
            curl,
            {"-sS", "-T", uploads + "/" + name,
             "ftp://127.0.0.1:" + std::to_string(port) + "/" + name, "--user", "bbs:secret"},
            {{"PATH", "/usr/bin:/bin"}});
        ASSERT_EQ(sent.exit_code, 0) << name << ": " << sent.output << read_host(log);
    }
    // The script runs one upload after the other: when the last is in virus holding, all are done.
    ASSERT_TRUE(wait_until(
        [&] { return fs::exists(virus() + "/SICK.ZIP") && check_test::names_in(work()).empty(); },
        30))
        << read_host(log);
    EXPECT_EQ(read_host(home / "GOOD.ZIP"), read_host(good));
    EXPECT_FALSE(fs::exists(home / "BAD.ZIP"));
    EXPECT_EQ(read_host(hold() + "/BAD.ZIP"), bad);
    EXPECT_FALSE(fs::exists(home / "SICK.ZIP"));
    EXPECT_EQ(read_host(virus() + "/SICK.ZIP"), read_host(sick));
    EXPECT_EQ(check_test::names_in(home), std::vector<std::string>{"GOOD.ZIP"});
    ::close(lock);
}

}  // namespace
