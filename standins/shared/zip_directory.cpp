#include "standins/shared/zip_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace standin {

namespace {

constexpr std::size_t end_record_size = 22;
constexpr std::size_t longest_comment = 0xFFFF;
constexpr std::size_t directory_header_size = 46;
constexpr std::string_view end_signature = "PK\x05\x06";
constexpr std::string_view directory_signature = "PK\x01\x02";

std::uint32_t le(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

// Reads `size` bytes at `offset`; false unless all of them came.
bool read_at(int fd, std::uint64_t offset, std::size_t size, std::string& out) {
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size - done, off_t(offset + done));
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::vector<std::string>> read_zip_names(const std::string& path) {
    const Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const std::uint64_t size = std::uint64_t(info.st_size);
    if (size < end_record_size) return std::nullopt;

    // The end record's comment must reach exactly to the end of the file, and no other end
    // signature may stand where an end record could (in the comment, say): which one unzip
    // takes is then left to unzip.
    const std::size_t tail_size =
        std::size_t(std::min<std::uint64_t>(size, end_record_size + longest_comment));
    std::string tail;
    if (!read_at(file.fd, size - tail_size, tail_size, tail)) return std::nullopt;
    const std::size_t at = tail.rfind(end_signature, tail_size - end_record_size);
    if (at == std::string::npos || tail.find(end_signature) != at) return std::nullopt;
    const std::string_view end = std::string_view(tail).substr(at);
    if (end.size() != end_record_size + le(end, 20, 2)) return std::nullopt;
    const std::uint32_t disk = le(end, 4, 2);
    const std::uint32_t directory_disk = le(end, 6, 2);
    const std::uint32_t entries_here = le(end, 8, 2);
    const std::uint32_t entries = le(end, 10, 2);
    const std::uint32_t directory_size = le(end, 12, 4);
    const std::uint32_t directory_offset = le(end, 16, 4);
    if (disk != 0 || directory_disk != 0 || entries_here != entries || entries == 0xFFFF ||
        directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
        return std::nullopt;
    }
    // A ZIP64 end record would stand just before this one.
    const std::uint64_t end_at = size - tail_size + at;
    if (end_at < directory_size) return std::nullopt;
    const std::uint64_t directory_at = end_at - directory_size;
    if (end_at >= 20) {
        std::string locator;
        if (!read_at(file.fd, end_at - 20, 4, locator)) return std::nullopt;
        if (locator == "PK\x06\x07") return std::nullopt;
    }

    std::string directory;
    if (!read_at(file.fd, directory_at, directory_size, directory)) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(entries);
    std::size_t offset = 0;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (directory.size() - offset < directory_header_size ||
            std::string_view(directory).substr(offset, 4) != directory_signature) {
            return std::nullopt;
        }
        const std::string_view header = std::string_view(directory).substr(offset);
        const std::size_t name_size = le(header, 28, 2);
        const std::size_t whole =
            directory_header_size + name_size + le(header, 30, 2) + le(header, 32, 2);
        if (header.size() < whole) return std::nullopt;
        // unzip reads a name up to a NUL and translates bytes outside printable ASCII by the
        // system that made the archive: names like those are left to unzip's own listing.
        const std::string_view name = header.substr(directory_header_size, name_size);
        // An empty name unzip takes from the local header instead.
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
            return std::nullopt;
        }
        names.emplace_back(name);
        offset += whole;
    }
    if (offset != directory.size()) return std::nullopt;
    return names;
}

}  // namespace standin
