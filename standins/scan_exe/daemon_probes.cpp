#include "standins/scan_exe/daemon_probes.h"

#include <array>
#include <cstdint>

#include "standins/scan_exe/md5_twins.h"

namespace scan_exe {

namespace {

constexpr std::array<std::uint32_t, 256> crc32_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
    return table;
}();

std::uint32_t crc32_of(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : bytes) crc = crc32_table[(crc ^ c) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put_le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// 1 January 2024, 00:00, as a DOS date and time.
constexpr std::uint32_t dos_stamp = (44u << 25) | (1u << 21) | (1u << 16);

// A ZIP archive of one stored member; an encrypted member carries the 12 bytes of its
// encryption header before the data.
std::string stored_zip(const std::string& name, const std::string& data, bool encrypted) {
    const std::string stored = encrypted ? std::string(12, '\x5A') + data : data;
    std::string common;  // version needed .. extra length, the same in both headers
    put_le(common, 20, 2);
    put_le(common, encrypted ? 1 : 0, 2);
    put_le(common, 0, 2);  // stored
    put_le(common, dos_stamp, 4);
    put_le(common, crc32_of(data), 4);
    put_le(common, std::uint32_t(stored.size()), 4);
    put_le(common, std::uint32_t(data.size()), 4);
    put_le(common, std::uint32_t(name.size()), 2);
    put_le(common, 0, 2);
    std::string out;
    put_le(out, 0x04034B50, 4);
    out += common + name + stored;
    const std::uint32_t directory_at = std::uint32_t(out.size());
    std::string directory;
    put_le(directory, 0x02014B50, 4);
    put_le(directory, 20, 2);  // made by MS-DOS
    directory += common;
    put_le(directory, 0, 4);  // comment length, disk
    put_le(directory, 0, 2);  // internal attributes
    put_le(directory, 0, 4);  // external attributes
    put_le(directory, 0, 4);  // offset of the local header
    directory += name;
    out += directory;
    put_le(out, 0x06054B50, 4);
    put_le(out, 0, 4);  // disks
    put_le(out, 1, 2);
    put_le(out, 1, 2);
    put_le(out, std::uint32_t(directory.size()), 4);
    put_le(out, directory_at, 4);
    put_le(out, 0, 2);  // comment length
    return out;
}

// One ARJ header: the basic header (its fixed part, then the name and an empty comment), its
// CRC and no extended header.
std::string arj_header(const std::string& fixed, const std::string& name) {
    const std::string basic = fixed + name + '\0' + '\0';
    std::string out = "\x60\xEA";
    put_le(out, std::uint32_t(basic.size()), 2);
    out += basic;
    put_le(out, crc32_of(basic), 4);
    put_le(out, 0, 2);
    return out;
}

// An ARJ archive of one stored member marked as garbled (encrypted), as arj -g writes it.
std::string garbled_arj(const std::string& name, const std::string& data) {
    constexpr unsigned garbled = 0x01;
    std::string main;
    main += std::string{30, 11, 1, 0, char(garbled), 0, 2, 0};  // size .. file type, reserved
    put_le(main, dos_stamp, 4);                                 // created
    put_le(main, dos_stamp, 4);                                 // changed
    put_le(main, 0, 4);                                         // archive size
    put_le(main, 0, 4);                                         // security envelope position
    put_le(main, 0, 2);                                         // file spec position
    put_le(main, 0, 2);                                         // security envelope length
    main += std::string{1, 0};                                  // encryption version, chapter
    std::string file;
    file += std::string{30, 11, 1, 0, char(garbled), 0, 0, 0};  // stored, binary
    put_le(file, dos_stamp, 4);
    put_le(file, std::uint32_t(data.size()), 4);  // packed
    put_le(file, std::uint32_t(data.size()), 4);  // original
    put_le(file, crc32_of(data), 4);
    put_le(file, 0, 2);         // file spec position
    put_le(file, 0x20, 2);      // DOS attributes: archive
    file += std::string{0, 0};  // chapters
    return arj_header(main, "PROBE.ARJ") + arj_header(file, name) + data + "\x60\xEA" +
           std::string(2, '\0');
}

// The EICAR test file, put together here so that no scanner takes this program for it.
std::string eicar() {
    return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-" + "ANTIVIRUS-TEST-" +
           "FILE!$H+H*";
}

// Archives in archives, `probe_nesting` deep, around a line of text.
std::string nested_archives() {
    std::string inner = "probe\r\n";
    std::string name = "PROBE.TXT";
    for (int level = probe_nesting; level >= 1; --level) {
        inner = stored_zip(name, inner, false);
        name = "L" + std::to_string(level) + ".ZIP";
    }
    return inner;
}

}  // namespace

std::vector<DaemonProbe> daemon_probes() {
    const std::string text = "probe\r\n";
    const std::string depth = std::to_string(probe_nesting);
    return {
        {"the EICAR test file", "virus signatures in its DatabaseDirectory", {}, eicar()},
        {"an encrypted ARJ member",
         "garbled.cdb in its DatabaseDirectory",
         {},
         garbled_arj("PROBE.TXT", text)},
        {"an encrypted ZIP member",
         "AlertEncryptedArchive yes",
         {},
         stored_zip("PROBE.TXT", text, true)},
        {"archives nested " + depth + " deep",
         "AlertExceedsMax yes and a MaxRecursion of at most " + depth,
         {},
         nested_archives()},
        {"a file with the MD5 of a clean one it saw before",
         "DisableCache yes, and samemd5.hsb in its DatabaseDirectory", md5_twin(false),
         md5_twin(true)},
    };
}

}  // namespace scan_exe
