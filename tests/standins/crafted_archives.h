#pragma once
// Archives made byte by byte for hostile-input tests (the host archivers refuse to make them):
// stored (uncompressed) members with any name, mode and content.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace standin_test {

struct CraftedMember {
    std::string name;
    std::string data;              // a link's target for a link
    std::uint32_t mode = 0100644;  // Unix mode: 0120777 makes a symbolic link
    std::uint16_t zip_method = 0;  // stored; in a ZIP archive, any other number names a method
    std::string zip_extra = {};    // a ZIP member's extra fields, in both of its headers
};

inline void put_le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

inline std::uint32_t crc32_of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const unsigned char c : data) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// How a crafted ZIP archive is laid out beyond its members.
struct ZipLayout {
    // Bytes before the first entry that the offsets count, as `zip -A` leaves a
    // self-extractor's program.
    std::string front;
    // Local entries the central directory does not name: each stands before the member of its
    // index (the number of members: behind the last one).
    std::vector<std::pair<std::size_t, CraftedMember>> unnamed;
    int made_by = 3;  // the system that made it: 0 MS-DOS (FAT), 3 Unix
    std::string comment;
};

// The header fields from "version needed" to the name's length, which the local header and the
// central directory entry of a stored member share.
inline std::string zip_common_fields(const CraftedMember& member) {
    const std::uint32_t dos_stamp = (44u << 25) | (1u << 21) | (1u << 16);  // 2024-01-01
    std::string common;
    put_le(common, 10, 2);
    put_le(common, 0, 2);  // flags
    put_le(common, member.zip_method, 2);
    put_le(common, dos_stamp, 4);
    put_le(common, crc32_of(member.data), 4);
    put_le(common, member.data.size(), 4);
    put_le(common, member.data.size(), 4);
    put_le(common, member.name.size(), 2);
    put_le(common, member.zip_extra.size(), 2);
    return common;
}

// An Info-ZIP Unicode path extra field (0x7075) that gives the member stored as `stored` the
// name `unicode`.
inline std::string zip_unicode_path(const std::string& stored, const std::string& unicode) {
    std::string field;
    put_le(field, 0x7075, 2);
    put_le(field, 5 + unicode.size(), 2);
    field.push_back(1);  // version
    put_le(field, crc32_of(stored), 4);
    return field + unicode;
}

// A stored member's local header and data.
inline std::string zip_local_entry(const CraftedMember& member) {
    std::string out;
    put_le(out, 0x04034b50, 4);
    return out + zip_common_fields(member) + member.name + member.zip_extra + member.data;
}

// A ZIP archive of stored members, "made on Unix" unless the layout says otherwise (on Unix
// the modes count).
inline std::string crafted_zip(const std::vector<CraftedMember>& members,
                               const ZipLayout& layout = {}) {
    std::string out = layout.front;
    std::string directory;
    const auto unnamed_before = [&](std::size_t index) {
        for (const auto& [before, member] : layout.unnamed) {
            if (before == index) out += zip_local_entry(member);
        }
    };
    for (std::size_t i = 0; i < members.size(); ++i) {
        const CraftedMember& member = members[i];
        unnamed_before(i);
        const std::uint32_t offset = std::uint32_t(out.size());
        out += zip_local_entry(member);
        put_le(directory, 0x02014b50, 4);
        put_le(directory, (layout.made_by << 8) | 20, 2);
        directory += zip_common_fields(member);
        put_le(directory, 0, 2);  // comment length
        put_le(directory, 0, 2);  // disk
        put_le(directory, 0, 2);  // internal attributes
        put_le(directory, layout.made_by == 3 ? std::uint64_t(member.mode) << 16 : 0x20, 4);
        put_le(directory, offset, 4);
        directory += member.name + member.zip_extra;
    }
    unnamed_before(members.size());
    const std::uint32_t directory_at = std::uint32_t(out.size());
    out += directory;
    put_le(out, 0x06054b50, 4);
    put_le(out, 0, 4);
    put_le(out, members.size(), 2);
    put_le(out, members.size(), 2);
    put_le(out, directory.size(), 4);
    put_le(out, directory_at, 4);
    put_le(out, layout.comment.size(), 2);
    return out + layout.comment;
}

