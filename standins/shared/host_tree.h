#pragma once
// Host folder trees the stand-ins unpack into: walked with openat and O_NOFOLLOW, so a link is
// never followed, whatever an archive put there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// Sum of the sizes of the regular files below `folder`, sub-folders included.
std::uint64_t tree_bytes(const std::string& folder);

// Removes `path` and everything below it (a link itself, never its target); false when anything
// of it is left.
bool remove_tree(const std::string& path);

// clamscan reaches a file by a path of at most this many bytes (the folder it was handed, as
// handed, and the names below it) and passes over a longer one without a word.
constexpr std::size_t longest_scanned_path = 4095;

struct SettledTree {
    std::uint64_t bytes = 0;  // of the regular files
    // Two entries of one folder have names DOS takes for one (equal but for case, or for the
    // blanks DOS drops): on DOS one of them would have been written over the other.
    bool names_met = false;
    // A file whose path, where it lands, is longer than the scanner reaches.
    bool out_of_reach = false;
    // Every entry directly in the folder is spelled as DOS spells it (see LandedRecord).
    bool dos_spelled = true;
};

// Makes an unpacked tree harmless and DOS-like, in one walk: a link becomes a plain file holding
// the text of its target (it is never followed); special files (FIFOs, devices, sockets) and
// files that have other hard links are removed; a name that DOS pads ("EVIL .COM", "EVIL.COM ",
// "X.") takes the form DOS gives it; every execute bit of a file is cleared (a mode is changed
// only when it differs), folders get rwxr-xr-x. `landing_length` is the length of the host path
// of the folder the tree lands in, which the scanner is handed.
SettledTree settle_tree(const std::string& folder, std::size_t landing_length);

// Writes `text` as a new plain file at `relative` below `folder`, making the folders on its way;
// nothing on the way is followed if it is a link. False when the file cannot be made (an entry
// is there already).
bool write_new_file(const std::string& folder, const std::string& relative,
                    const std::string& text);

// What the unpackings into a folder have landed below it, kept with the folder itself (an
// extended attribute of it), so that an unpacking into a folder that holds entries need not
// count its whole tree: the bytes of the files below it, and the archive last unpacked there
// when that lies in the folder (its name, inode and size), whose bytes no longer count once it
// is gone (the tester removes a nested archive it has unpacked). It also tells whether every
// entry directly in the folder is spelled as DOS spells it (its host name is in upper case and
// has no blanks or dot that DOS drops): an arriving name can then meet only the entry of its
// upper-cased spelling, and a
// merge into the folder need not read the folder's names. Removing entries keeps that true;
// whatever lands or is made there must be DOS-spelled for it to stay true.
struct LandedRecord {
    std::uint64_t bytes = 0;
    std::string archive;  // empty when the archive lies elsewhere
    std::uint64_t archive_inode = 0;
    std::uint64_t archive_bytes = 0;
    bool dos_spelled = false;  // false when not known
};

// None when the folder has no record (or one that cannot be read).
std::optional<LandedRecord> read_landed_record(const std::string& folder);
// A record that cannot be written is removed, so that no older one outlives the change.
void write_landed_record(const std::string& folder, const LandedRecord& record);
// Removes the folder's record, if it has one: while an unpacking changes the folder, none
// claims what may no longer hold.
void drop_landed_record(const std::string& folder);

// The record as the extended attribute holds it, and back. A record written before it told the
// spelling reads as one that does not know it. None when the text is no record.
std::string landed_record_text(const LandedRecord& record);
std::optional<LandedRecord> parse_landed_record(std::string_view text);

// The inode and the size of the plain file `name` of `folder`, not followed if it is a link.
struct FileIdentity {
    std::uint64_t inode = 0;
    std::uint64_t bytes = 0;
};
std::optional<FileIdentity> file_identity(const std::string& folder, const std::string& name);

// The folder has no entries at all (false when it cannot be read).
bool folder_is_empty(const std::string& folder);

// Removes everything below `folder`; the folder itself stays.
void remove_below(const std::string& folder);

// What a merge is told of the folder it merges into, and what it tells back.
struct MergeFacts {
    // Before: every entry directly in `to` is spelled as DOS spells it, so that only the entry
    // of an arriving name's upper-cased spelling (and of the name itself) is looked at, and the
    // names of `to` are not read. After: that still holds (false when it was not known before,
    // or an entry of another spelling landed directly in `to`).
    bool dos_spelled = false;
    std::uint64_t replaced_bytes = 0;  // of the files that arriving ones replaced
};

// Moves everything below `from` into `to`, the way files unpacked over a DOS folder land: a name
// matches an existing one case-insensitively, a file replaces a writable file, folders merge,
// a read-only file or an entry of another kind stays. What could not move is left in `from`;
// false when anything was. Of `to` only the names of each folder merged into are read (not
// those of `to` itself when `facts` says they are DOS-spelled), and only the entries that
// arriving ones land on are looked at. A folder merged into loses its own record.
bool merge_tree(const std::string& from, const std::string& to, MergeFacts* facts = nullptr);

}  // namespace standin
