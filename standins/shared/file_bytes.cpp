/*
 * Reads and searches file bytes without moving the descriptor's file offset, since each read is a
 * pread at a given place. find_bytes walks a long range in chunks fetched through read_at, while
 * last_place searches bytes already in memory.
 */
#include "standins/shared/file_bytes.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

namespace standin {

bool read_at(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        // One pread may come up short, so the loop goes on from done; end of file is a failure.
        const ssize_t n = ::pread(fd, out.data() + done, size - done, off_t(offset + done));
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

std::optional<std::uint64_t> find_bytes(int fd, std::uint64_t from, std::uint64_t to,
                                        std::string_view needle,
                                        bool (*accept)(int fd, std::uint64_t at)) {
    constexpr std::size_t chunk = 1 << 16;
    std::string bytes;
    while (from < to && to - from >= needle.size()) {
        const std::size_t size = std::size_t(std::min<std::uint64_t>(chunk, to - from));
        // The offset returned is the start of the failed chunk, and accept is not asked.
        if (!read_at(fd, from, size, bytes)) return from;
        for (std::size_t found = bytes.find(needle); found != std::string::npos;
             found = bytes.find(needle, found + 1)) {
            if (accept == nullptr || accept(fd, from + found)) return from + found;
        }
        if (size < chunk) break;
        // Chunks overlap by one byte less than the needle: for 4 bytes the step is 65536 - 3 =
        // 65533, so a needle across the border is found, and none is met twice.
        from += size - (needle.size() - 1);
    }
    return std::nullopt;
}

std::size_t last_place(std::string_view bytes, std::string_view needle, std::size_t last) {
    if (needle.empty()) return std::string_view::npos;
    // A match begins before `end`.
    std::size_t end = last < bytes.size() ? last + 1 : bytes.size();
    // For "ab" in "abcab" with last 2, end is 3 and memrchr finds place 0.
    while (end > 0) {
        const void* found = ::memrchr(bytes.data(), needle[0], end);
        if (found == nullptr) break;
        const std::size_t at = std::size_t(static_cast<const char*>(found) - bytes.data());
        if (bytes.substr(at, needle.size()) == needle) return at;
        end = at;
    }
    return std::string_view::npos;
}

OpenFile::OpenFile(const std::string& path, bool follow_links)
    : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW))) {}

OpenFile::~OpenFile() {
    // After a failed open fd is -1 and there is nothing to close.
    if (fd >= 0) ::close(fd);
}

}  // namespace standin