inline std::uint16_t crc16_lha(const std::string& data) {
    std::uint16_t crc = 0;
    for (const unsigned char c : data) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// How crafted_lha writes its headers beyond what LHa for UNIX does.
struct LhaCrafting {
    bool header_crc = true;     // each header holds its CRC in an extended header of its own
    bool split_folders = true;  // false: a '/' stays in the name header
};

// An LHA archive of level-2 headers with Unix modes, as LHa for UNIX writes them. A link is a
// "-lhd-" entry named "name|target", as LHa for UNIX stores one; a '/' in that text is stored as
// a folder part.
inline std::string crafted_lha(const std::vector<CraftedMember>& members,
                               const LhaCrafting& crafting = {}) {
    std::string out;
    for (const CraftedMember& member : members) {
        const bool link = (member.mode & 0170000) == 0120000;
        std::string name = link ? member.name + "|" + member.data : member.name;
        std::string folder;
        const std::size_t slash = crafting.split_folders ? name.rfind('/') : std::string::npos;
        if (slash != std::string::npos) {
            folder = name.substr(0, slash + 1);
            for (char& c : folder) {
                if (c == '/') c = char(0xFF);
            }
            name = name.substr(slash + 1);
        }
        const std::string data = link ? std::string() : member.data;
        std::string extended;
        const auto add = [&](int type, const std::string& bytes) {
            put_le(extended, bytes.size() + 3, 2);
            extended.push_back(char(type));
            extended += bytes;
        };
        // The header CRC is reckoned over the whole header with its own field zero.
        if (crafting.header_crc) add(0x00, std::string(2, '\0'));
        add(0x01, name);
        if (!folder.empty()) add(0x02, folder);
        std::string mode;
        put_le(mode, member.mode & 0xFFFF, 2);
        add(0x50, mode);
        put_le(extended, 0, 2);
        std::string base = link ? "-lhd-" : "-lh0-";
        put_le(base, data.size(), 4);
        put_le(base, data.size(), 4);
        put_le(base, 1700000000, 4);
        base.push_back(0x20);
        base.push_back(2);  // level
        put_le(base, crc16_lha(data), 2);
        base.push_back('U');
        std::string header;
        put_le(header, 2 + base.size() + extended.size(), 2);
        header += base + extended;
        if (crafting.header_crc) {
            const std::size_t crc_at = 2 + base.size() + 3;
            const std::uint16_t crc = crc16_lha(header);
            header[crc_at] = char(crc & 0xFF);
            header[crc_at + 1] = char(crc >> 8);
        }
        out += header + data;
    }
    out.push_back('\0');
    return out;
}

// A level 0 or 1 header's fixed part from its method text up to its name's CRC, and that header
// whole: its size and checksum before those bytes.
inline std::string lha_fixed_part(const std::string& method, std::uint64_t packed_bytes,
                                  const std::string& name, const std::string& original, int level) {
    std::string body = method;
    put_le(body, packed_bytes, 4);
    put_le(body, original.size(), 4);
    put_le(body, 0x5D964000, 4);  // a DOS date and time
    body.push_back(0x20);         // attributes
    body.push_back(char(level));
    body.push_back(char(name.size()));
    body += name;
    put_le(body, crc16_lha(original), 2);
    return body;
}

inline std::string lha_summed(const std::string& body) {
    unsigned sum = 0;
    for (const unsigned char c : body) sum += c;
    return std::string{char(body.size()), char(sum & 0xFF)} + body;
}

// One member of a level 0 LHA archive, its data packed by `method` ("-lh0-", "-lhX-") as
// `packed`; `original` is what it unpacks to, for its size and CRC.
inline std::string lha_level0_member(const std::string& method, const std::string& name,
                                     const std::string& packed, const std::string& original) {
    return lha_summed(lha_fixed_part(method, packed.size(), name, original, 0)) + packed;
}

// One stored member of a level 1 LHA archive made on MS-DOS: `name` in the header's fixed part,
// then extended headers of these types and bytes (0x01 a name, 0x02 a folder), which count in
// the packed size.
inline std::string lha_level1_member(const std::string& name,
                                     const std::vector<std::pair<int, std::string>>& extended,
                                     const std::string& data) {
    std::string blocks;
    for (std::size_t i = 0; i < extended.size(); ++i) {
        blocks.push_back(char(extended[i].first));
        blocks += extended[i].second;
        put_le(blocks, i + 1 < extended.size() ? extended[i + 1].second.size() + 3 : 0, 2);
    }
    std::string body = lha_fixed_part("-lh0-", blocks.size() + data.size(), name, data, 1);
    body.push_back('M');
    put_le(body, extended.empty() ? 0 : extended[0].second.size() + 3, 2);
    return lha_summed(body) + blocks + data;
}

// A level 0 LHA archive of these members (lha_level0_member) and its end mark.
inline std::string lha_level0(const std::vector<std::string>& members) {
    std::string out;
    for (const std::string& member : members) out += member;
    return out + '\0';
}

// `data` as an -lz5- stream of literals alone: a flag byte marking the next eight as literals.
inline std::string lz5_literals(const std::string& data) {
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 8) out += '\xFF' + data.substr(at, 8);
    return out;
}

