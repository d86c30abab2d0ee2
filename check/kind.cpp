/*
 * Names the kind of a file from its leading bytes, and gives each kind the word a report shows;
 * whatever cannot be opened or recognised comes out as None, shown as "other".
 */
#include "check/kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/upload_kind.h"

namespace check {

std::string kind_name(cfg::ArchiveKind kind) {
    switch (kind) {
        case cfg::ArchiveKind::Zip:
            return "ZIP";
        case cfg::ArchiveKind::Arj:
            return "ARJ";
        case cfg::ArchiveKind::Lzh:
            return "LHA";
        case cfg::ArchiveKind::Gif:
            return "GIF";
        case cfg::ArchiveKind::TeleDisk:
            return "TeleDisk";
        case cfg::ArchiveKind::None:
            break;
    }
    return "other";
}

cfg::ArchiveKind kind_of_file(const std::string& path) {
    // A device is never opened: opening one can act (a tape rewinds, a modem hangs up).
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return cfg::ArchiveKind::None;
    // The path may have changed since lstat: O_NOFOLLOW refuses a symbolic link put there, and
    // O_NONBLOCK keeps the open from waiting on a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return cfg::ArchiveKind::None;
    char header[cfg::header_bytes];
    std::size_t got = 0;
    // A read may return less than asked, so it repeats; a shorter file ends the loop with fewer
    // bytes.
    while (got < sizeof header) {
        const ssize_t n = ::read(fd, header + got, sizeof header - got);
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    return cfg::identify_header(std::string_view(header, got));
}

}  // namespace check
