#pragma once
// DOS file and directory services (interrupt 21h) over the drive map.
//
// DOS paths ("C:\WORK\FILE.ZIP", "\X", "D:NAME", "NAME") are resolved component by component
// against the host folder of their drive: exact spelling first, else case-insensitively; empty
// components count as one backslash, and blanks at the end of a name or of its extension do
// not count (DOS pads both fields). Host names that are not DOS names are listed and resolved
// under stable hashed aliases. The DOS rules (read-only files and drives, attributes, error codes)
// are enforced here, not left to host permissions.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos_error.h"

namespace dos {

class HostFileSystem;
class DriveMap;

using Handle = int;

enum class Access { Read = 0, Write = 1, ReadWrite = 2 };
enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

namespace attr {
constexpr std::uint8_t Normal = 0x00;
constexpr std::uint8_t ReadOnly = 0x01;
constexpr std::uint8_t Hidden = 0x02;
constexpr std::uint8_t System = 0x04;
constexpr std::uint8_t Volume = 0x08;
constexpr std::uint8_t Directory = 0x10;
constexpr std::uint8_t Archive = 0x20;
}  // namespace attr

// DOS packed date (bits 15-9 year-1980, 8-5 month, 4-0 day) and time
// (15-11 hours, 10-5 minutes, 4-0 seconds / 2).
struct DosDateTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

struct SearchState;  // private to the implementation

// One entry of find-first / find-next; `state` carries the search on.
struct FindData {
    std::string name;  // upper-cased DOS name (or alias), no path
    std::uint8_t attributes = 0;
    DosDateTime stamp;
    std::uint32_t size = 0;
    // Beyond DOS: the host file's identity and status change time. A file written, or put in
    // another's place, shows a change in one of them, whatever its size and date say.
    std::uint64_t host_inode = 0;
    std::int64_t host_changed_ns = 0;
    std::shared_ptr<SearchState> state;
};

// Whether the services read the host through the cache of the host layer
// (platform/host/host_fs_cache.h), as every program does, or everything afresh from the host
// layer they are given (Off: to compare the two).
enum class HostCache { On, Off };

class DosFiles {
public:
    // Starts with C: current (else the first mapped drive) and every drive at its root; then
    // call start_directories with DOS_CWD and the host's working directory.
    DosFiles(DriveMap& drives, HostFileSystem& host, HostCache cache = HostCache::On);
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    // DOS_CWD ("C:\WORK;D:\") when it is set, else the host's working directory when it lies
    // inside a mapped drive, else C:\. Entries naming an unmapped drive or a missing folder are
    // skipped; the result is the error of the first of them (None when all were used).
    Error start_directories(std::string_view dos_cwd, const std::string& host_cwd);
    Error set_cwd_setting(std::string_view setting);
    Error set_cwd_from_host(const std::string& host_cwd);

    // Handles 0 to 4 are the standard devices and are not served here (error 6). The device
    // NUL (in any folder, with any extension) opens as an empty sink; the other device names
    // cannot be opened (error 5).
    Result<Handle> open(std::string_view path, Access access);
    // Creates or truncates; an existing read-only file gives AccessDenied.
    Result<Handle> create(std::string_view path, std::uint8_t attributes = attr::Normal);
    // Creates a file that must not exist yet (DOS's create-new): a name that is taken, in any
    // case or as an alias, gives FileExists and leaves that file alone. The host creates it
    // exclusively, so of two processes creating one name at once only one gets it.
    Result<Handle> create_new(std::string_view path, std::uint8_t attributes = attr::Normal);
    Result<int> read(Handle handle, void* buffer, int count);
    // A full disk shows as fewer bytes written than asked. A count of 0 cuts (or extends) the
    // file at the current position, as on DOS.
    Result<int> write(Handle handle, const void* data, int count);
    Result<std::uint32_t> seek(Handle handle, std::int32_t offset, SeekOrigin origin);
    Error close(Handle handle);
    Result<std::uint32_t> file_size(Handle handle);
    // A host time outside 1980-2107 gives the stamp {0, 0} (no valid calendar date).
    Result<DosDateTime> get_file_time(Handle handle);
    // The stamp set on an open handle is the file's stamp after close. A stamp that names no
    // real day or time gives error 5; a read-only drive gives 19.
    Error set_file_time(Handle handle, DosDateTime stamp);

    Error remove(std::string_view path);
    Error rename(std::string_view from, std::string_view to);
    // Beyond DOS: puts the file `from` in the place of the file `to` (both on one drive) in one
    // step, so `to` names either its old or its new content whatever happens. `to` need not
    // exist; when it does it must be a file that may be written (else error 5).
    Error replace(std::string_view from, std::string_view to);

    // Beyond DOS: private work folders (see platform/host/work_folder.h). make_work_folder
    // makes and locks the folder `path`, whose last name is a work folder's
    // (dos::new_work_folder_name); it stays locked by this program until remove_work_folder
    // or the program's end. remove_work_folder removes one with all it holds: one this program
    // holds, or a leftover that no living program holds (error 5 while one does; none when it
    // is not there).
    Error make_work_folder(std::string_view path);
    Error remove_work_folder(std::string_view path);
    Result<std::uint8_t> get_attributes(std::string_view path);
    Error set_attributes(std::string_view path, std::uint8_t attributes);

    Error make_directory(std::string_view path);
    Error remove_directory(std::string_view path);
    Error change_directory(std::string_view path);

    // Drives are numbered 0 = A:, 2 = C:, 25 = Z:.
    int current_drive() const;
    Error set_current_drive(int drive);
    // "C:\WORK" for the given drive (-1: the current one), "C:\" at its root.
    Result<std::string> current_directory(int drive = -1) const;
    // The full canonical DOS name ("C:\WORK\FILE.ZIP"), upper-cased, "." and ".." folded.
    Result<std::string> canonical_name(std::string_view path) const;
    // The host file a DOS path names (for load-and-execute and the stand-ins): the existing
    // file or folder, or the host path a new last component would get. A link or special file
    // gives error 5, since a host program would follow or block on it.
    Result<std::string> host_path(std::string_view path) const;

    // Attribute filter as DOS: normal, read-only and archive entries always match; hidden,
    // system and directory entries only when asked; the volume label only alone.
    Error find_first(std::string_view pattern, std::uint8_t attributes, FindData& found);
    Error find_next(FindData& found);

    // "C:\WORK;D:\", current drive first, for a child's DOS_CWD.
    std::string cwd_setting() const;

    // On: the drives are this program's and its children's alone while it runs, as on DOS,
    // which runs one program at a time. What it has read of a folder (its entries, their
    // dates, sizes and attributes) then holds until it changes that folder itself or a child
    // program runs, so reading a folder again costs nothing. Off (the default): a folder is
    // read afresh unless its change time shows it unchanged, and its entries always.
    void set_sole_user(bool on);
    // A child program has run and may have changed any folder.
    void note_child_run() const;

private:
    Result<Handle> create_file(std::string_view path, std::uint8_t attributes, bool only_new);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True when `name` (no path) matches a DOS 8.3 wildcard pattern such as "*.*" or "FILE?.Z*".
bool match_dos_pattern(std::string_view pattern, std::string_view name);

}  // namespace dos
