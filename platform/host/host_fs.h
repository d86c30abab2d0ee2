#pragma once
// The narrow host file layer under the DOS file services: every operation walks a path
// component by component with openat and O_NOFOLLOW below a drive's root, so nothing can leave
// the drive, not even through a race. The POSIX implementation is host_fs_posix.cpp; a test may
// put another implementation behind the same interface.
//
// Paths are given as the drive's host root plus the host names below it (`HostPath`). The DOS
// layer has already folded "." and ".." and chosen the host spelling; a component that is
// empty, ".", ".." or holds '/' or a NUL byte never names anything (ENOENT). A link on the way
// or at the end is never followed. Results are POSIX errno values, 0 for success, whichever
// implementation stands behind the interface.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dos {

class WorkFolder;

using HostPath = std::vector<std::string>;

// The text that tells a path below a root from every other: the root, then "/" and each name.
std::string host_path_key(const std::string& root, const HostPath& path);

enum class HostKind { File, Directory, Link, Special };

// Bits of the `user.DOSATTRIB` extended attribute kept by the host (Samba's "0x" + hex form).
constexpr int no_dos_attrib = -1;

struct HostStat {
    HostKind kind = HostKind::File;
    std::uint64_t size_bytes = 0;
    std::int64_t modified_s = 0;  // modification time, seconds since the epoch
    std::int64_t changed_ns = 0;  // status change time, nanoseconds (validates listing caches)
    bool owner_write = true;      // the owner write bit: clear means read-only
    std::uint64_t device = 0;     // device and inode tell two opens of one file
    std::uint64_t inode = 0;
};

struct HostEntry {
    std::string name;
    HostKind kind = HostKind::File;
};

// A folder's entries as a caching layer keeps them (see host_fs_cache.h). A listing that is kept
// has a `version` of its own, never given to another listing of any folder, and keeps it while
// the folder is unchanged; 0 means it is not kept. An entry the layer saw go keeps its place
// with an empty name, and the listing then says which one went since which version.
struct HostListing {
    std::vector<HostEntry> entries;
    std::uint64_t version = 0;
    std::uint64_t previous = 0;  // when not 0: this is that version less the entry `dropped`
    std::size_t dropped = 0;
};

// What a folder listing with dates and attributes needs of one entry.
struct HostEntryState {
    int error = 0;  // 0, or the errno of the entry (ENOENT: gone meanwhile)
    HostStat stat;
    int dos_attrib = no_dos_attrib;
};

// An open regular file. Reads and writes take their offset; the DOS layer keeps positions.
class HostFile {
public:
    virtual ~HostFile() = default;  // closes the file
    // `done` gets the bytes moved; a short count at the end of the file or a full disk is no
    // error.
    virtual int read_at(std::uint64_t offset, void* buffer, int count, int& done) = 0;
    virtual int write_at(std::uint64_t offset, const void* data, int count, int& done) = 0;
    virtual int stat(HostStat& out) = 0;
    virtual int truncate(std::uint64_t size_bytes) = 0;
    virtual int set_modified(std::int64_t modified_s) = 0;
    // `bits` gets no_dos_attrib when the file has no such attribute.
    virtual int get_dos_attrib(int& bits) = 0;
    virtual int set_dos_attrib(int bits) = 0;
};

class HostFileSystem {
public:
    virtual ~HostFileSystem() = default;

