#pragma once
// The host file layer on POSIX (Linux): openat with O_NOFOLLOW for every component, below a
// descriptor of the drive's root, and the DOS attributes in the `user.DOSATTRIB` extended
// attribute as Samba writes it.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/host/fault_injection.h"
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
    int remove_known_file(const std::string& root, const HostPath& path) override;
    int rename(const std::string& root, const HostPath& from, const HostPath& to) override;
    int replace(const std::string& root, const HostPath& from, const HostPath& to) override;
    int make_directory(const std::string& root, const HostPath& path) override;
    int remove_directory(const std::string& root, const HostPath& path) override;
    int set_owner_write(const std::string& root, const HostPath& path, bool on) override;
    int get_dos_attrib(const std::string& root, const HostPath& path, int& bits) override;
    int set_dos_attrib(const std::string& root, const HostPath& path, int bits) override;
    std::string host_path(const std::string& root, const HostPath& path) const override;
    void trust_kept_folders(bool on) override { trusted_ = on; }
    void forget_kept_folders() override { folders_.clear(); }

private:
    // The fault a test asked for at this operation on `path` (0: none).
    int fault_at(FaultOp op, const std::string& root, const HostPath& path) const;
    // A file's removal; `only_writable`: a file without the owner's write bit is refused.
    int remove_file(const std::string& root, const HostPath& path, bool only_writable);
    // A folder descriptor (O_PATH) kept between operations, with the folder it was opened on.
    struct CachedFolder {
        ~CachedFolder();
        int fd = -1;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    // The folder descriptor one operation works through: the root's own, or one the cache
    // keeps alive for as long as the operation holds it.
    class FolderRef {
    public:
        int get() const { return fd_; }
        void borrow(int fd) {
            kept_.reset();
            fd_ = fd;
        }
        void share(std::shared_ptr<const CachedFolder> kept) {
            fd_ = kept->fd;
            kept_ = std::move(kept);
        }

    private:
        std::shared_ptr<const CachedFolder> kept_;
        int fd_ = -1;
    };
    static constexpr std::size_t kept_folders = 32;

    // A descriptor of the root folder, opened once per root (close-on-exec).
    int root_fd(const std::string& root, int& fd);
    // Opens the first `count` components of `path` below `base` one by one, never following a
    // link; the last one readable when `listable`. The descriptor is the caller's.
    static int walk(int base, const HostPath& path, std::size_t count, bool listable, int& fd);
    // The cached folder of `key` (root, NUL, relative path from `relative_at` on) when the
    // relative path still leads to that very folder; -1 (and the entry dropped) otherwise.
    int cached_folder(int base, const std::string& key, std::size_t relative_at, FolderRef& out,
                      struct stat* seen);
    // The folder of the first `count` components of `path` (the root for none); `seen`, when
    // given, gets its stat.
    int folder_ref(const std::string& root, const HostPath& path, std::size_t count, FolderRef& out,
                   struct stat* seen = nullptr);
    // A readable descriptor of the folder `folder` itself, the caller's to close.
    int open_listable(const std::string& root, const HostPath& folder, int& fd);
    // The folder holding the last component of a non-empty `path`, whose name must be usable.
    int open_parent(const std::string& root, const HostPath& path, FolderRef& out);
    // Opens a file or folder itself to read or change its mode and attributes.
    int open_entry(const std::string& root, const HostPath& path, int& fd, HostKind& kind);

    std::map<std::string, int> roots_;
    // Folders two or more components deep by root and relative path: the walk to one of them
    // becomes a single check that the path still leads there.
    std::unordered_map<std::string, std::shared_ptr<const CachedFolder>> folders_;
    bool trusted_ = false;
};

// Renames `from` in one folder to `to` in another (or the same) without ever replacing an
// entry there: a hard link claims the new name (EEXIST when it is taken), then the old name
// goes. For file systems whose rename cannot refuse to replace. A folder, or a file system
// without hard links, falls back to a look at the name before a plain rename.
int rename_by_link(int from_folder, const char* from, int to_folder, const char* to);

// Samba's text of the DOS attributes: "0x" and two hex digits; parsing takes the leading
// "0x" + hex digits of the value (newer Samba versions put more after a NUL).
std::string format_dos_attrib(int bits);
int parse_dos_attrib(const char* value, int length);

}  // namespace dos
