#include "standins/shared/lha_layout.h"

#include <cstdint>
#include <fstream>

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
        if (header[0] == 0) return true;  // the end mark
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
