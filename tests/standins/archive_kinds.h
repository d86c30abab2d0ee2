#pragma once
// The three archive kinds as the stand-ins see them: their DOS command texts, and how the host
// archivers make and list a test archive.

#include <cstdint>
#include <string>
#include <vector>

#include "standins/shared/members.h"
#include "tests/standins/standin_fixture.h"

namespace standin_test {

struct ArchiveKind {
    std::string name;                                     // "ZIP"
    std::string extension;                                // ".ZIP"
    std::string reader;                                   // stand-in that tests and unpacks
    std::string writer;                                   // stand-in that adds and deletes
    std::vector<std::string> test, extract, add, remove;  // command words before the operands
};

inline void PrintTo(const ArchiveKind& kind, std::ostream* out) {
    *out << kind.name;
}

inline const std::vector<ArchiveKind>& archive_kinds() {
    static const std::vector<ArchiveKind> kinds = {
        {"ZIP",
         ".ZIP",
         "PKUNZIP.EXE",
         "PKZIP.EXE",
         {"-t"},
         {"-o", "-d"},
         {"-ex", "-a", "-k", "-p", "-r"},
         {"-d"}},
        {"ARJ",
         ".ARJ",
         "ARJ.EXE",
         "ARJ.EXE",
         {"t", "-y"},
         {"x", "-y"},
         {"a", "-y", "-s1", "-r"},
         {"d", "-y"}},
        {"LHA",
         ".LZH",
         "LHA.EXE",
         "LHA.EXE",
         {"t", "-m"},
         {"x", "-m1"},
         {"a", "-m", "-r"},
         {"d", "-m"}},
    };
    return kinds;
}

inline std::vector<std::string> words(std::vector<std::string> front,
                                      const std::vector<std::string>& operands) {
    front.insert(front.end(), operands.begin(), operands.end());
    return front;
}

// Packs everything in `source` into `archive` with the host archiver itself.
inline Ran host_pack(const ArchiveKind& kind, const fs::path& source, const fs::path& archive) {
    if (kind.name == "ZIP") return host_tool("zip", {"-q", "-r", archive.string(), "."}, source);
    if (kind.name == "ARJ") return host_tool("arj", {"a", "-y", "-r", archive.string()}, source);
    std::vector<std::string> arguments = {"a", archive.string()};
    for (const auto& entry : fs::directory_iterator(source)) {
        arguments.push_back(entry.path().filename().string());
    }
    return host_tool("jlha", arguments, source);
}

// The bytes of the members of `archive`, a whole archive made by the host archiver, without the
// archive's own header or end: what could be put into another archive of the kind.
inline std::string member_bytes(const ArchiveKind& kind, const std::string& archive) {
    const auto little = [&](std::size_t at, int size) {
        std::uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i) value = value << 8 | std::uint8_t(archive[at + i]);
        return std::size_t(value);
    };
    // ZIP: the local entries, up to the central directory that the end record places.
    if (kind.name == "ZIP") return archive.substr(0, little(archive.size() - 22 + 16, 4));
    // ARJ: behind the archive's header (id, size, header, CRC, no extended header), before the
    // end mark's four bytes.
    if (kind.name == "ARJ") {
        const std::size_t first = 4 + little(2, 2) + 4 + 2;
        return archive.substr(first, archive.size() - 4 - first);
    }
    return archive.substr(0, archive.size() - 1);  // LHA: before the end mark's zero byte
}

// The file members (folders left out) as the host archiver lists them, sorted.
inline std::vector<std::string> host_members(const ArchiveKind& kind, fs::path archive) {
    // arj and zip would list NAME.ARJ or NAME.ZIP for a name without extension.
    if (!archive.has_extension()) {
        const fs::path copy = archive.parent_path().parent_path() / ("LISTED" + kind.extension);
        fs::copy_file(archive, copy, fs::copy_options::overwrite_existing);
        archive = copy;
    }
    std::vector<standin::Member> members;
    if (kind.name == "ZIP") {
        members = standin::parse_zip_names(
            host_tool("unzip", {"-Z1", "-UU", archive.string()}, archive.parent_path()).output);
    } else if (kind.name == "ARJ") {
        members = standin::parse_arj_listing(
            host_tool("arj", {"v", "-y", archive.string()}, archive.parent_path()).output);
    } else {
        // jlha shows the names as stored (lhasa shows names in capitals in lower case).
        members = standin::parse_lhasa_listing(
            host_tool("jlha", {"l", archive.string()}, archive.parent_path()).output);
    }
    std::vector<std::string> names;
    for (const standin::Member& member : members) {
        if (!member.name.empty() && member.name.back() != '/') names.push_back(member.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace standin_test
