#pragma once
// The host file layer on POSIX (Linux): openat with O_NOFOLLOW for every component, below a
// descriptor of the drive's root, and the DOS attributes in the `user.DOSATTRIB` extended
// attribute as Samba writes it.

#include <map>
#include <string>

#include "platform/host/host_fs.h"

namespace dos {

class PosixHostFileSystem final : public HostFileSystem {
public:
    PosixHostFileSystem() = default;
    ~PosixHostFileSystem() override;
    PosixHostFileSystem(const PosixHostFileSystem&) = delete;
    PosixHostFileSystem& operator=(const PosixHostFileSystem&) = delete;

    int stat(const std::string& root, const HostPath& path, HostStat& out) override;
    int list(const std::string& root, const HostPath& folder, std::vector<HostEntry>& out) override;
    // The folder is opened once; each entry costs an fstatat and, for files and folders, an
    // lgetxattr through the folder's descriptor in /proc (an open of the entry without /proc).
    int stat_entries(const std::string& root, const HostPath& folder,
                     const std::vector<std::string>& names,
                     std::vector<HostEntryState>& out) override;
    int open(const std::string& root, const HostPath& path, bool writable,
             std::unique_ptr<HostFile>& out) override;
    int create(const std::string& root, const HostPath& path, bool exclusive, bool owner_write,
               std::unique_ptr<HostFile>& out) override;
    int remove(const std::string& root, const HostPath& path) override;
    int remove_writable(const std::string& root, const HostPath& path) override;
    int rename(const std::string& root, const HostPath& from, const HostPath& to) override;
    int make_directory(const std::string& root, const HostPath& path) override;
    int remove_directory(const std::string& root, const HostPath& path) override;
    int set_owner_write(const std::string& root, const HostPath& path, bool on) override;
    int get_dos_attrib(const std::string& root, const HostPath& path, int& bits) override;
    int set_dos_attrib(const std::string& root, const HostPath& path, int bits) override;
    std::string host_path(const std::string& root, const HostPath& path) const override;

private:
    // A descriptor of the root folder, opened once per root (close-on-exec).
    int root_fd(const std::string& root, int& fd);
    // Opens the folder holding the last component of `path` (or the folder `path` itself when
    // `whole` is set); the descriptor is the caller's to close.
    int open_folder(const std::string& root, const HostPath& path, bool whole, bool listable,
                    int& fd);
    // Opens the folder holding the last component of a non-empty `path`, whose name must be
    // usable.
    int open_parent(const std::string& root, const HostPath& path, int& fd);
    // Opens a file or folder itself to read or change its mode and attributes.
    int open_entry(const std::string& root, const HostPath& path, int& fd, HostKind& kind);

    std::map<std::string, int> roots_;
};

// Samba's text of the DOS attributes: "0x" and two hex digits; parsing takes the leading
// "0x" + hex digits of the value (newer Samba versions put more after a NUL).
std::string format_dos_attrib(int bits);
int parse_dos_attrib(const char* value, int length);

}  // namespace dos
