#include "standins/shared/lha_layout.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "standins/shared/file_bytes.h"

namespace lha {

namespace {

constexpr std::uint64_t level_offset = 20;
constexpr std::uint64_t shortest_header = 22;

// "-lh5-", "-lzs-", "-lhd-": the method field at bytes 2 to 6 of a header.
bool is_method(const unsigned char* at) {
    return at[0] == '-' && at[1] == 'l' && at[4] == '-';
}

std::uint64_t little(const unsigned char* at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// A member header's method text ("-lh5-", "-lzs-") two bytes in and its level 0 to 3, around
// `at` (where the method text begins).
bool method_at(int fd, std::uint64_t at) {
    std::string header;
    if (at < 2 || !standin::read_at(fd, at - 2, level_offset + 1, header)) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    return is_method(bytes + 2) && bytes[level_offset] <= 3;
}

bool nothing_behind(const std::string& path, std::uint64_t from, std::uint64_t size,
                    std::string& problem) {
    const standin::OpenFile file(path);
    if (const std::optional<std::uint64_t> found =
            standin::find_bytes(file.fd, from + 2, size, "-l", method_at)) {
        problem =
            "holds a member header at byte " + std::to_string(*found - 2) + " behind its end mark";
        return false;
    }
    return true;
}

}  // namespace

bool layout_complete(const std::string& path, std::string& problem) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::uint64_t size = std::uint64_t(in.tellg());
    std::uint64_t at = 0;
    for (bool first = true;; first = false) {
        if (at == size) {
            problem = "the end mark is missing (cut short)";
            return false;
        }
        unsigned char header[28] = {};
        in.seekg(std::streamoff(at));
        in.read(reinterpret_cast<char*>(header), sizeof header);
        const std::uint64_t got = std::uint64_t(in.gcount());
        in.clear();
        if (header[0] == 0) return nothing_behind(path, at + 1, size, problem);  // the end mark
        if (got < 7 || !is_method(header + 2)) {
            if (first) return true;  // no member header at the start: not ours to walk
            problem = got < 7 ? "a member header is cut short" : "a member header is damaged";
            return false;
        }
        if (got < shortest_header) {
            problem = "a member header is cut short";
            return false;
        }
        const std::uint64_t packed = little(header + 7, 4);
        std::uint64_t length = 0;
        switch (header[level_offset]) {
            case 0:
            case 1:  // level 1 counts its extended headers in the packed size
                length = header[0] + 2 + packed;
                break;
            case 2:
                length = little(header, 2) + packed;
                break;
            case 3:
                length = little(header + 24, 4) + packed;
                break;
            default:
                problem = "a member header has an unknown level";
                return false;
        }
        // No member is shorter than a header's fixed part; a smaller length (a level 3 header
        // claiming none) would keep the walk on the same header for ever.
        if (length < shortest_header) {
            problem = "a member header is damaged";
            return false;
        }
        if (length > size - at) {
            problem = "a member is cut short";
            return false;
        }
        at += length;
    }
}

}  // namespace lha
