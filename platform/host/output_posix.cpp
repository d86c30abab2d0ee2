/*
 * Writes bytes to host descriptors through one loop, write_all, shared by standard error, the
 * one-shot append and the file kept open. Files are opened with O_APPEND, so a write lands at the
 * file's current end.
 */
#include "platform/host/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

int open_for_appending(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // The host may take only a part: with 4 of 10 bytes written, the loop goes on with the
        // last 6.
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

void write_to_standard_error(std::string_view text) {
    write_all(standard_error, text);
}

bool append_to_file(const std::string& path, std::string_view bytes) {
    const int fd = open_for_appending(path);
    if (fd < 0) return false;
    const bool written = write_all(fd, bytes);
    ::close(fd);
    return written;
}

AppendFile::~AppendFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool AppendFile::open(const std::string& path) {
    // The earlier file is given up even when the new one then fails to open.
    if (fd_ >= 0) ::close(fd_);
    fd_ = open_for_appending(path);
    return fd_ >= 0;
}

bool AppendFile::write(std::string_view bytes) {
    return fd_ >= 0 && write_all(fd_, bytes);
}

}  // namespace host