// An ARJ archive with the method byte of its `index`th member (1 the first) set to `method`
// and that header's CRC made right again, as arj would read it.
inline std::string arj_with_method(std::string archive, int index, std::uint8_t method) {
    const auto le = [&](std::size_t at, int bytes) {
        std::uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | std::uint8_t(archive[at + i]);
        return value;
    };
    std::size_t at = archive.find("\x60\xEA");
    for (int number = 0; at != std::string::npos && at + 4 <= archive.size(); ++number) {
        const std::size_t basic_size = le(at + 2, 2);
        if (basic_size == 0) break;
        if (number == index) {
            archive[at + 4 + 5] = char(method);
            std::string crc;
            put_le(crc, crc32_of(archive.substr(at + 4, basic_size)), 4);
            archive.replace(at + 4 + basic_size, 4, crc);
            break;
        }
        std::size_t next = at + 4 + basic_size + 4;
        for (;;) {  // the extended headers: a size, that many bytes and their CRC; 0 ends them
            const std::size_t extended = le(next, 2);
            next += 2;
            if (extended == 0) break;
            next += extended + 4;
        }
        at = next + (number > 0 ? le(at + 4 + 12, 4) : 0);
    }
    return archive;
}

// An ARJ archive made "on UNIX", its members stored, with any name: arj itself cleans the names
// it packs and cannot store a link pointing up or from the root. Modes choose the kind: 040755
// a folder, 0120777 a symbolic link, 0100000 | 1 << 30 a hard link (`data` the target), 010644
// a FIFO.
constexpr std::uint32_t arj_hard_link = 0100000u | (1u << 30);

inline std::string arj_header(const std::string& basic, const std::vector<std::string>& extended) {
    std::string out = "\x60\xEA";
    put_le(out, basic.size(), 2);
    out += basic;
    put_le(out, crc32_of(basic), 4);
    for (const std::string& data : extended) {
        put_le(out, data.size(), 2);
        out += data;
        put_le(out, crc32_of(data), 4);
    }
    put_le(out, 0, 2);
    return out;
}

inline std::string crafted_arj(const std::vector<CraftedMember>& members) {
    const std::uint32_t dos_stamp = (44u << 25) | (1u << 21) | (1u << 16);  // 2024-01-01
    // First header size, versions, host (UNIX), flags, method or security, file type, reserved.
    const auto fixed = [&](int type, std::uint32_t packed, std::uint32_t crc, std::uint16_t mode) {
        std::string basic = {30, 11, 1, 2, 0x10, 0, char(type), 0};
        put_le(basic, dos_stamp, 4);
        put_le(basic, packed, 4);
        put_le(basic, packed, 4);
        put_le(basic, crc, 4);
        put_le(basic, 0, 2);
        put_le(basic, mode, 2);
        put_le(basic, 0, 2);
        return basic;
    };
    std::string out = arj_header(fixed(2, 0, 0, 0) + std::string("CRAFTED.ARJ\0\0", 13), {});
    for (const CraftedMember& member : members) {
        const std::uint32_t kind = member.mode & 0170000;
        const bool folder = kind == 0040000;
        const bool link = kind == 0120000 || member.mode == arj_hard_link;
        const bool fifo = kind == 0010000;
        const std::string data = folder || link || fifo ? std::string() : member.data;
        std::vector<std::string> extended;
        if (link || fifo) {
            // 'U', a reserved byte, then the kind (0 a FIFO, 1 hard, 2 symbolic) in the top three
            // bits and the target's length in the other five, or 31 and the length in two bytes.
            std::string special = {'U', 0};
            const int type = fifo ? 0 : kind == 0120000 ? 2 : 1;
            if (member.data.size() < 31) {
                special.push_back(char(type << 5 | int(member.data.size())));
            } else {
                special.push_back(char(type << 5 | 31));
                put_le(special, member.data.size(), 2);
            }
            extended.push_back(special + member.data);
        }
        const int type = folder ? 3 : link || fifo ? 6 : 0;
        out += arj_header(fixed(type, std::uint32_t(data.size()), crc32_of(data),
                                std::uint16_t(member.mode & 0777)) +
                              member.name + std::string(2, '\0'),
                          extended) +
               data;
    }
    return out + std::string("\x60\xEA\0\0", 4);
}

// An archive of `members` of the kind that the end of `name` names: ".ZIP", ".ARJ", else LHA.
inline std::string crafted_archive(const std::string& name,
                                   const std::vector<CraftedMember>& members) {
    if (name.ends_with(".ZIP")) return crafted_zip(members);
    if (name.ends_with(".ARJ")) return crafted_arj(members);
    return crafted_lha(members);
}

}  // namespace standin_test
