#pragma once
// A scoped temporary drive tree for tests: fresh host folders for C: (writable), D: (read-only)
// and Z:, the drive map over them, the POSIX host layer and DOS file services. Everything is
// removed when it goes out of scope.

#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs_posix.h"

namespace test_support {

class TempDrive {
public:
    TempDrive();
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    // The host folder holding the drive folders "c", "d" and "z".
    const std::string& root() const { return root_; }
    // Host path of `relative` ("WORK/a.txt") below the folder of drive `letter`.
    std::string host(std::string_view relative, char letter = 'C') const;
    // DOS_DRIVES text of the tree (for a program run on it).
    std::string drives_setting() const { return setting_; }

    // Host-side helpers on paths below drive `letter` (folders on the way are made).
    void write_file(std::string_view relative, std::string_view content, char letter = 'C') const;
    std::string read_file(std::string_view relative, char letter = 'C') const;
    void make_folder(std::string_view relative, char letter = 'C') const;
    bool exists(std::string_view relative, char letter = 'C') const;

    dos::DriveMap& drives() { return *drives_; }
    dos::PosixHostFileSystem& host_fs() { return host_fs_; }
    dos::DosFiles& files() { return *files_; }
    // Fresh DOS file services over the same tree, as another process would see it.
    std::unique_ptr<dos::DosFiles> another_view();

private:
    std::string root_;
    std::string setting_;
    std::unique_ptr<dos::DriveMap> drives_;
    dos::PosixHostFileSystem host_fs_;
    std::unique_ptr<dos::DosFiles> files_;
};

}  // namespace test_support
