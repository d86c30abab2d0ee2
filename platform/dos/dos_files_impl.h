#pragma once
// Internals of DosFiles shared by its source files (paths and folders, handles, find).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/host/host_fs.h"
#include "platform/host/host_fs_cache.h"
#include "platform/host/work_folder.h"

namespace dos {

// What each host error (errno) means to one DOS call. The defaults are what it means to most
// calls; a call that gives an error a meaning of its own says so by name. Error::None: the
// error settles nothing for that call (the host refused what the call can do without, or the
// call looks further).
struct HostErrorMeaning {
    Error missing = Error::FileNotFound;         // ENOENT, ENAMETOOLONG: no such name
    Error io_fault = Error::WriteFault;          // EIO: ReadFault where the call reads
    Error not_folder = Error::PathNotFound;      // ENOTDIR: a name on the way is a file
    Error read_only = Error::WriteProtected;     // EROFS
    Error no_handles = Error::TooManyOpenFiles;  // EMFILE, ENFILE
    Error other_device = Error::NotSameDevice;   // EXDEV
    Error taken = Error::AccessDenied;           // EEXIST
    Error is_folder = Error::AccessDenied;       // EISDIR
    Error refused = Error::AccessDenied;         // EACCES
    Error unsupported = Error::AccessDenied;     // ENOTSUP: the host keeps no DOS attributes
    Error other = Error::AccessDenied;           // any other error

    // Every host error means `error`.
    static constexpr HostErrorMeaning every_error(Error error) {
        return {error, error, error, error, error, error, error, error, error, error, error};
    }
};

// The DOS error of a host error: the one place where host error numbers become DOS errors
// (platform/dos/host_errors.cpp). 0 is Error::None.
Error dos_error_from_host(int host_error, const HostErrorMeaning& meaning);

struct OpenFile {
    std::unique_ptr<HostFile> file;  // null for the NUL device
    Access access = Access::Read;
    bool drive_read_only = false;
    std::int64_t position = 0;         // may lie before the start after a seek, as on DOS
    std::vector<std::uint8_t> buffer;  // bytes read ahead, from buffer_start on
    std::int64_t buffer_start = 0;
    bool stamp_pending = false;  // set_file_time was called: apply at close
    std::int64_t stamp_s = 0;
    bool written = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

struct SearchState {
    std::vector<FindData> entries;
    std::size_t next = 0;
};

// The DOS names of the entries of one host listing (same order), with the indexes that make a
// look-up by any spelling cost the same: by host name, by DOS name and, for the entries that
// are listed under an alias, by the upper-cased host name. Made for one version of a listing;
// a removal the host layer reports (HostListing::previous) is followed when no other entry's
// DOS name can change with it.
struct FolderNames {
    static std::shared_ptr<FolderNames> of(const HostListing& listing);
    // The entry `i` has gone: false (nothing changed) when another entry's DOS name may change
    // with it, so the names must be made afresh.
    bool drop(std::size_t i);
    // The entry a look-up of `given` finds: the host name `given` when it is listed (`exact`),
    // else the entry whose DOS name it is, else the least host name equal to it but for case.
    // -1 when none.
    int find(const HostListing& listing, const std::string& given, bool exact) const;

    std::uint64_t version = 0;            // of the listing they were made for
    std::vector<std::string> host_names;  // empty for an entry gone
    std::vector<std::string> dos_names;   // empty for an entry gone
    std::vector<std::size_t> dos_order;   // the entries by DOS name, as a search lists them
    std::unordered_map<std::string, std::size_t> by_host;
    std::unordered_map<std::string, std::size_t> by_dos;
    std::unordered_map<std::string, std::vector<std::size_t>> aliased_by_case;
    std::unordered_map<std::string, int> spellings;     // valid DOS names per upper-cased spelling
    std::unordered_map<std::string, int> alias_groups;  // aliased entries per alias group
};

// Where a DOS path leads: the folder (resolved, host spelling) and the last component.
struct Target {
    int drive = 0;
    const Drive* info = nullptr;
    HostPath folder;
    std::string given;      // the last component as written; empty for a drive's root
    bool exists = false;    // the last component was found (always for a root)
    std::string host_name;  // its host spelling when found
    HostKind kind = HostKind::Directory;
    bool stat_known = false;  // `stat` holds what the look-up found of the last component
    HostStat stat;