    // The entry itself, a link or special file included (never followed).
    virtual int stat(const std::string& root, const HostPath& path, HostStat& out) = 0;
    // Every entry of a folder but "." and "..", in no particular order.
    virtual int list(const std::string& root, const HostPath& folder,
                     std::vector<HostEntry>& out) = 0;
    // The same as a listing that may be shared with a caching layer: this form lists afresh and
    // keeps nothing (version 0).
    virtual int list_kept(const std::string& root, const HostPath& folder,
                          std::shared_ptr<const HostListing>& out);
    // What list_kept keeps of the folder whose host_path_key is `key` when it gives it without
    // a look at the host (the drives are held, see trust_kept_folders, and nothing has changed
    // the folder since it was listed); else false. The key lets a caller that walks a path make
    // it step by step. This form keeps nothing.
    virtual bool held_listing(const std::string& key, std::shared_ptr<const HostListing>& out) {
        (void)key;
        (void)out;
        return false;
    }
    // The stat and DOS attribute bits of entries of one folder, one state for each name in
    // order (links and special files have no attribute bits). The result is the error of
    // reaching the folder itself. This form visits each entry by stat and get_dos_attrib; an
    // implementation may do it with the folder opened once.
    virtual int stat_entries(const std::string& root, const HostPath& folder,
                             const std::vector<std::string>& names,
                             std::vector<HostEntryState>& out);
    // Opens a regular file; anything else (folder, link, special file) gives EACCES without
    // being opened, so nothing blocks.
    virtual int open(const std::string& root, const HostPath& path, bool writable,
                     std::unique_ptr<HostFile>& out) = 0;
    // Creates a regular file for reading and writing (`exclusive`: it must not exist, else
    // EEXIST), or truncates an existing regular one. `owner_write` false makes it read-only.
    virtual int create(const std::string& root, const HostPath& path, bool exclusive,
                       bool owner_write, std::unique_ptr<HostFile>& out) = 0;
    // Removes a file, a link (not its target) or a special file; a folder gives EISDIR.
    virtual int remove(const std::string& root, const HostPath& path) = 0;
    // `remove`, unless the owner write bit is clear (EACCES, nothing removed): one walk where
    // `stat` and `remove` take two.
    virtual int remove_writable(const std::string& root, const HostPath& path);
    // Removes what the caller knows to be a writable regular file (the services holding the
    // drives, from a listing of their own): no look at it first.
    virtual int remove_known_file(const std::string& root, const HostPath& path) {
        return remove(root, path);
    }
    // Renames within one root; the target must not exist (EEXIST) unless it is the same entry
    // spelled otherwise.
    virtual int rename(const std::string& root, const HostPath& from, const HostPath& to) = 0;
    // Puts the regular file `from` in the place of `to` in one step: `to`, when it exists, must
    // be a regular file, and is replaced whole or not at all.
    virtual int replace(const std::string& root, const HostPath& from, const HostPath& to) {
        (void)root;
        (void)from;
        (void)to;
        return ENOSYS;
    }
    virtual int make_directory(const std::string& root, const HostPath& path) = 0;
    virtual int remove_directory(const std::string& root, const HostPath& path) = 0;
    // For files and folders only; links and special files give EACCES.
    virtual int set_owner_write(const std::string& root, const HostPath& path, bool on) = 0;
    // `bits` gets no_dos_attrib when there is none (links and special files never have one).
    virtual int get_dos_attrib(const std::string& root, const HostPath& path, int& bits) = 0;
    // ENOTSUP where the file system keeps no extended attributes; no_dos_attrib removes it.
    virtual int set_dos_attrib(const std::string& root, const HostPath& path, int bits) = 0;
    // Work folders (platform/host/work_folder.h) below a drive: made and locked in `folder`;
    // a held one removed with all it holds; a leftover of an ended program removed. These
    // forms work on the host path text and forget the kept folders after a removal.
    virtual int make_work_folder(const std::string& root, const HostPath& folder,
                                 const std::string& name, std::unique_ptr<WorkFolder>& out);
    virtual void drop_work_folder(const std::string& root, const HostPath& path,
                                  std::unique_ptr<WorkFolder> held);
    virtual int remove_leftover_work_folder(const std::string& root, const HostPath& folder,
                                            const std::string& name);
    // On: folders an implementation keeps open between calls serve without a check that
    // their paths still lead to them. The caller promises that nothing but itself changes the
    // folders meanwhile, and calls forget_kept_folders when something else may have (a child
    // program ran). The implementation forgets them itself when it renames or removes.
    virtual void trust_kept_folders(bool on) { (void)on; }
    virtual void forget_kept_folders() {}
    // The host path text (for handing a file to a host program); no check is made.
    virtual std::string host_path(const std::string& root, const HostPath& path) const = 0;
};

}  // namespace dos
