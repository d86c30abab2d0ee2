#include "check/kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "common/text.h"

namespace check {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

cfg::ArchiveKind kind_of_header(std::string_view header) {
    std::string padded(header_bytes, ' ');
    const std::size_t used = std::min<std::size_t>(header.size(), header_bytes);
    padded.replace(0, used, header.substr(0, used));
    const std::string upper = dos::upper_dos(padded);
    const std::string_view b(upper);
    if (b.starts_with("PK") || contains(b, "PKWARE")) return cfg::ArchiveKind::Zip;
    if (static_cast<unsigned char>(b[1]) == 0xEA || contains(b, "RJSX"))
        return cfg::ArchiveKind::Arj;
    if (b.substr(3, 2) == "LH" || contains(b, "LHA'S") || contains(b, "LHARC"))
        return cfg::ArchiveKind::Lzh;
    if (b.starts_with("TD") && b[2] == '\0') return cfg::ArchiveKind::TeleDisk;
    if (b.starts_with("GIF8")) return cfg::ArchiveKind::Gif;
    return cfg::ArchiveKind::None;
}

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return cfg::ArchiveKind::None;
    char header[header_bytes];
    std::size_t got = 0;
    while (got < sizeof header) {
        const ssize_t n = ::read(fd, header + got, sizeof header - got);
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    return kind_of_header(std::string_view(header, got));
}

}  // namespace check
