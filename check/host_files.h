#pragma once
// The file operations of siever-check on the host side: copying an upload into a run's node and
// back, putting a file under a free name without ever writing over another, removing a run's
// folder, and noting what a folder holds so that a file siever put there can be found.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "check/dos_name.h"

namespace check {

// What tells a file apart from its former self.
struct FileMark {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size_bytes = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const FileMark&) const = default;
};

// The mark of a regular file (links are not followed); nullopt for anything else.
std::optional<FileMark> mark_of(const std::string& path);

// Regular files of a folder by name, with their marks.
using FolderMarks = std::map<std::string, FileMark>;
FolderMarks folder_marks(const std::string& folder);

// A folder held open, so that what is done in it stays there when its path is renamed or
// replaced meanwhile (by the owner of an FTP folder, say).
class OpenFolder {
public:
    explicit OpenFolder(const std::string& path);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
};

// Whose a file is and its permission bits, for a file that takes another's place.
struct FileOwner {
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0644;
};

// The mark of the regular file `name` in the folder (links are not followed); nullopt for
// anything else.
std::optional<FileMark> mark_at(const OpenFolder& folder, const std::string& name);
std::optional<FileOwner> owner_at(const OpenFolder& folder, const std::string& name);

// Copies the regular file `from` (never through a link) to the new file `to` (which must not
// exist), with its modification time and permission bits. 0 or the errno of the failure; a
// failed copy leaves no file behind.
int copy_new_file(const std::string& from, const std::string& to);
// The same for the file `name` of an open folder.
int copy_out_of(const OpenFolder& folder, const std::string& name, const std::string& to);

// The name to try at `attempt` (0: the name itself) when a folder holds a file of that name.
using NameNumbering = std::string (*)(std::string_view name, int attempt);

// Puts the regular file `from` into the folder under `name`, or, when that is taken, the first
// free name `numbering` makes of it; its content and date as they are, owned as `owner` says
// where that can be done. A file standing under a name is never written over. `from` is moved
// when it lies on the same file system, else copied and removed. Returns the name used, or
// nullopt with `error` set.
std::optional<std::string> place_under_free_name(const std::string& from, const OpenFolder& folder,
                                                 const std::string& name,
                                                 const std::optional<FileOwner>& owner, int& error,
                                                 NameNumbering numbering = numbered_name);

// Moves the regular file `name` of the folder `from` to `to` under `new_name`, or the first free
// name `numbering` makes of it. Within one file system no byte of it is written, so that it
// moves on a full one too: a hard link under the new name, then the old name removed; where the
// file system keeps no hard links, a rename. Neither ever replaces a file. Across file systems,
// with `may_copy`, it is copied and the copy takes the name the same way; the original goes once
// the copy is whole, and only when it did not change meanwhile. Only the file of `mark` (its
// device and inode) moves: a file that took its name meanwhile stays. Returns the name it has
// in `to`, or nullopt with `error` set (EXDEV: `to` lies on another file system) and the file
// where it was.
std::optional<std::string> move_under_free_name(const OpenFolder& from, const std::string& name,
                                                const FileMark& mark, const OpenFolder& to,
                                                const std::string& new_name, bool may_copy,
                                                int& error, NameNumbering numbering);

// Takes every permission bit from the regular file `name` of the folder, when it is the file of
// `mark`, so that no server of the folder hands it out. 0 or an errno.
int lock_file(const OpenFolder& folder, const std::string& name, const FileMark& mark);

// Replaces `name` in the folder by the content of `from`, whole or not at all: `from` is copied
// beside it and renamed over it, keeping the owner and permission bits of the file it replaces.
// 0 or an errno.
int replace_file(const std::string& from, const OpenFolder& folder, const std::string& name);

// The names of the temporary files siever-check makes beside an upload begin so.
constexpr const char* temporary_prefix = ".siever-check.";

// Whether `name` in the folder is such a temporary file of a living siever-check: one of that
// name whose lock is held. A file that merely bears such a name is an upload like any other.
bool is_temporary_in_use(int folder_fd, const std::string& name);

// Removes a folder and everything below it, read-only folders included; links are removed,
// never followed.
void remove_tree(const std::string& folder);

// A fresh private folder below `parent` ("run-XXXXXX", mode 0700); empty when none can be made.
std::string make_private_folder(const std::string& parent, const std::string& prefix);

// A fresh private folder below `parent` (`prefix` and six characters, mode 0700), locked while
// this lives and removed with everything in it when it ends. A siever-check killed on its way
// leaves its folder unlocked, and remove_unlocked_folders removes it.
class LockedFolder {
public:
    LockedFolder(const std::string& parent, const std::string& prefix);
    ~LockedFolder();
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    // Empty, with error() set, when none could be made.
    const std::string& path() const { return path_; }
    int error() const { return error_; }

private:
    std::string path_;
    int lock_ = -1;
    int error_ = 0;
};

// Removes the folders of `parent` whose names begin with `prefix` and that no LockedFolder of a
// living process holds.
void remove_unlocked_folders(const std::string& parent, const std::string& prefix);

// Reads a whole file; false when it cannot be read.
bool read_file(const std::string& path, std::string& bytes);
// Writes a whole file (created or truncated); 0 or an errno.
int write_file(const std::string& path, const std::string& bytes);

}  // namespace check
