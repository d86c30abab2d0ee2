#include "standins/shared/arj_headers.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "standins/shared/file_bytes.h"

namespace standin {

namespace {

constexpr std::string_view header_id = "\x60\xEA";
constexpr std::size_t longest_basic_header = 2600;  // arj reads no larger one
constexpr std::size_t fixed_part = 30;              // of a basic header, before its extra data

// Basic header fields.
constexpr std::size_t at_flags = 4;
constexpr std::size_t at_method = 5;  // of a member; the security version in the main header
constexpr std::size_t at_file_type = 6;
constexpr std::size_t at_compressed_size = 12;
constexpr std::size_t at_original_size = 16;
constexpr std::size_t at_last_chapter = 29;  // of the main header

constexpr std::uint8_t volume_flag = 0x04;   // continued in the next volume
constexpr std::uint8_t extfile_flag = 0x08;  // begun in the previous volume

enum FileType : std::uint8_t {
    Binary = 0,
    Text = 1,
    MainHeader = 2,
    Folder = 3,
    UnixSpecial = 6,
};

// In a special file's extended header ('U'): its kind in the top three bits of the third byte,
// the length of its data in the rest, or (all five bits set) in the two bytes after it.
constexpr std::uint8_t hard_link = 1;
constexpr std::uint8_t symbolic_link = 2;
constexpr std::uint8_t long_data = 0x1F;

std::uint32_t le(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | std::uint8_t(bytes[at + i]);
    return value;
}

std::uint32_t crc32_of(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> out{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t crc = i;
            for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
            out[i] = crc;
        }
        return out;
    }();
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) crc = table[(crc ^ std::uint8_t(c)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// An open archive file, read where its headers say.
class Archive {
public:
    explicit Archive(int fd) : fd_(fd) {
        struct stat info {};
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
            size_ = std::uint64_t(info.st_size);
        }
    }

    std::uint64_t size() const { return size_; }

    // Reads `count` bytes at `at`; false unless all of them came.
    bool read(std::uint64_t at, std::size_t count, std::string& out) const {
        if (at > size_ || count > size_ - at) return false;
        return read_at(fd_, at, count, out);
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

struct Header {
    std::string basic;  // empty for the end mark
    std::vector<std::string> extended;
    std::uint64_t data_at = 0;  // just after the headers
};

// The header at `at`, each part checked against its CRC; none when it is not there whole.
std::optional<Header> header_at(const Archive& archive, std::uint64_t at) {
    std::string bytes;
    if (!archive.read(at, 4, bytes) || std::string_view(bytes).substr(0, 2) != header_id) {
        return std::nullopt;
    }
    Header header;
    const std::size_t basic_size = le(bytes, 2, 2);
    if (basic_size == 0) {
        header.data_at = at + 4;
        return header;
    }
    if (basic_size < fixed_part || basic_size > longest_basic_header ||
        !archive.read(at + 4, basic_size + 4, bytes) ||
        crc32_of(std::string_view(bytes).substr(0, basic_size)) != le(bytes, basic_size, 4)) {
        return std::nullopt;
    }
    header.basic = bytes.substr(0, basic_size);
    std::uint64_t next = at + 4 + basic_size + 4;
    for (;;) {
        if (!archive.read(next, 2, bytes)) return std::nullopt;
        const std::size_t size = le(bytes, 0, 2);
        next += 2;
        if (size == 0) break;
        if (!archive.read(next, size + 4, bytes) ||
            crc32_of(std::string_view(bytes).substr(0, size)) != le(bytes, size, 4)) {
            return std::nullopt;
        }
        header.extended.push_back(bytes.substr(0, size));
        next += size + 4;
    }
    header.data_at = next;
    return header;
}

bool is_main_header(const std::optional<Header>& header) {
    return header && header->basic.size() > at_file_type &&
           std::uint8_t(header->basic[at_file_type]) == MainHeader;
}

bool main_header_at(int fd, std::uint64_t at) {
    return is_main_header(header_at(Archive(fd), at));
}

// A special file's kind and data from its 'U' extended header.
bool read_special(const std::vector<std::string>& extended, Member& member) {
    for (const std::string& data : extended) {
        if (data.size() < 3 || data[0] != 'U') continue;
        const std::uint8_t kind = std::uint8_t(data[2]) >> 5;
        std::size_t length = std::uint8_t(data[2]) & long_data;
        std::size_t start = 3;
        if (length == long_data) {
            if (data.size() < 5) return false;
            length = le(data, 3, 2);
            start = 5;
        }
        if (data.size() - start < length) return false;
        if (kind == hard_link || kind == symbolic_link) {
            member.is_link = true;
            member.target = data.substr(start, length);
        } else {
            member.special = true;
        }
        return true;
    }
    member.special = true;
    return true;
}

}  // namespace

std::optional<ArjArchive> read_arj_archive(int fd) {
    const Archive archive(fd);
    const std::uint64_t end = std::min(archive.size(), arj_main_header_search_bytes);
    const std::optional<std::uint64_t> main_at = find_bytes(fd, 0, end, header_id, main_header_at);
    if (!main_at) return std::nullopt;
    const std::optional<Header> main = header_at(archive, *main_at);
    if (!is_main_header(main)) return std::nullopt;  // a range that could not be read
    ArjArchive out;
    out.main_at = *main_at;
    out.main = main->basic;
    for (std::uint64_t at = main->data_at;;) {
        const std::optional<Header> header = header_at(archive, at);
        if (!header) {
            out.problem = "a header is damaged or cut short";
            return out;
        }
        if (header->basic.empty()) {
            out.end = header->data_at;
            return out;
        }
        const std::string_view basic = header->basic;
        const std::size_t first_size = std::uint8_t(basic[0]);
        const std::size_t name_end = basic.find('\0', first_size);
        if (first_size < fixed_part || first_size > basic.size() ||
            name_end == std::string_view::npos) {
            out.problem = "a header is damaged";
            return out;
        }
        ArjEntry entry;
        entry.name = std::string(basic.substr(first_size, name_end - first_size));
        entry.flags = std::uint8_t(basic[at_flags]);
        entry.method = std::uint8_t(basic[at_method]);
        entry.file_type = std::uint8_t(basic[at_file_type]);
        entry.data_at = header->data_at;
        entry.compressed_bytes = le(basic, at_compressed_size, 4);
        entry.original_bytes = le(basic, at_original_size, 4);
        entry.extended = header->extended;
        if (entry.compressed_bytes > archive.size() - header->data_at) {
            out.problem = entry.name + " is cut short";
            return out;
        }
        at = header->data_at + entry.compressed_bytes;
        out.entries.push_back(std::move(entry));
    }
}

std::optional<std::vector<Member>> read_arj_members(const std::string& path) {
    const OpenFile file(path, false);
    const std::optional<ArjArchive> archive = read_arj_archive(file.fd);
    if (!archive || !archive->problem.empty() || archive->main.size() <= at_last_chapter ||
        (std::uint8_t(archive->main[at_flags]) & volume_flag) != 0 ||
        archive->main[at_last_chapter] != 0) {
        return std::nullopt;
    }
    std::vector<Member> members;
    for (const ArjEntry& entry : archive->entries) {
        if ((entry.flags & (volume_flag | extfile_flag)) != 0) return std::nullopt;
        Member member{entry.name};
        switch (entry.file_type) {
            case Binary:
            case Text:
                break;
            case Folder:
                if (member.name.empty() || member.name.back() != '/') member.name += '/';
                break;
            case UnixSpecial:
                // Its data, if any, would be written by arj, yet by nothing here.
                if (entry.compressed_bytes != 0 || entry.original_bytes != 0 ||
                    !read_special(entry.extended, member)) {
                    return std::nullopt;
                }
                break;
            default:
                return std::nullopt;
        }
        members.push_back(std::move(member));
    }
    return members;
}

}  // namespace standin
