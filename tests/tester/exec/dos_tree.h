#pragma once
// A temporary DOS drive tree for the tests of child programs: drive C: and drive Z: on two
// temporary folders, the test child program copied in under DOS names, and the DOS file
// services over them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs_posix.h"

namespace testing_exec {

namespace fs = std::filesystem;

class DosTree {
public:
    DosTree() {
        std::string pattern = (fs::temp_directory_path() / "siever-exec-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        fs::create_directories(c_path("WORK"));
        fs::create_directories(z_path(""));
    }
    ~DosTree() {
        std::error_code ignored;
        fs::permissions(z_path(""), fs::perms::owner_all, ignored);
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    DosTree(const DosTree&) = delete;
    DosTree& operator=(const DosTree&) = delete;

    // Host paths below drive C: and drive Z: ("WORK/FILE.ZIP").
    std::string c_path(const std::string& below) const { return root_ + "/c/" + below; }
    std::string z_path(const std::string& below) const { return root_ + "/z/" + below; }
    std::string drives_setting() const { return "C=" + root_ + "/c;Z=" + root_ + "/z"; }

    // Puts the test child program at a host path, with its execute bits.
    static void install_child(const std::string& host_path) {
        fs::create_directories(fs::path(host_path).parent_path());
        fs::copy_file(SIEVER_TEST_CHILD, host_path, fs::copy_options::overwrite_existing);
        fs::permissions(host_path,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    static void write_file(const std::string& host_path, const std::string& text) {
        fs::create_directories(fs::path(host_path).parent_path());
        std::ofstream(host_path, std::ios::binary) << text;
    }
    static std::string read_file(const std::string& host_path) {
        std::ifstream in(host_path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The DOS file services over the tree, current directory C:\WORK.
    dos::DosFiles& files() {
        if (!files_) {
            std::string problem;
            drives_ = dos::DriveMap::parse(drives_setting(), "", "", problem);
            EXPECT_TRUE(drives_) << problem;
            files_.emplace(*drives_, host_);
            EXPECT_EQ(files_->start_directories("C:\\WORK", ""), dos::Error::None);
        }
        return *files_;
    }
    dos::DriveMap& drives() {
        files();
        return *drives_;
    }

private:
    std::string root_;
    std::optional<dos::DriveMap> drives_;
    dos::PosixHostFileSystem host_;
    std::optional<dos::DosFiles> files_;
};

}  // namespace testing_exec
