// Only platform/host/ talks to the host: the rest of the platform and the two programs built on
// it include no POSIX header and call no POSIX function themselves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The layers that run on the hosted platform (the stand-ins and siever-check are host tools).
const char* const layers[] = {"platform", "tester", "editor", "common"};

// A POSIX header: `#include <unistd.h>`, `<sys/stat.h>`, `<termios.h>`, ...
const std::regex posix_header(
    R"(^\s*#\s*include\s*<(unistd|termios|fcntl|poll|signal|dirent|pty|spawn|pwd|grp|dlfcn|netdb|)"
    R"(time|errno|sched|pthread|sys/[a-z_]+|netinet/[a-z_]+|arpa/[a-z_]+)\.h>)");
// A call of a POSIX function: the calls named so that no method of the platform can be taken
// for one ("::read(" but not "DosFiles::read(").
const std::regex posix_call(
    R"((^|[^A-Za-z0-9_:])::(read|write|open|openat|close|poll|stat|lstat|fstat|access|unlink|)"
    R"(rename|mkdir|kill|getpid|pipe|dup)\s*\()"
    R"(|\b(realpath|readlink|getcwd|clock_gettime|nanosleep|usleep|localtime_r|gmtime_r|tcsetattr|)"
    R"(tcgetattr|ioctl|isatty|fcntl|pipe2|dup2|fstatat|unlinkat|mkdirat|renameat|lseek|fsync|)"
    R"(sigaction|environ|STDIN_FILENO|STDOUT_FILENO|STDERR_FILENO)\b)");

// A host error number by name (`ENOENT`, `EACCES`, ...), `errno` itself or its header.
const std::regex host_error_name(
    R"(\b(errno|E2BIG|EACCES|EAGAIN|EBADF|EBUSY|ECHILD|EEXIST|EFAULT|EFBIG|EINTR|EINVAL|EIO|)"
    R"(EISDIR|ELOOP|EMFILE|EMLINK|ENAMETOOLONG|ENFILE|ENODEV|ENOENT|ENOEXEC|ENOMEM|ENOSPC|)"
    R"(ENOSYS|ENOTDIR|ENOTEMPTY|ENOTSUP|EOPNOTSUPP|EPERM|EPIPE|EROFS|ESPIPE|ESRCH|ETIMEDOUT|)"
    R"(ETXTBSY|EWOULDBLOCK|EXDEV)\b|#\s*include\s*<(cerrno|errno\.h)>)");

// The one place outside platform/host/ where host error numbers become DOS errors.
const char* const host_error_translation = "platform/dos/host_errors.cpp";

// The lines of code (comments left out) in the hosted layers outside platform/host/ that
// `matches`, but in the files `exempt` names, as "file:line: text" lines.
std::string code_lines_outside_the_host_layer(
    const std::function<bool(const std::string&)>& matches, const std::set<std::string>& exempt) {
    std::string found;
    const fs::path root = SIEVER_SOURCE_DIR;
    for (const char* layer : layers) {
        for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() ||
                (path.extension() != ".cpp" && path.extension() != ".h"))
                continue;
            const std::string relative = fs::relative(path, root).generic_string();
            if (relative.rfind("platform/host/", 0) == 0 || exempt.count(relative)) continue;
            std::ifstream in(path);
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                if (matches(line.substr(0, line.find("//"))))
                    found += relative + ":" + std::to_string(number) + ": " + line + "\n";
            }
        }
    }
    return found;
}

TEST(HostSeam, OnlyPlatformHostTalksToTheHost) {
    const std::string found = code_lines_outside_the_host_layer(
        [](const std::string& code) {
            return std::regex_search(code, posix_header) || std::regex_search(code, posix_call);
        },
        {});
    EXPECT_TRUE(found.empty()) << found;
}

// Past the host layer errors are DOS errors: no file but the translation names a host error.
TEST(HostSeam, HostErrorNumbersBecomeDosErrorsInOnePlace) {
    const std::string found = code_lines_outside_the_host_layer(
        [](const std::string& code) { return std::regex_search(code, host_error_name); },
        {host_error_translation});
    EXPECT_TRUE(found.empty()) << found;
    EXPECT_TRUE(fs::is_regular_file(fs::path(SIEVER_SOURCE_DIR) / host_error_translation));
}

TEST(HostSeam, TheErrorSearchSeesWhatItLooksFor) {
    struct Case {
        const char* line;
        bool host_error;
    };
    const Case cases[] = {
        {"    if (removed == EISDIR || removed == EACCES) return Error::AccessDenied;", true},
        {"    if (found < 0) return ENOENT;", true},
        {"        if (errno == EINTR) continue;", true},
        {"#include <cerrno>", true},
        {"#  include <errno.h>", true},
        {"    return Error::FileNotFound;", false},
        {"    const int problem = impl_->host.stat(root, where, info);", false},
        {"    EOF_MARK = 0x1A,", false},
        {"    Error missing = Error::FileNotFound;", false},
        {"    const bool ems = find_device(\"EMMXXXX0\");", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::regex_search(std::string(c.line), host_error_name), c.host_error) << c.line;
    }
}

TEST(HostSeam, TheSearchSeesWhatItLooksFor) {
    struct Case {
        const char* line;
        bool posix;
    };
    const Case cases[] = {
        {"#include <unistd.h>", true},
        {"#  include <sys/stat.h>", true},
        {"#include <termios.h>", true},
        {"    const ssize_t n = ::read(fd_, buffer, sizeof buffer);", true},
        {"if (::tcsetattr(fd_, TCSANOW, &raw) == 0) {", true},
        {"if (realpath(folder.c_str(), resolved) == nullptr) {", true},
        {"    clock_gettime(CLOCK_MONOTONIC, &ts);", true},
        {"settings.keys_fd = STDIN_FILENO;", true},
        {"#include <ctime>", false},
        {"#include \"platform/host/clock.h\"", false},
        {"Result<int> DosFiles::read(Handle handle, void* buffer, int count) {", false},
        {"void Console::write(std::string_view bytes) {", false},
        {"    machine_.poll();", false},
        {"const bool raw = input_->read(pending_, wait_ms);", false},
    };
    for (const Case& c : cases) {
        const std::string line = c.line;
        EXPECT_EQ(std::regex_search(line, posix_header) || std::regex_search(line, posix_call),
                  c.posix)
            << line;
    }
}

}  // namespace
