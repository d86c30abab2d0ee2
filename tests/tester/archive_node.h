#pragma once
// A PCBoard node whose tester uses the real stand-ins on drive Z: (archivers and SCAN.EXE),
// with uploads made by the host archivers from folders that a test fills.

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "tests/standins/archive_kinds.h"
#include "tests/support/siever_node.h"

namespace test_support {

namespace fs = std::filesystem;

// The EICAR test file, put together at run time so that no scanner flags this source.
inline std::string eicar() {
    return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-" + "ANTIVIRUS-TEST-" +
           "FILE!$H+H*";
}

inline const standin_test::ArchiveKind& archive_kind(const std::string& name) {
    for (const standin_test::ArchiveKind& kind : standin_test::archive_kinds()) {
        if (kind.name == name) return kind;
    }
    return standin_test::archive_kinds().front();
}

class ArchiveNode : public SieverNode {
protected:
    ArchiveNode() {
        config[3] = "C:\\PCB\\VIRUS";  // virus holding directory
        config[4] = "Z:\\";            // archiver locations
        config[6] = "Z:\\";
        config[8] = "Z:\\";
        config[7] = config[9] = "Y";  // accept LHA and ARJ
        config[15] = "Z:\\SCAN.EXE";
        config[18] = "3650";  // files up to ten years old
        config[25] = "0";
        tree.make_folder("PCB/VIRUS");
        environment["DOS_SCAN_DB"] = std::string(SIEVER_DOS_DIR) + "/eicar.hdb";
        environment["DOS_CONSOLE_LOG"] = tree.root() + "/console";
    }

    // A host folder below the tree's root (not on the drive) where an archive's members are
    // laid out; `days_old` dates a file that many days back.
    fs::path source(const std::string& name = "src") const { return fs::path(tree.root()) / name; }
    void member(const std::string& relative, const std::string& content, int days_old = 1,
                const std::string& folder = "src") const {
        const fs::path path = source(folder) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        const std::time_t when = std::time(nullptr) - std::time_t(days_old) * 86400;
        const utimbuf times{when, when};
        ::utime(path.c_str(), &times);
    }
    // Packs the source folder with the host archiver into a host file.
    void pack(const std::string& kind, const fs::path& archive,
              const std::string& folder = "src") const {
        fs::create_directories(archive.parent_path());
        const standin_test::Ran packed =
            standin_test::host_pack(archive_kind(kind), source(folder), archive);
        ASSERT_EQ(packed.code, 0) << packed.output;
    }
    // The upload C:\UP\<name> packed from the source folder, with its listing entry.
    void pack_upload(const std::string& kind, const std::string& name) {
        pack(kind, tree.host("UP/" + name));
        tree.write_file("PCB/UPDESC.1", listing_entry(name, "A caller's description"));
    }
    static std::string listing_entry(const std::string& name, const std::string& text) {
        return padded(name, 14) + padded("      7", 7) + "  01-01-94  " + text + "\r\n";
    }
    std::string upload_line_for(const std::string& name, const std::string& mode = "UPLOAD") const {
        return "SVR.CFG C:\\UP\\" + name + " " + mode + " UPDESC.1 /L";
    }
    std::string console() const { return read_host_file(tree.root() + "/console"); }
    std::vector<std::string> members(const std::string& kind, const std::string& relative) const {
        return standin_test::host_members(archive_kind(kind), tree.host(relative));
    }
};

}  // namespace test_support
