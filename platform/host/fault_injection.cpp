/*
 * Makes a chosen write, rename or unlink report an error or kill the process, as the environment
 * asks. The caller passes each operation to injected_fault, which logs and counts it and answers 0
 * or the errno to report. The setting is read on first use and kept, with the counts, in one state
 * that the public functions touch only under its lock; parse_fault_setting alone needs neither.
 */
#include "platform/host/fault_injection.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace dos {

namespace {

struct FaultState {
    bool loaded = false;
    FaultSetting setting;
    std::string log;
    // Indexed by the value of FaultOp, which must therefore stay within 0 to 2; used when there is
    // no log to count in.
    long counts[3] = {0, 0, 0};
};

FaultState& state() {
    static FaultState current;
    return current;
}

std::mutex& state_lock() {
    static std::mutex lock;
    return lock;
}

const char* op_word(FaultOp op) {
    switch (op) {
        case FaultOp::Write:
            return "write";
        case FaultOp::Rename:
            return "rename";
        default:
            return "unlink";
    }
}

// Starts from a fresh state, so the counts return to zero; text that does not parse leaves the
// default setting. The caller holds the lock.
void load(FaultState& s) {
    s = FaultState();
    s.loaded = true;
    if (const char* text = std::getenv("SIEVER_FAULT")) parse_fault_setting(text, s.setting);
    if (const char* log = std::getenv("SIEVER_FAULT_LOG")) s.log = log;
}

std::string own_program() {
    char buffer[64] = {};
    const int fd = ::open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "?";
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    std::string name(buffer, got > 0 ? std::size_t(got) : 0);
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name.empty() ? "?" : name;
}

// Appends the line and returns how many lines of `word` the log now holds.
long log_and_count(const std::string& log, const char* word, std::string_view path) {
    const int fd = ::open(log.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    std::string line = std::string(word) + " " + own_program() + " ";
    line.append(path);
    // A newline in the path would split the entry, and its second half could be counted as an
    // operation of its own.
    for (char& c : line) {
        if (c == '\n') c = '?';
    }
    line += '\n';
    (void)!::write(fd, line.data(), line.size());
    long count = 0;
    std::string text;
    char buffer[8192];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    ::close(fd);
    // The count covers the whole file, so lines from other processes and earlier runs count too.
    const std::string start = std::string(word) + " ";
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, start.size(), start) == 0) ++count;
        at = end + 1;
    }
    return count;
}

}  // namespace

bool parse_fault_setting(std::string_view text, FaultSetting& out) {
    FaultSetting parsed;
    const std::size_t first = text.find(':');
    // "write:3+:EIO" has its colons at 5 and 8, giving "write", "3+" and "EIO".
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view op = text.substr(0, first);
    std::string_view number = text.substr(first + 1, second - first - 1);
    const std::string_view what = text.substr(second + 1);
    if (op == "write") {
        parsed.op = FaultOp::Write;
    } else if (op == "rename") {
        parsed.op = FaultOp::Rename;
    } else if (op == "unlink") {
        parsed.op = FaultOp::Unlink;
    } else {
        return false;
    }
    if (!number.empty() && number.back() == '+') {
        parsed.onward = true;
        number.remove_suffix(1);
    }
    // Nine digits at most keep the number from overflowing; a lone "+" is empty by now and
    // refused.
    if (number.empty() || number.size() > 9) return false;
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
        parsed.nth = parsed.nth * 10 + (c - '0');
    }
    // Zero is refused because an nth of 0 stands for no fault set.
    if (parsed.nth < 1) return false;
    if (what == "ENOSPC") {
        parsed.error = ENOSPC;
    } else if (what == "EIO") {
        parsed.error = EIO;
    } else if (what == "kill") {
        parsed.kill = true;
    } else {
        return false;
    }
    out = parsed;
    return true;
}

bool faults_armed() {
    const std::lock_guard<std::mutex> hold(state_lock());
    FaultState& s = state();
    if (!s.loaded) load(s);
    return s.setting.nth != 0 || !s.log.empty();
}

int injected_fault(FaultOp op, std::string_view path) {
    const std::lock_guard<std::mutex> hold(state_lock());
    FaultState& s = state();
    if (!s.loaded) load(s);
    if (s.setting.nth == 0 && s.log.empty()) return 0;
    const char* word = op_word(op);
    long count = s.log.empty() ? -1 : log_and_count(s.log, word, path);
    // Without a usable log, only this process's own operations are counted.
    if (count < 0) count = ++s.counts[static_cast<int>(op)];
    const FaultSetting& fault = s.setting;
    if (fault.nth == 0 || fault.op != op) return 0;
    // With nth 3 only the third operation fails; with "3+" the fourth and later ones fail too.
    if (count != fault.nth && !(fault.onward && count > fault.nth)) return 0;
    // The operation is already logged here, so with a log a restarted program counts on past it.
    if (fault.kill) ::kill(::getpid(), SIGKILL);
    return fault.error;
}

void reload_fault_setting() {
    const std::lock_guard<std::mutex> hold(state_lock());
    load(state());
}

}  // namespace dos
