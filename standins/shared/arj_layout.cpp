#include "standins/shared/arj_layout.h"

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "standins/shared/file_bytes.h"

namespace arj {

namespace {

constexpr std::string_view header_id = "\x60\xEA";
constexpr std::uint64_t longest_basic_header = 2600;
constexpr std::size_t compressed_size_at = 12;  // in a member's basic header

std::uint64_t little(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

std::uint32_t crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const unsigned char c : data) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// The basic header at `at` (after its id and size), when a whole one stands there: its size
// is 0 for the end mark.
bool header_at(int fd, std::uint64_t at, std::string& basic) {
    std::string start;
    if (!standin::read_at(fd, at, 4, start) || start.compare(0, 2, header_id) != 0) return false;
    const std::uint64_t size = little(start, 2, 2);
    if (size == 0) {
        basic.clear();
        return true;
    }
    std::string crc;
    return size <= longest_basic_header && standin::read_at(fd, at + 4, std::size_t(size), basic) &&
           standin::read_at(fd, at + 4 + size, 4, crc) && little(crc, 0, 4) == crc32(basic);
}

// A whole header of a member or an archive (not an end mark) at `at`.
bool member_header_at(int fd, std::uint64_t at) {
    std::string basic;
    return header_at(fd, at, basic) && !basic.empty();
}

}  // namespace

bool nothing_behind_end(const std::string& path, std::string& problem) {
    const standin::OpenFile file(path);
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0) return true;
    const std::uint64_t size = std::uint64_t(info.st_size);
    // The archive's own header, behind a self-extractor's program if there is one.
    const std::optional<std::uint64_t> start =
        standin::find_bytes(file.fd, 0, size, header_id, member_header_at);
    if (!start) return true;
    std::uint64_t at = *start;
    for (bool first = true;; first = false) {
        std::string basic;
        if (!header_at(file.fd, at, basic)) return true;
        if (basic.empty()) break;  // the end mark
        at += 4 + basic.size() + 4;
        // Extended headers: a size, then that many bytes and their CRC; a size of 0 ends them.
        for (;;) {
            std::string extended;
            if (!standin::read_at(file.fd, at, 2, extended)) return true;
            const std::uint64_t extended_size = little(extended, 0, 2);
            at += 2;
            if (extended_size == 0) break;
            at += extended_size + 4;
        }
        // The archive's header has no data; a member's compressed data follows its header.
        if (!first) {
            if (basic.size() < compressed_size_at + 4) return true;
            at += little(basic, compressed_size_at, 4);
        }
        if (at > size) return true;
    }
    if (const std::optional<std::uint64_t> hidden =
            standin::find_bytes(file.fd, at + 4, size, header_id, member_header_at)) {
        problem = "holds a header at byte " + std::to_string(*hidden) + " behind its end mark";
        return false;
    }
    return true;
}

}  // namespace arj
