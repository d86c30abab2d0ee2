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
#include "platform/host/work_folder.h"

namespace dos {

// The DOS error of a host errno; `missing` is the code for a name that is not there (2 for a
// file, 3 for a folder), `io_fault` the one for a host I/O error (29 writing, 30 reading).
int dos_error_from_host(int host_error, int missing, int io_fault = error::WriteFault);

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
    std::string listing_key;  // the folder whose kept listing a change of the file outdates
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

struct SearchState {
    std::vector<FindData> entries;
    std::size_t next = 0;
};

// A folder's entries with their DOS names (same order). An entry removed while the drives are
// held may keep its place with both names empty (see DosFiles::Impl::forget_entry).
struct FolderListing {
    std::vector<HostEntry> entries;
    std::vector<std::string> dos_names;
    // The entries by DOS name, as a search lists them; made at the first search. An entry that
    // loses its names keeps its place: the order of the others stays.
    mutable std::vector<std::size_t> dos_order;
};

// A folder listing kept while the folder's change time says it is unchanged (`settled`: that
// time lay well before the listing), or, while the drives are this program's alone, until it
// changes the folder itself or a child program runs. Only then are the entries' stats and
// attribute bits kept too: an entry's change does not show in its folder's times.
struct CachedListing {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changed_ns = 0;
    bool settled = false;
    std::uint64_t children_run = 0;  // the count of child programs run when it was last checked
    std::shared_ptr<FolderListing> listing;  // an entry this program removed has an empty name
    std::vector<HostEntryState> states;      // by entry, where `stated`
    std::vector<bool> stated;
    // Made at the first removal from a listing the drives' holder keeps: each entry by its host
    // name, and how many valid DOS names share each upper-case spelling.
    std::unordered_map<std::string, std::size_t> by_name;
    std::unordered_map<std::string, int> spellings;
};

// One step of a folder path resolved while the drives are the program's alone: the name as
// given below a parent (the drive's host root, or the parent step's id) and what it found.
using ResolvedKey = std::pair<std::string, std::string>;
struct ResolvedStep {
    std::string id;  // the key of the folders below it
    std::string host_name;
    std::string dos_name;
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
    std::string folder_step;  // the kept step of `folder`, while the drives are held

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
    Impl(DriveMap& d, HostFileSystem& h) : drives(d), host(h) {}

    DriveMap& drives;
    HostFileSystem& host;
    int current = 2;
    std::array<std::vector<std::string>, 26> cwd;  // DOS names below each drive's root
    std::vector<std::unique_ptr<OpenFile>> handles =
        std::vector<std::unique_ptr<OpenFile>>(handle_count);
    mutable std::map<std::string, CachedListing> listings;
    mutable std::map<ResolvedKey, ResolvedStep> resolved;
    mutable std::uint64_t next_step_id = 0;
    mutable std::uint64_t resolved_children_run = 0;
    bool sole_user = false;                  // see DosFiles::set_sole_user
    mutable std::uint64_t children_run = 0;  // see DosFiles::note_child_run
    // The work folders this program made and holds, by canonical DOS name.
    std::map<std::string, std::unique_ptr<WorkFolder>> work_folders;

    int list_folder(const Drive& drive, const HostPath& folder,
                    std::shared_ptr<const FolderListing>& out) const;
    // The states of the entries `chosen` of a listing list_folder gave: the kept ones while
    // the listing may be trusted, else (and for the rest) read from the host.
    int entry_states(const Drive& drive, const HostPath& folder,
                     const std::shared_ptr<const FolderListing>& listing,
                     const std::vector<std::size_t>& chosen,
                     std::vector<HostEntryState>& out) const;
    static std::string listing_key(const Drive& drive, const HostPath& folder);
    // What is kept of a folder this program has just changed (`below`: and of every folder
    // under it, for a folder renamed or removed) is forgotten.
    void forget_folder(const Drive& drive, const HostPath& folder, bool below = false) const;
    // While the drives are held: the kept listing of `folder`, indexed, when it may be
    // trusted; else null.
    CachedListing* held_listing(const Drive& drive, const HostPath& folder) const;
    // The kept state of the entry named exactly `name`, when it was read; else null.
    static const HostEntryState* kept_entry_state(const CachedListing& kept,
                                                  const std::string& name);
    // This program removed the file `name`: the kept listing loses only that entry when no
    // other entry's DOS name can change with it (the name is its own DOS name, alone in its
    // spelling, no "~"). False when the listing must be forgotten instead.
    static bool drop_entry(CachedListing& kept, const std::string& name);
    // Finds `given` in a folder: the exact host name first, then the entry whose DOS name it
    // is, then a host name equal but for case. ENOENT when nothing matches.
    // `stat`, when given, gets the entry's stat if the exact name was found (`stat_known`).
    int look_up(const Drive& drive, const HostPath& folder, const std::string& given,
                std::string& host_name, HostKind& kind, std::string* dos_name,
                HostStat* stat = nullptr, bool* stat_known = nullptr) const;
    // Resolves every folder of `path`; looks up the last component when `look_up_last`.
    // Errors: 15 unmapped drive, 3 a folder on the way missing; a missing last component is
    // no error (exists false).
    int locate(std::string_view path, Target& out, bool look_up_last = true) const;
    // Walks DOS (or exact host) names below a drive's root, every one a folder.
    // `last_step`, when given, gets the kept step of the folder reached (see ResolvedStep).
    int resolve_folder(const Drive& drive, const std::vector<std::string>& names, HostPath& host,
                       std::vector<std::string>* dos_names, std::string* last_step = nullptr) const;
    int resolve_folder_afresh(const Drive& drive, const std::vector<std::string>& names,
                              HostPath& host, std::vector<std::string>* dos_names) const;
    // The kept steps are dropped: an entry was added or renamed, or one named like an alias
    // removed (either can move the aliases of others), or a child ran.
    void forget_resolved() const;
    // The kept steps below `folder_step` that led to the folder `host_name` (removed).
    void forget_step(const std::string& folder_step, const std::string& host_name) const;
    int entry_attributes(const Drive& drive, const HostPath& path, const HostStat& stat,
                         std::uint8_t& attributes) const;
    // The DOS attributes of an entry from its stat and its stored bits (no_dos_attrib: none).
    static std::uint8_t attributes_of(const HostStat& stat, int bits);
    OpenFile* open_file(Handle handle) const;
    Result<Handle> add_handle(std::unique_ptr<OpenFile> file);
    // After a write through one handle, no handle may read stale bytes of that file.
    void drop_read_ahead(std::uint64_t device, std::uint64_t inode);
};

}  // namespace dos
