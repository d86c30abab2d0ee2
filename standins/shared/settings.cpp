/*
 * Turns two environment variables into Settings with strict decimal parsers, and finds the folder
 * of the running program through /proc. Both public parsers rest on one digit reader, so signs,
 * blanks and fractions are refused alike. read_settings takes the variables in turn and stops at
 * the first bad one, so `out` may already hold the unpack limit when the timeout is refused.
 */
#include "standins/shared/settings.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace standin {

namespace {

std::optional<std::uint64_t> parse_digits(std::string_view text) {
    // Fifteen digits keep `value` below 10^15, so the multiply and add in the loop cannot overflow
    // 64 bits.
    if (text.empty() || text.size() > 15) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::optional<std::uint64_t> parse_byte_count(std::string_view text) {
    int shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k':
                shift = 10;
                break;
            case 'M':
            case 'm':
                shift = 20;
                break;
            case 'G':
            case 'g':
                shift = 30;
                break;
            default:
                break;
        }
        // The suffix goes before the digits are read: "64k" becomes "64" with shift 10, giving
        // 65536. A lone "M" leaves empty text, which parse_digits refuses.
        if (shift != 0) text.remove_suffix(1);
    }
    const std::optional<std::uint64_t> number = parse_digits(text);
    if (!number) return std::nullopt;
    return *number << shift;
}

std::optional<int> parse_seconds(std::string_view text) {
    const std::optional<std::uint64_t> number = parse_digits(text);
    // The range is tested on the 64-bit number, before the narrowing to int could change it.
    if (!number || *number == 0 || *number > std::uint64_t(INT_MAX)) return std::nullopt;
    return int(*number);
}

bool read_settings(Settings& out, std::string& problem) {
    if (const char* limit = setting("DOS_UNPACK_LIMIT")) {
        const std::optional<std::uint64_t> bytes = parse_byte_count(limit);
        if (!bytes) {
            problem = std::string("DOS_UNPACK_LIMIT is not a size: ") + limit;
            return false;
        }
        out.unpack_limit_bytes = *bytes;
    }
    if (const char* timeout = setting("DOS_CHILD_TIMEOUT")) {
        const std::optional<int> seconds = parse_seconds(timeout);
        if (!seconds) {
            problem = std::string("DOS_CHILD_TIMEOUT is not a number of seconds: ") + timeout;
            return false;
        }
        out.child_timeout_s = *seconds;
    }
    return true;
}

std::string own_folder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned count.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, std::size_t(n));
    const std::size_t slash = path.rfind('/');
    // A program directly in the root, such as "/pkzip", gives "/" and not an empty folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace standin