    bool is_root() const { return given.empty(); }
    HostPath path() const {
        HostPath whole = folder;
        if (!given.empty()) whole.push_back(exists ? host_name : given);
        return whole;
    }
};

constexpr int first_file_handle = 5;  // 0 to 4 are the standard devices
constexpr int handle_count = 255;

struct DosFiles::Impl {
    Impl(DriveMap& d, HostFileSystem& h, bool cached)
        : drives(d),
          cache(cached ? std::make_unique<CachingHostFileSystem>(h) : nullptr),
          host(cached ? *cache : h) {}

    DriveMap& drives;
    std::unique_ptr<CachingHostFileSystem> cache;  // null for services without one
    HostFileSystem& host;                          // the cache, else the host layer itself
    int current = 2;
    std::array<std::vector<std::string>, 26> cwd;  // DOS names below each drive's root
    std::vector<std::unique_ptr<OpenFile>> handles =
        std::vector<std::unique_ptr<OpenFile>>(handle_count);
    // The DOS names of the listings read, by the listing's version (never one of another).
    std::unordered_map<std::uint64_t, std::shared_ptr<FolderNames>> names;
    std::size_t named_entries = 0;  // in `names`
    // The work folders this program made and holds, by canonical DOS name.
    std::map<std::string, std::unique_ptr<WorkFolder>> work_folders;

    // The names of a listing the host layer gave: those made for its version (or followed from
    // the version before), else made afresh. The const form keeps nothing it made.
    std::shared_ptr<const FolderNames> names_of(const HostListing& listing);
    std::shared_ptr<const FolderNames> names_of(const HostListing& listing) const;
    // Finds `given` in a folder: the exact host name first, then the entry whose DOS name it
    // is, then a host name equal but for case. False when nothing matches (or the folder
    // cannot be read). `stat`, when given, gets the entry's stat if the exact name was found
    // (`stat_known`).
    bool look_up(const Drive& drive, const HostPath& folder, const std::string& given,
                 std::string& host_name, HostKind& kind, std::string* dos_name,
                 HostStat* stat = nullptr, bool* stat_known = nullptr);
    bool look_up(const Drive& drive, const HostPath& folder, const std::string& given,
                 std::string& host_name, HostKind& kind, std::string* dos_name,
                 HostStat* stat = nullptr, bool* stat_known = nullptr) const;
    // While the host layer holds the listing of `folder`, `host_name` gets the host name that
    // a look-up of `given` finds in it; else it is left as it is.
    void held_name(const Drive& drive, const HostPath& folder, const std::string& given,
                   std::string& host_name);
    // Resolves every folder of `path`; looks up the last component when `look_up_last`.
    // Errors: 15 unmapped drive, 3 a folder on the way missing; a missing last component is
    // no error (exists false).
    Error locate(std::string_view path, Target& out, bool look_up_last = true);
    Error locate(std::string_view path, Target& out, bool look_up_last = true) const;
    // Walks DOS (or exact host) names below a drive's root, every one a folder.
    Error resolve_folder(const Drive& drive, const std::vector<std::string>& names, HostPath& host,
                         std::vector<std::string>* dos_names);
    void entry_attributes(const Drive& drive, const HostPath& path, const HostStat& stat,
                          std::uint8_t& attributes) const;
    // The DOS attributes of an entry from its stat and its stored bits (no_dos_attrib: none).
    static std::uint8_t attributes_of(const HostStat& stat, int bits);
    OpenFile* open_file(Handle handle) const;
    Result<Handle> add_handle(std::unique_ptr<OpenFile> file);
    // After a write through one handle, no handle may read stale bytes of that file.
    void drop_read_ahead(std::uint64_t device, std::uint64_t inode);
};

}  // namespace dos
