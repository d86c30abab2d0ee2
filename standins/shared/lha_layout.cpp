#include "standins/shared/lha_layout.h"

#include <sys/stat.h>

#include <algorithm>

#include "standins/shared/file_bytes.h"

namespace lha {

namespace {

constexpr std::size_t level_offset = 20;
constexpr std::size_t shortest_header = 22;
constexpr std::size_t fixed_bytes = 28;  // every level's fixed part fits in this
// A level 3 header may claim up to 4 GB; lhasa reads none that large.
constexpr std::uint64_t longest_header = 1 << 20;
constexpr unsigned char crc_extension = 0x00;
constexpr unsigned char name_extension = 0x01;
constexpr unsigned char folder_extension = 0x02;

// "-lh5-", "-lzs-", "-lhd-": a method text of the kind the walk expects at bytes 2 to 6.
bool is_method(const unsigned char* at) {
    return at[0] == '-' && (at[1] == 'l' || at[1] == 'p') && at[4] == '-';
}

// The method texts lhasa looks for to find an archive's first header.
bool starts_archive(std::string_view method) {
    if (method.size() < 5 || method[0] != '-' || method[4] != '-') return false;
    const std::string_view kind = method.substr(1, 2);
    if (kind == "lh" || kind == "pm") return true;
    return kind == "lz" && (method[3] == 's' || method[3] == '4' || method[3] == '5');
}

std::uint64_t little(const unsigned char* at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

std::uint16_t crc16(std::string_view bytes) {
    std::uint16_t crc = 0;
    for (const unsigned char c : bytes) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// A member header's method text two bytes in and its level 0 to 3, around `at` (where the
// method text begins).
bool method_at(int fd, std::uint64_t at) {
    std::string header;
    if (at < 2 || !standin::read_at(fd, at - 2, level_offset + 1, header)) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    return is_method(bytes + 2) && bytes[level_offset] <= 3;
}

// A stored name with its folders parted by '/': LHA on DOS parts them by '\\', level 2 headers
// by 0xFF.
std::string folder_name(std::string_view stored) {
    std::string name(stored);
    std::replace(name.begin(), name.end(), '\xFF', '/');
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The extended headers of a level 2 or 3 header `header` (`size_bytes` the width of their size
// fields, the first size at `first`): the name they give, and whether they hold a header CRC
// and it is right. False when they run past the header.
bool read_extensions(std::string& header, std::size_t first, int size_bytes, MemberHeader& member,
                     bool& crc_held, bool& crc_right) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    std::string folder, file;
    std::size_t crc_at = 0;
    std::size_t at = first + std::size_t(size_bytes);
    std::uint64_t size = little(bytes + first, size_bytes);
    while (size != 0) {
        if (size < std::size_t(1 + size_bytes) || size > header.size() - at) return false;
        const std::string_view data(header.data() + at + 1, std::size_t(size) - 1 - size_bytes);
        if (bytes[at] == crc_extension && data.size() >= 2) crc_at = at + 1;
        if (bytes[at] == name_extension) file = data;
        if (bytes[at] == folder_extension) folder = folder_name(data);
        at += std::size_t(size);
        size = little(bytes + at - size_bytes, size_bytes);
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // lhasa lands a '/' of a name header as '_', jlha takes it for a folder's end.
    if (file.find('/') != std::string::npos) member.slash_in_name = true;
    member.name = folder + file;
    crc_held = crc_at != 0;
    crc_right = true;
    if (crc_at != 0) {
        const std::uint16_t stored = std::uint16_t(little(bytes + crc_at, 2));
        header[crc_at] = header[crc_at + 1] = '\0';
        crc_right = crc16(header) == stored;
    }
    return true;
}

// The extended headers of a level 1 header `header`, which follow it at `at` and count in its
// packed size: the folder one may give is put before the name, and the packed size left is the
// data's. False when they run past the packed size.
bool level_one_extensions(int fd, std::uint64_t at, const std::string& header,
                          MemberHeader& member) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    std::uint64_t size = little(bytes + header.size() - 2, 2);
    std::string folder;
    std::string file = member.name;
    while (size != 0) {
        std::string extension;
        if (size < 3 || size > member.packed_bytes ||
            !standin::read_at(fd, at, std::size_t(size), extension)) {
            return false;
        }
        if (extension[0] == char(folder_extension)) {
            folder = folder_name(extension.substr(1, std::size_t(size) - 3));
        }
        // lhasa and jlha alike take a name header's name for the one in the fixed part.
        if (extension[0] == char(name_extension)) {
            file = extension.substr(1, std::size_t(size) - 3);
            if (file.find('/') != std::string::npos) member.slash_in_name = true;
        }
        member.packed_bytes -= size;
        at += size;
        size = little(reinterpret_cast<const unsigned char*>(extension.data()) + size - 2, 2);
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';
    member.name = folder + file;
    return true;
}

// Something that looks like a member header stands in [from, to).
std::optional<std::uint64_t> header_behind(int fd, std::uint64_t from, std::uint64_t to) {
    std::optional<std::uint64_t> found;
    for (const std::string_view start : {"-l", "-p"}) {
        const std::optional<std::uint64_t> at = standin::find_bytes(fd, from, to, start, method_at);
        if (at && (!found || *at < *found)) found = at;
    }
    return found;
}

}  // namespace

std::optional<std::uint64_t> archive_start(std::string_view head) {
    for (std::size_t at = head.find('-', 2);
         at != std::string_view::npos && at - 2 <= last_archive_start;
         at = head.find('-', at + 1)) {
        if (starts_archive(head.substr(at, 5))) return at - 2;
    }
    return std::nullopt;
}

Walk walk_members(int fd, std::uint64_t at) {
    Walk walk;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        walk.problem = "cannot be read";
        return walk;
    }
    const std::uint64_t size = std::uint64_t(info.st_size);
    for (;;) {
        if (at >= size) {
            walk.problem = "the end mark is missing (cut short)";
            return walk;
        }
        std::string fixed;
        const std::size_t got = std::size_t(std::min<std::uint64_t>(fixed_bytes, size - at));
        if (!standin::read_at(fd, at, got, fixed)) {
            walk.problem = "cannot be read";
            return walk;
        }
        fixed.resize(fixed_bytes, '\0');
        const auto* bytes = reinterpret_cast<const unsigned char*>(fixed.data());
        if (bytes[0] == 0) {  // the end mark
            walk.end = at + 1;
            if (const std::optional<std::uint64_t> found = header_behind(fd, at + 1 + 2, size)) {
                walk.problem = "holds a member header at byte " + std::to_string(*found - 2) +
                               " behind its end mark";
            }
            return walk;
        }
        if (got < shortest_header) {
            walk.problem = "a member header is cut short";
            return walk;
        }
        MemberHeader member;
        member.method = fixed.substr(2, 5);
        member.original_bytes = little(bytes + 11, 4);
        member.level = bytes[level_offset];
        const std::uint64_t packed = little(bytes + 7, 4);
        member.packed_bytes = packed;
        std::uint64_t header_bytes = 0;
        switch (member.level) {
            case 0:
            case 1:  // level 1 counts its extended headers in the packed size
                header_bytes = std::uint64_t(bytes[0]) + 2;
                break;
            case 2:
                header_bytes = little(bytes, 2);
                break;
            case 3:
                header_bytes = little(bytes + 24, 4);
                break;
            default:
                walk.problem = "a member header has an unknown level";
                return walk;
        }
        // No member is shorter than a header's fixed part; a smaller length (a level 3 header
        // claiming none) would keep the walk on the same header for ever.
        if (header_bytes < shortest_header || header_bytes > longest_header) {
            walk.problem = "a member header is damaged";
            return walk;
        }
        if (header_bytes + packed > size - at) {
            walk.problem =
                header_bytes > size - at ? "a member header is cut short" : "a member is cut short";
            return walk;
        }
        std::string header;
        if (!standin::read_at(fd, at, std::size_t(header_bytes), header)) {
            walk.problem = "cannot be read";
            return walk;
        }
        const auto* whole = reinterpret_cast<const unsigned char*>(header.data());
        bool whole_header = true;  // its parts lie inside it
        bool crc_held = true;      // a level 2 or 3 header holds a header CRC
        bool check_right = true;   // its checksum or CRC
        if (member.level <= 1) {
            const std::size_t name_bytes = whole[21];
            whole_header = 22 + name_bytes <= header.size();
            if (whole_header) member.name = folder_name(header.substr(22, name_bytes));
            unsigned sum = 0;
            for (std::size_t i = 2; i < header.size(); ++i) sum += whole[i];
            check_right = std::uint8_t(sum) == whole[1];
        } else {
            const std::size_t first = member.level == 2 ? 24 : 28;
            const int size_bytes = member.level == 2 ? 2 : 4;
            whole_header =
                header.size() >= first + std::size_t(size_bytes) &&
                read_extensions(header, first, size_bytes, member, crc_held, check_right);
        }
        // jlha, which lists and deletes, reads no level 2 or 3 header without its CRC, and so
        // lists none of the members lhasa unpacks (nor any after it). LHA and LHa for UNIX
        // always write one.
        if (whole_header && !crc_held) {
            walk.problem = "a member header holds no header CRC";
            return walk;
        }
        if (!whole_header || !check_right) {
            walk.problem = whole_header ? "a member header is damaged (its checksum is wrong)"
                                        : "a member header is damaged";
            return walk;
        }
        if (member.level == 1 && !level_one_extensions(fd, at + header_bytes, header, member)) {
            walk.problem = "a member header is damaged";
            return walk;
        }
        // lhasa ends a name at a NUL byte, jlha keeps what follows: the two would know the
        // member by different names, and a member lhasa unpacked (and the deny list met) could
        // not be deleted by the name jlha lists.
        if (member.name.find('\0') != std::string::npos) {
            walk.problem = "a member's name holds a NUL byte";
            return walk;
        }
        if (member.slash_in_name) {
            walk.problem = "a member's name header holds a '/'";
            return walk;
        }
        walk.members.push_back(std::move(member));
        at += header_bytes + packed;
    }
}

bool layout_complete(const std::string& path, std::string& problem) {
    const standin::OpenFile file(path);
    std::string head;
    if (file.fd < 0 || !standin::read_at(file.fd, 0, 7, head)) {
        // Too short for a method: lhasa lists no member, which fails a test.
        return true;
    }
    // No member header at the start: not ours to walk.
    if (!is_method(reinterpret_cast<const unsigned char*>(head.data()) + 2)) return true;
    const Walk walk = walk_members(file.fd, 0);
    for (const MemberHeader& member : walk.members) {
        if (!is_method(reinterpret_cast<const unsigned char*>(member.method.data()))) {
            problem = "a member header is damaged";
            return false;
        }
    }
    problem = walk.problem;
    return problem.empty();
}

}  // namespace lha
