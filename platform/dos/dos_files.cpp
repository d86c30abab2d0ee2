// DOS file services: resolution of DOS paths, names and attributes, folders and the current
// directories. Handle I/O is in dos_handles.cpp, find-first/next in dos_find.cpp.

#include "platform/dos/dos_files.h"

#include <algorithm>
#include <utility>

#include "platform/dos/dos_files_impl.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/host/paths.h"

namespace dos {

namespace {

// The bits a caller of set_attributes may pass. Any other bit, such as Directory, refuses the
// whole request before the path is even parsed.
constexpr std::uint8_t settable_attributes =
    attr::ReadOnly | attr::Hidden | attr::System | attr::Archive;
// ReadOnly is left out because it is not kept with the other bits: the host's owner-write
// permission stands for it, read in attributes_of and changed by set_attributes.
constexpr std::uint8_t stored_attributes = attr::Hidden | attr::System | attr::Archive;

// Drive 0 is A, so drive 2 with the names DOS and BIN gives "C:\DOS\BIN". The root already ends in
// its backslash, which is why the first name gets no separator and an empty list gives just the
// root.
std::string drive_text(int drive, const std::vector<std::string>& names) {
    std::string out(1, char('A' + drive));
    out += ":\\";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += '\\';
        out += names[i];
    }
    return out;
}

}  // namespace

// --- the DOS names of a listing -----------------------------------------------------------

std::shared_ptr<FolderNames> FolderNames::of(const HostListing& listing) {
    // Each index kept here (in by_host, by_dos, aliased_by_case and dos_order) is a position in
    // listing.entries, so these names only fit the listing they were made from or one drop has
    // followed.
    auto made = std::make_shared<FolderNames>();
    FolderNames& out = *made;
    out.version = listing.version;
    const std::size_t count = listing.entries.size();
    // An entry gone keeps its place with no name, and takes no part in the names of others.
    std::vector<std::string> present;
    // Maps a position in present back to its position in the listing. With entries "a", "" and
    // "b", present holds two names and at holds 0 and 2.
    std::vector<std::size_t> at;
    present.reserve(count);
    at.reserve(count);
    out.host_names.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = listing.entries[i].name;
        out.host_names[i] = name;
        if (name.empty()) continue;
        present.push_back(name);
        at.push_back(i);
    }
    // The names are made for the whole folder in one call, because the alias of one entry depends
    // on which others are there. The result at k belongs to present[k].
    std::vector<std::string> dos = folder_dos_names(present);
    out.dos_names.resize(count);
    out.by_host.reserve(present.size());
    out.by_dos.reserve(present.size());
    for (std::size_t k = 0; k < present.size(); ++k) {
        const std::size_t i = at[k];
        const std::string& name = present[k];
        out.dos_names[i] = std::move(dos[k]);
        out.by_host.emplace(name, i);
        out.by_dos.emplace(out.dos_names[i], i);
        const bool valid = is_valid_dos_name(name);
        std::string upper = upper_dos(name);
        // Counts the valid names that are equal but for case: "readme" and "README" together give
        // README a count of 2. drop uses the count to tell whether another entry is waiting for
        // the name.
        if (valid) ++out.spellings[upper];
        // An entry has an alias when its own name is no valid DOS name, or when it is valid but
        // another entry got its upper-case form. "Readme.txt" listed as README.TXT is not aliased.
        // drop repeats this test and must stay in step with it, or the counts go wrong.
        if (!valid || out.dos_names[i] != upper) {
            ++out.alias_groups[alias_group(name)];
            // Lets find reach an aliased entry by its host name in any case, as such a name is not
            // a key of by_dos. Moving upper is fine here, this being its last use.
            out.aliased_by_case[std::move(upper)].push_back(i);
        }
    }
    // Sorted by DOS name, entries without a name left out. drop does not touch this order, so the
    // index of an entry dropped later stays in it, with an empty name.
    out.dos_order = at;
    std::sort(out.dos_order.begin(), out.dos_order.end(),
              [&](std::size_t a, std::size_t b) { return out.dos_names[a] < out.dos_names[b]; });
    return made;
}

// Takes one removed entry out in place, which spares naming the whole folder again. False means
// the removal might change the DOS name of another entry, and the caller must then build afresh.
// Each test that can fail comes before the first change, so a false answer leaves these names as
// they were. An entry already gone counts as done.
bool FolderNames::drop(std::size_t i) {
    if (i >= host_names.size()) return false;
    // A copy, because host_names[i] is cleared below. dos is only a reference into dos_names, so
    // by_dos must be erased before that string is cleared.
    const std::string host = host_names[i];
    if (host.empty()) return true;
    const std::string& dos = dos_names[i];
    const bool valid = is_valid_dos_name(host);
    const std::string upper = upper_dos(host);
    const bool aliased = !valid || dos != upper;
    if (!aliased) {
        // Its own name: it frees a number of an alias when it looks like one, and another
        // entry of its spelling takes the name.
        if (host.find('~') != std::string::npos || spellings[upper] != 1) return false;
    } else {
        // Its alias: others of its group are numbered after it. An alias whose stem was cut
        // short for a long number may be one another group would take.
        constexpr std::size_t full_stem = 6;
        const std::string group = alias_group(host);
        // A tilde at index 6 means the stem kept its full six characters: LONGNA~1.TXT passes if
        // it is alone in its group, while LONGN~10.TXT has the tilde at index 5 and forces a
        // rebuild. So does a short stem such as A~1.
        if (alias_groups[group] != 1 || dos.find('~') != full_stem) return false;
        alias_groups.erase(group);
        std::vector<std::size_t>& same = aliased_by_case[upper];
        same.erase(std::remove(same.begin(), same.end(), i), same.end());
        if (same.empty()) aliased_by_case.erase(upper);
    }
    // Names that are not valid were never counted in spellings, so they must not lower a count. A
    // valid name that had an alias was counted and does.
    if (valid && --spellings[upper] == 0) spellings.erase(upper);
    by_host.erase(host);
    by_dos.erase(dos);
    // Cleared, not erased: erasing would shift the entries after it, and each stored index would
    // then point one place too far.
    host_names[i].clear();
    dos_names[i].clear();
    return true;
}

// Gives a position in the listing, or -1. The flag exact says that the given spelling itself is
// there, so it goes first. Otherwise the DOS names are tried, and after them the host names of
// aliased entries without regard to case.
int FolderNames::find(const HostListing& listing, const std::string& given, bool exact) const {
    if (exact) {
        const auto found = by_host.find(given);
        if (found != by_host.end()) return int(found->second);
    }
    const std::string upper = upper_dos(given);
    if (!exact) {
        const auto found = by_dos.find(upper);
        if (found != by_dos.end()) return int(found->second);
        // No entry has it for its DOS name, so any that equals it but for case has an alias.
        const auto same = aliased_by_case.find(upper);
        if (same == aliased_by_case.end()) return -1;
        int least = -1;
        for (const std::size_t i : same->second) {
            // Several host names may differ only in case. Taking the least in byte order makes the
            // answer independent of the order in which the host lists them.
            if (least < 0 || host_names[i] < host_names[std::size_t(least)]) least = int(i);
        }
        return least;
    }
    // The host has the exact name, yet the listing does not (it was made since): any name
    // equal but for case.
    int least = -1;
    // host_names is indexed by the listing's positions, so both must have the same length. Dropped
    // entries have an empty name and are passed over.
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const std::string& name = host_names[i];
        if (!name.empty() && equals_upper_dos(name, upper) &&
            (least < 0 || name < host_names[std::size_t(least)])) {
            least = int(i);
        }
    }
    return least;
}

// Finds the DOS names of a listing by its version, so an unchanged folder is named once. The steps
// are: the names kept for this version, then those of the version before with one entry dropped,
// then a full build. A listing of version 0 has no identity to keep names under and is named anew
// at each call.
std::shared_ptr<const FolderNames> DosFiles::Impl::names_of(const HostListing& listing) {
    if (listing.version == 0) return FolderNames::of(listing);
    // What is kept at most: past either count, all goes at once.
    constexpr std::size_t kept_folders = 4096;
    constexpr std::size_t kept_entries = 262144;
    const auto found = names.find(listing.version);
    if (found != names.end()) return found->second;
    // A removal the host layer reports is followed in the names of the version before.
    const auto before = listing.previous != 0 ? names.find(listing.previous) : names.end();
    // A use count of 1 means only the map holds these names. If a caller still held them, dropping
    // an entry would change them under its hands, so a new set is built instead.
    if (before != names.end() && before->second.use_count() == 1 &&
        before->second->drop(listing.dropped)) {
        // The same object is filed again under the new version. named_entries stays as it is,
        // because a dropped entry keeps its place and host_names its length.
        std::shared_ptr<FolderNames> kept = std::move(before->second);
        names.erase(before);
        kept->version = listing.version;
        names.emplace(listing.version, kept);
        return kept;
    }
    std::shared_ptr<FolderNames> made = FolderNames::of(listing);
    // Tested before the new folder is added, so the entry count can pass the limit by one folder:
    // at exactly 262144 nothing is cleared, and the next addition after it is exceeded clears
    // everything. Callers that still hold names keep them alive through their shared pointers.
    if (names.size() >= kept_folders || named_entries > kept_entries) {
        names.clear();
        named_entries = 0;
    }
    named_entries += made->host_names.size();
    names.emplace(listing.version, made);
    return made;
}

// The const form uses names already kept but stores none, so repeated calls for a listing without
// kept names build them each time.
std::shared_ptr<const FolderNames> DosFiles::Impl::names_of(const HostListing& listing) const {
    const auto found = listing.version != 0 ? names.find(listing.version) : names.end();
    if (found != names.end()) return found->second;
    return FolderNames::of(listing);
}

// --- resolution ---------------------------------------------------------------------------
// Each step is a template over the services' constness: the services that may change keep the
// DOS names they make; the const ones (host_path) only read them.

namespace {

// Finds one name in one folder, by exact spelling, DOS name or case. A held listing is tried first
// through a call to itself with held set; if that finds nothing, the host is asked. When a held
// listing answers, stat and stat_known are not written, so a caller must set stat_known to false
// beforehand.
template <class Self>
bool look_up_in(Self& self, const Drive& drive, const HostPath& folder, const std::string& given,
                std::string& host_name, HostKind& kind, std::string* dos_name, HostStat* stat,
                bool* stat_known, std::shared_ptr<const HostListing> held = nullptr) {
    if (held == nullptr && self.host.held_listing(host_path_key(drive.host_root, folder), held)) {
        // A folder the host layer holds as listed tells every spelling of what it lists
        // without a look at the host; a name it does not list is looked for there too.
        if (look_up_in(self, drive, folder, given, host_name, kind, dos_name, nullptr, nullptr,
                       std::move(held))) {
            return true;
        }
        // The pointer must be null from here on, since by_listing below is taken from it and
        // decides whether the host is asked.
        held.reset();
    }
    const bool by_listing = held != nullptr;
    bool exact_found = false;
    if (!by_listing) {
        HostPath exact = folder;
        exact.push_back(given);
        HostStat info;
        exact_found = self.host.stat(drive.host_root, exact, info) == 0;
        if (stat_known != nullptr) *stat_known = exact_found;
        if (exact_found && stat != nullptr) *stat = info;
        // The host has this very spelling, so one stat is enough. When the DOS name is wanted as
        // well, the listing is still needed, as the name may depend on the rest of the folder.
        if (exact_found && dos_name == nullptr) {
            host_name = given;
            kind = info.kind;
            return true;
        }
    }
    std::shared_ptr<const HostListing> listing = std::move(held);
    if (listing == nullptr) {
        // Any failure to list the folder, not only a missing one, comes out as "not found".
        if (self.host.list_kept(drive.host_root, folder, listing) != 0) return false;
    }
    const std::shared_ptr<const FolderNames> names = self.names_of(*listing);
    // With a held listing no stat was made, so the listing itself tells whether the exact spelling
    // exists.
    if (by_listing) exact_found = names->by_host.count(given) != 0;
    const int found = names->find(*listing, given, exact_found);
    if (found < 0) return false;
    // The spelling stored on the host is returned, not the one given: "README.TXT" asked for may
    // come back as "readme.txt".
    host_name = listing->entries[std::size_t(found)].name;
    kind = listing->entries[std::size_t(found)].kind;
    if (dos_name != nullptr) *dos_name = names->dos_names[std::size_t(found)];
    return true;
}

// Turns the DOS names of a folder path into host names, and into DOS names too if asked. On
// failure the outputs may hold the first part of the path, so callers must not use them then. An
// empty list succeeds with an empty path, the drive's root, without asking the host.
template <class Self>
Error resolve_in(Self& self, const Drive& drive, const std::vector<std::string>& names,
                 HostPath& host_path, std::vector<std::string>* dos_names) {
    host_path.clear();
    if (dos_names != nullptr) dos_names->clear();
    // Every folder spelled exactly as given: one walk finds them all, as the look-ups below
    // (the exact name first) would one walk each, so a deep path costs its depth, not its
    // depth squared. When the DOS names are wanted too, each name must be its own DOS name: an
    // upper-case 8.3 name always is (an alias never takes a name that is there).
    const bool own_dos_names =
        dos_names == nullptr || std::all_of(names.begin(), names.end(), [](const std::string& n) {
            return is_valid_dos_name(n) && upper_dos(n) == n;
        });
    // A folder whose listing the host layer holds is there as spelled, with no look at it.
    HostStat whole;
    std::shared_ptr<const HostListing> whole_held;
    // If this test fails, nothing is decided yet: the path may be spelled in another case or
    // through aliases, and the loop below goes step by step.
    if (own_dos_names && !names.empty() &&
        (self.host.held_listing(host_path_key(drive.host_root, names), whole_held) ||
         (self.host.stat(drive.host_root, names, whole) == 0 &&
          whole.kind == HostKind::Directory))) {
        host_path = names;
        if (dos_names != nullptr) *dos_names = names;
        return Error::None;
    }
    std::string key = drive.host_root;  // host_path_key of host_path, step by step
    for (const std::string& name : names) {
        std::string host_name;
        std::string dos_name;
        HostKind kind = HostKind::File;
        // A folder the host layer holds as listed is found in its listing alone, so a deep
        // path costs its depth in look-ups, not a walk of the host at each step.
        std::shared_ptr<const HostListing> held;
        // A refused request must leave a null pointer, as look_up_in takes any other value for the
        // listing of this folder.
        if (!self.host.held_listing(key, held)) held.reset();
        if (!look_up_in(self, drive, host_path, name, host_name, kind,
                        dos_names != nullptr ? &dos_name : nullptr, nullptr, nullptr,
                        std::move(held)) ||
            kind != HostKind::Directory) {
            return Error::PathNotFound;
        }
        // The key grows by the host's spelling, not by the given name. Otherwise the next step
        // would ask for a folder under a key that host_path does not match.
        key += '/';
        key += host_name;
        host_path.push_back(std::move(host_name));
        if (dos_names != nullptr) dos_names->push_back(dos_name);
    }
    return Error::None;
}

// Splits a DOS path into a drive, a host folder and a last name. The folders must exist, but a
// missing last name is no error: it only leaves exists false, as the calls that create something
// need. With look_up_last false the last name is not looked for at all, and exists says nothing
// about it unless the path is the root.
template <class Self>
Error locate_in(Self& self, std::string_view path, Target& out, bool look_up_last) {
    out = Target{};
    DosPath parsed;
    if (const Error problem = parse_dos_path(path, parsed); problem != Error::None) return problem;
    out.drive = parsed.drive >= 0 ? parsed.drive : self.current;
    out.info = self.drives.drive(out.drive);
    if (out.info == nullptr) return Error::InvalidDrive;
    std::vector<std::string> names;
    // Each drive has its own current directory, so the path is folded onto that of the drive it
    // names, not that of the current drive.
    if (const Error problem = fold_dos_path(self.cwd[std::size_t(out.drive)], parsed, names);
        problem != Error::None) {
        return problem;
    }
    // Nothing is left to look up: the path is the drive's root, reported as an existing directory
    // with an empty given name and folder.
    if (names.empty()) {
        out.exists = true;
        out.kind = HostKind::Directory;
        return Error::None;
    }
    out.given = names.back();
    names.pop_back();
    if (const Error problem = resolve_in(self, *out.info, names, out.folder, nullptr);
        problem != Error::None) {
        return problem;
    }
    if (look_up_last) {
        out.exists = look_up_in(self, *out.info, out.folder, out.given, out.host_name, out.kind,
                                nullptr, &out.stat, &out.stat_known);
        out.stat_known = out.stat_known && out.exists;
    }
    return Error::None;
}

}  // namespace

bool DosFiles::Impl::look_up(const Drive& drive, const HostPath& folder, const std::string& given,
                             std::string& host_name, HostKind& kind, std::string* dos_name,
                             HostStat* stat, bool* stat_known) {
    return look_up_in(*this, drive, folder, given, host_name, kind, dos_name, stat, stat_known);
}

bool DosFiles::Impl::look_up(const Drive& drive, const HostPath& folder, const std::string& given,
                             std::string& host_name, HostKind& kind, std::string* dos_name,
                             HostStat* stat, bool* stat_known) const {
    return look_up_in(*this, drive, folder, given, host_name, kind, dos_name, stat, stat_known);
}

// Replaces host_name by the host's spelling, but only if the folder's listing is held and has the
// name. In any other case host_name keeps what the caller put there.
void DosFiles::Impl::held_name(const Drive& drive, const HostPath& folder, const std::string& given,
                               std::string& host_name) {
    std::shared_ptr<const HostListing> held;
    if (!host.held_listing(host_path_key(drive.host_root, folder), held)) return;
    std::string found;
    HostKind kind = HostKind::File;
    if (look_up_in(*this, drive, folder, given, found, kind, nullptr, nullptr, nullptr,
                   std::move(held))) {
        host_name = std::move(found);
    }
}

Error DosFiles::Impl::resolve_folder(const Drive& drive, const std::vector<std::string>& names,
                                     HostPath& host_path, std::vector<std::string>* dos_names) {
    return resolve_in(*this, drive, names, host_path, dos_names);
}

Error DosFiles::Impl::locate(std::string_view path, Target& out, bool look_up_last) {
    return locate_in(*this, path, out, look_up_last);
}

Error DosFiles::Impl::locate(std::string_view path, Target& out, bool look_up_last) const {
    return locate_in(*this, path, out, look_up_last);
}

// Only files and directories are asked for stored attributes. A failure to read them counts as
// none stored and is not reported.
void DosFiles::Impl::entry_attributes(const Drive& drive, const HostPath& path,
                                      const HostStat& stat, std::uint8_t& attributes) const {
    int bits = no_dos_attrib;
    if (stat.kind == HostKind::File || stat.kind == HostKind::Directory) {
        if (host.get_dos_attrib(drive.host_root, path, bits) != 0) bits = no_dos_attrib;
    }
    attributes = attributes_of(stat, bits);
}

// Builds the DOS attribute byte. A writable file with nothing stored shows Archive, as a plain DOS
// file does; with only Hidden stored it shows Hidden and no Archive. A directory with nothing
// stored shows Directory alone.
std::uint8_t DosFiles::Impl::attributes_of(const HostStat& stat, int bits) {
    std::uint8_t attributes = stat.owner_write ? 0 : attr::ReadOnly;
    if (stat.kind == HostKind::Directory) attributes |= attr::Directory;
    if (bits != no_dos_attrib) {
        // The mask keeps a stored value from setting ReadOnly or Directory, which come from the
        // stat alone.
        attributes |= std::uint8_t(bits) & stored_attributes;
    } else if (stat.kind != HostKind::Directory) {
        attributes |= attr::Archive;
    }
    return attributes;
}

// --- the service --------------------------------------------------------------------------

DosFiles::DosFiles(DriveMap& drives, HostFileSystem& host, HostCache cache)
    : impl_(std::make_unique<Impl>(drives, host, cache == HostCache::On)) {
    // Drive 2 is C. Without it the lowest mapped drive becomes current; if none is mapped, the
    // initial value stays.
    if (drives.drive(2) == nullptr) {
        for (int number = 0; number < 26; ++number) {
            if (drives.drive(number) != nullptr) {
                impl_->current = number;
                break;
            }
        }
    }
}

DosFiles::~DosFiles() = default;

// A setting that is not blank wins, and the host directory is then not consulted, even if the
// setting turns out to be wrong.
Error DosFiles::start_directories(std::string_view dos_cwd, const std::string& host_cwd) {
    if (!trim_blanks(dos_cwd).empty()) return set_cwd_setting(dos_cwd);
    return set_cwd_from_host(host_cwd);
}

// Reads a list such as "D:\DATA;C:\WORK": each entry sets the directory of its drive, and the
// first also makes its drive current. A bad entry does not stop the rest or undo earlier ones; the
// first problem met is returned at the end.
Error DosFiles::set_cwd_setting(std::string_view setting) {
    Error first_problem = Error::None;
    bool first = true;
    while (!setting.empty()) {
        const std::size_t end = setting.find(';');
        const std::string entry(trim_blanks(setting.substr(0, end)));
        // The last entry has no semicolon, and npos + 1 would wrap round to 0 and read the same
        // text forever, so the end is handled apart.
        setting = end == std::string_view::npos ? std::string_view{} : setting.substr(end + 1);
        if (entry.empty()) continue;
        DosPath parsed;
        Error problem = parse_dos_path(entry, parsed);
        const Drive* drive = nullptr;
        if (problem == Error::None) {
            // An entry must name its drive: falling back to the current one would make its meaning
            // depend on the entries before it.
            drive = parsed.drive >= 0 ? impl_->drives.drive(parsed.drive) : nullptr;
            if (drive == nullptr) problem = Error::InvalidDrive;
        }
        std::vector<std::string> names;
        if (problem == Error::None) {
            // There is no earlier directory to start from here, so "D:DATA" is read as "D:\DATA".
            parsed.absolute = true;
            problem = fold_dos_path({}, parsed, names);
        }
        std::vector<std::string> dos_names;
        HostPath host_path;
        if (problem == Error::None) {
            problem = impl_->resolve_folder(*drive, names, host_path, &dos_names);
        }
        if (problem == Error::None) {
            impl_->cwd[std::size_t(parsed.drive)] = dos_names;
            if (first) impl_->current = parsed.drive;
        } else if (first_problem == Error::None) {
            first_problem = problem;
        }
        // Cleared after a failure too: in "X:\;C:\WORK" with no drive X, the entry for C sets its
        // directory but does not become the current drive. Blank entries never get here and do not
        // count as the first.
        first = false;
    }
    return first_problem;
}

// Picks the drive whose host root contains the directory, the longest root winning. With C at /
// and D at /home/u, the place /home/u/src becomes "D:\SRC" rather than a path on C. A place
// outside all drives is no error.
Error DosFiles::set_cwd_from_host(const std::string& host_cwd) {
    const std::string place = host_cwd.empty() ? std::string() : host::real_path(host_cwd);
    if (place.empty()) return Error::PathNotFound;
    int best = -1;
    std::size_t best_length = 0;
    for (int number = 0; number < 26; ++number) {
        const Drive* drive = impl_->drives.drive(number);
        if (drive == nullptr) continue;
        const std::string& root = drive->host_root;
        // The slash after the root must be checked, or a root /home/a would also claim /home/ab. A
        // root of "/" needs its own case, since the character after it is not another slash.
        const bool inside = place == root || root == "/" ||
                            (place.size() > root.size() &&
                             place.compare(0, root.size(), root) == 0 && place[root.size()] == '/');
        if (inside && (best < 0 || root.size() > best_length)) {
            best = number;
            best_length = root.size();
        }
    }
    if (best < 0) {
        if (impl_->drives.drive(2) != nullptr) impl_->current = 2;
        return Error::None;
    }
    std::vector<std::string> names;
    std::string_view rest = std::string_view(place).substr(best_length);
    while (!rest.empty()) {
        const std::size_t end = rest.find('/');
        // After a root such as /home/u the rest begins with a slash, which gives an empty first
        // piece; it is skipped. After the root "/" it does not.
        if (end != 0) names.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    std::vector<std::string> dos_names;
    HostPath host_path;
    const Drive& drive = *impl_->drives.drive(best);
    // Set before the path is resolved, so on failure the drive is still current, with its
    // directory reset to the root.
    impl_->current = best;
    // The pieces are host names. Each is found by its exact spelling first, and the DOS names that
    // come back are what cwd must hold.
    if (impl_->resolve_folder(drive, names, host_path, &dos_names) != Error::None) {
        impl_->cwd[std::size_t(best)].clear();
        return Error::PathNotFound;
    }
    impl_->cwd[std::size_t(best)] = dos_names;
    return Error::None;
}

// Tries to remove the name in one host call, and falls back to a full look-up when that does not
// settle the matter. A drive that is read-only skips the first attempt but not the look-up, so a
// missing file there is reported as missing and not as write-protected.
Error DosFiles::remove(std::string_view path) {
    if (is_device_name(drop_name_padding(last_path_component(path)))) return Error::AccessDenied;
    Target target;
    if (const Error problem = impl_->locate(path, target, false); problem != Error::None)
        return problem;
    if (target.is_root()) return Error::AccessDenied;
    if (!target.info->read_only) {
        // The exact name, which a look-up takes first, is checked and removed in one walk; a
        // name found otherwise (by case, as an alias) takes the look-up below, unless the
        // folder's listing is held: that gives its host name at once.
        HostPath exact = target.folder;
        exact.push_back(target.given);
        impl_->held_name(*target.info, target.folder, target.given, exact.back());
        const int removed = impl_->host.remove_writable(target.info->host_root, exact);
        if (removed == 0) return Error::None;
        // A folder or a read-only file settles it; any other failure is the look-up's to judge.
        HostErrorMeaning settled = HostErrorMeaning::every_error(Error::None);
        settled.is_folder = Error::AccessDenied;
        settled.refused = Error::AccessDenied;
        if (const Error problem = dos_error_from_host(removed, settled); problem != Error::None) {
            return problem;
        }
    }
    target.exists = impl_->look_up(*target.info, target.folder, target.given, target.host_name,
                                   target.kind, nullptr, &target.stat, &target.stat_known);
    target.stat_known = target.stat_known && target.exists;
    if (!target.exists) return Error::FileNotFound;
    if (target.kind == HostKind::Directory) return Error::AccessDenied;
    if (target.info->read_only) return Error::WriteProtected;
    // The look-up's own stat of the exact name serves; a name found by case is stat'ed.
    HostStat info = target.stat;
    if (!target.stat_known) {
        if (const int problem = impl_->host.stat(target.info->host_root, target.path(), info)) {
            return dos_error_from_host(
                problem, {.missing = Error::FileNotFound, .io_fault = Error::ReadFault});
        }
    }
    if (!info.owner_write) return Error::AccessDenied;
    return dos_error_from_host(impl_->host.remove(target.info->host_root, target.path()),
                               {.missing = Error::FileNotFound});
}

// Renames a file or directory within one drive. The order of the checks fixes which error a caller
// sees when several apply: source, then target, then write protection, then the host's own answer.
Error DosFiles::rename(std::string_view from, std::string_view to) {
    Target source;
    if (const Error problem = impl_->locate(from, source); problem != Error::None) return problem;
    if (source.is_root() || is_device_name(source.given)) return Error::AccessDenied;
    if (!source.exists) return Error::FileNotFound;
    Target target;
    if (const Error problem = impl_->locate(to, target); problem != Error::None) return problem;
    if (target.drive != source.drive) return Error::NotSameDevice;
    if (target.is_root() || is_device_name(target.given)) return Error::AccessDenied;
    if (!is_creatable_name(target.given)) return Error::PathNotFound;
    if (source.info->read_only) return Error::WriteProtected;
    HostStat info;
    if (const int problem = impl_->host.stat(source.info->host_root, source.path(), info)) {
        return dos_error_from_host(problem,
                                   {.missing = Error::FileNotFound, .io_fault = Error::ReadFault});
    }
    // A directory without owner write shows as ReadOnly but may still be renamed; a file may not.
    if (!info.owner_write && info.kind != HostKind::Directory) return Error::AccessDenied;
    // A target that exists is refused unless it is the source itself. This lets "readme.txt"
    // become "README.TXT", where the look-up of the new name finds the old entry.
    const bool same_entry =
        target.exists && target.folder == source.folder && target.host_name == source.host_name;
    if (target.exists && !same_entry) return Error::AccessDenied;
    HostPath destination = target.folder;
    // The name as given is used, not the host's spelling found by the look-up; otherwise a rename
    // that changes only the case would do nothing.
    destination.push_back(target.given);
    if (destination == source.path()) return Error::None;
    return dos_error_from_host(
        impl_->host.rename(source.info->host_root, source.path(), destination),
        {.missing = Error::PathNotFound});
}

// Works as rename does, except that both ends must be plain files and an existing target is
// overwritten instead of refused.
Error DosFiles::replace(std::string_view from, std::string_view to) {
    Target source;
    if (const Error problem = impl_->locate(from, source); problem != Error::None) return problem;
    if (source.is_root() || is_device_name(source.given)) return Error::AccessDenied;
    if (!source.exists) return Error::FileNotFound;
    if (source.kind != HostKind::File) return Error::AccessDenied;
    Target target;
    if (const Error problem = impl_->locate(to, target); problem != Error::None) return problem;
    if (target.drive != source.drive) return Error::NotSameDevice;
    if (target.is_root() || is_device_name(target.given)) return Error::AccessDenied;
    if (source.info->read_only) return Error::WriteProtected;
    HostPath destination = target.folder;
    if (target.exists) {
        if (target.kind != HostKind::File) return Error::AccessDenied;
        HostStat info;
        if (const int problem = impl_->host.stat(target.info->host_root, target.path(), info)) {
            return dos_error_from_host(
                problem, {.missing = Error::FileNotFound, .io_fault = Error::ReadFault});
        }
        if (!info.owner_write) return Error::AccessDenied;
        // An existing file keeps its host spelling. Using the given one could leave "data.txt" in
        // place and make a second file "DATA.TXT" beside it on a host that tells case apart.
        destination = target.path();
    } else {
        if (!is_creatable_name(target.given)) return Error::PathNotFound;
        destination.push_back(target.given);
    }
    // Comes after the permission check, so replacing a read-only file by itself is still refused,
    // while a writable one succeeds with nothing done.
    if (destination == source.path()) return Error::None;
    return dos_error_from_host(
        impl_->host.replace(source.info->host_root, source.path(), destination),
        {.missing = Error::PathNotFound});
}

// Makes a folder and keeps its WorkFolder object in work_folders until remove_work_folder takes it
// out again.
Error DosFiles::make_work_folder(std::string_view path) {
    Target target;
    if (const Error problem = impl_->locate(path, target); problem != Error::None) return problem;
    if (target.is_root() || target.exists) return Error::AccessDenied;
    if (!is_work_folder_name(target.given)) return Error::PathNotFound;
    if (target.info->read_only) return Error::WriteProtected;
    // Worked out before the folder is made, so a failure here leaves nothing behind on the host.
    // As a full path in upper case, it still finds the entry after a change of directory or with
    // another spelling.
    const Result<std::string> canonical = canonical_name(path);
    if (!canonical.ok()) return canonical.error;
    std::unique_ptr<WorkFolder> made;
    if (const int problem = impl_->host.make_work_folder(target.info->host_root, target.folder,
                                                         target.given, made)) {
        return dos_error_from_host(problem, {.missing = Error::PathNotFound});
    }
    impl_->work_folders[canonical.value] = std::move(made);
    return Error::None;
}

// Handles two cases: a folder made by this service, whose object is given back to the host layer,
// and a leftover for which no object is held.
Error DosFiles::remove_work_folder(std::string_view path) {
    const Result<std::string> canonical = canonical_name(path);
    if (!canonical.ok()) return canonical.error;
    Target target;
    if (const Error problem = impl_->locate(path, target, false); problem != Error::None)
        return problem;
    const auto held = impl_->work_folders.find(canonical.value);
    if (held != impl_->work_folders.end()) {
        // The object is moved out first, because erasing the entry would destroy it before the
        // host layer receives it.
        std::unique_ptr<WorkFolder> folder = std::move(held->second);
        impl_->work_folders.erase(held);
        HostPath where = target.folder;
        where.push_back(target.given);
        impl_->host.drop_work_folder(target.info->host_root, where, std::move(folder));
        return Error::None;
    }
    const std::string name = last_path_component(path).empty()
                                 ? std::string()
                                 : upper_dos(drop_name_padding(last_path_component(path)));
    // Without a held object the name is the only sign that this is a work folder, so any other
    // name is refused before the host is asked to remove anything.
    if (!is_work_folder_name(name)) return Error::PathNotFound;
    if (target.info->read_only) return Error::WriteProtected;
    const int problem =
        impl_->host.remove_leftover_work_folder(target.info->host_root, target.folder, name);
    // A leftover another program holds is refused as any other failure is.
    return dos_error_from_host(problem, {.missing = Error::PathNotFound});
}

Result<std::uint8_t> DosFiles::get_attributes(std::string_view path) {
    Target target;
    if (const Error problem = impl_->locate(path, target); problem != Error::None)
        return {0, problem};
    if (!target.exists) return {0, Error::FileNotFound};
    HostStat info;
    if (const int problem = impl_->host.stat(target.info->host_root, target.path(), info)) {
        return {0, dos_error_from_host(
                       problem, {.missing = Error::FileNotFound, .io_fault = Error::ReadFault})};
    }
    std::uint8_t attributes = 0;
    impl_->entry_attributes(*target.info, target.path(), info, attributes);
    return {attributes, Error::None};
}

// Splits the request in two: Hidden, System and Archive are stored with the entry, and ReadOnly
// becomes the host's owner-write permission. The two are separate host calls, so if the second
// fails, the stored bits have already changed.
Error DosFiles::set_attributes(std::string_view path, std::uint8_t attributes) {
    if ((attributes & ~settable_attributes) != 0) return Error::AccessDenied;
    Target target;
    if (const Error problem = impl_->locate(path, target); problem != Error::None) return problem;
    if (!target.exists) return Error::FileNotFound;
    if (target.is_root()) return Error::AccessDenied;
    if (target.info->read_only) return Error::WriteProtected;
    const std::string& root = target.info->host_root;
    const HostPath where = target.path();
    HostStat info;
    if (const int problem = impl_->host.stat(root, where, info)) {
        return dos_error_from_host(problem,
                                   {.missing = Error::FileNotFound, .io_fault = Error::ReadFault});
    }
    const std::uint8_t wanted = attributes & (attr::ReadOnly | attr::Hidden | attr::System);
    if (info.kind == HostKind::Link || info.kind == HostKind::Special) {
        // Neither carries a mode or attributes of its own: only the archive bit is "set".
        return wanted == 0 ? Error::None : Error::AccessDenied;
    }
    int stored = no_dos_attrib;
    if (impl_->host.get_dos_attrib(root, where, stored) != 0) stored = no_dos_attrib;
    const int bits = attributes & stored_attributes;
    // What attributes_of shows when nothing is stored: Archive for a file, nothing for a
    // directory. Asking for just that on an entry without stored bits needs no write, so setting
    // Archive on a fresh file stores nothing.
    const int plain = info.kind == HostKind::Directory ? 0 : attr::Archive;
    if (stored != no_dos_attrib || bits != plain) {
        // Without extended attributes only the plain state can be kept.
        HostErrorMeaning meaning = HostErrorMeaning::every_error(Error::AccessDenied);
        // On a host that cannot store attributes, a lost Archive bit is accepted and the call goes
        // on. Hidden or System cannot be dropped silently, so they give AccessDenied.
        if ((bits & (attr::Hidden | attr::System)) == 0) meaning.unsupported = Error::None;
        if (const Error problem =
                dos_error_from_host(impl_->host.set_dos_attrib(root, where, bits), meaning);
            problem != Error::None) {
            return problem;
        }
    }
    const bool owner_write = (attributes & attr::ReadOnly) == 0;
    if (owner_write != info.owner_write) {
        return dos_error_from_host(impl_->host.set_owner_write(root, where, owner_write),
                                   {.missing = Error::FileNotFound});
    }
    return Error::None;
}

// Any existing entry of that name, be it a file or one found by alias or case, refuses the call. A
// name that cannot be created gives PathNotFound instead.
Error DosFiles::make_directory(std::string_view path) {
    Target target;
    if (const Error problem = impl_->locate(path, target); problem != Error::None) return problem;
    if (target.is_root() || target.exists || is_device_name(target.given)) {
        return Error::AccessDenied;
    }
    if (!is_creatable_name(target.given)) return Error::PathNotFound;
    if (target.info->read_only) return Error::WriteProtected;
    return dos_error_from_host(impl_->host.make_directory(target.info->host_root, target.path()),
                               {.missing = Error::PathNotFound});
}

Error DosFiles::remove_directory(std::string_view path) {
    Target target;
    if (const Error problem = impl_->locate(path, target); problem != Error::None) return problem;
    if (!target.exists || target.kind != HostKind::Directory) return Error::PathNotFound;
    HostPath current_folder;
    // cwd holds DOS names, so it is resolved to a host path before comparing; this also catches
    // the current directory when it is given by another spelling. Only the target's drive is
    // checked. A current directory that no longer resolves matches nothing.
    const bool is_current =
        impl_->resolve_folder(*target.info, impl_->cwd[std::size_t(target.drive)], current_folder,
                              nullptr) == Error::None &&
        current_folder == target.path();
    // Tested before the root: removing the root while it is the current directory gives this
    // error, and otherwise AccessDenied.
    if (is_current) return Error::RemoveCurrentDirectory;
    if (target.is_root()) return Error::AccessDenied;
    if (target.info->read_only) return Error::WriteProtected;
    return dos_error_from_host(impl_->host.remove_directory(target.info->host_root, target.path()),
                               {.missing = Error::PathNotFound});
}

// Changes the directory of the drive the path names, not the current drive: "D:\DATA" given while
// on C leaves C current. The old directory stays if anything fails.
Error DosFiles::change_directory(std::string_view path) {
    Target target;
    if (const Error problem = impl_->locate(path, target, false); problem != Error::None)
        return problem;
    std::vector<std::string> names;
    DosPath parsed;
    // The results of these two calls need no check, because locate has already parsed and folded
    // the same path onto the same directory with success.
    parse_dos_path(path, parsed);
    fold_dos_path(impl_->cwd[std::size_t(target.drive)], parsed, names);
    std::vector<std::string> dos_names;
    HostPath host_path;
    // The last name is resolved here along with the rest, so it must be a directory too; locate
    // was told not to look at it.
    if (const Error problem = impl_->resolve_folder(*target.info, names, host_path, &dos_names);
        problem != Error::None) {
        return problem;
    }
    impl_->cwd[std::size_t(target.drive)] = dos_names;
    return Error::None;
}

int DosFiles::current_drive() const {
    return impl_->current;
}

Error DosFiles::set_current_drive(int drive) {
    if (impl_->drives.drive(drive) == nullptr) return Error::InvalidDrive;
    impl_->current = drive;
    return Error::None;
}

// A negative number means the current drive. The stored names are returned without asking the
// host, so the directory may have been removed since.
Result<std::string> DosFiles::current_directory(int drive) const {
    const int number = drive < 0 ? impl_->current : drive;
    if (impl_->drives.drive(number) == nullptr) return {{}, Error::InvalidDrive};
    return {drive_text(number, impl_->cwd[std::size_t(number)]), Error::None};
}

// Works on the text alone: with C:\WORK current, "data\a.txt" gives "C:\WORK\DATA\A.TXT" whether
// or not the file exists. Aliases are not expanded, so a long name and its alias give two
// different results.
Result<std::string> DosFiles::canonical_name(std::string_view path) const {
    DosPath parsed;
    if (const Error problem = parse_dos_path(path, parsed); problem != Error::None)
        return {{}, problem};
    const int number = parsed.drive >= 0 ? parsed.drive : impl_->current;
    if (impl_->drives.drive(number) == nullptr) return {{}, Error::InvalidDrive};
    std::vector<std::string> names;
    if (const Error problem = fold_dos_path(impl_->cwd[std::size_t(number)], parsed, names);
        problem != Error::None) {
        return {{}, problem};
    }
    for (std::string& name : names) name = upper_dos(name);
    return {drive_text(number, names), Error::None};
}

Result<std::string> DosFiles::host_path(std::string_view path) const {
    Target target;
    // The const view selects the locate that stores no names. A last name that does not exist is
    // accepted, so a path can be had for a file yet to be made.
    if (const Error problem = std::as_const(*impl_).locate(path, target); problem != Error::None)
        return {{}, problem};
    // A host program given the path would follow a link, or block on a FIFO.
    if (target.exists && target.kind != HostKind::File && target.kind != HostKind::Directory) {
        return {{}, Error::AccessDenied};
    }
    return {impl_->host.host_path(target.info->host_root, target.path()), Error::None};
}

void DosFiles::set_sole_user(bool on) {
    impl_->host.trust_kept_folders(on);
}

void DosFiles::note_child_run() const {
    // What the host layer keeps is its own; the DOS names follow its listings' versions.
    impl_->host.forget_kept_folders();
}

// Writes the form that set_cwd_setting reads. The current drive must come first, since the first
// entry decides which drive is current: with D current this gives "D:\DATA;C:\WORK". The other
// mapped drives follow in order of their letters.
std::string DosFiles::cwd_setting() const {
    std::string out = drive_text(impl_->current, impl_->cwd[std::size_t(impl_->current)]);
    for (int number = 0; number < 26; ++number) {
        if (number == impl_->current || impl_->drives.drive(number) == nullptr) continue;
        out += ';';
        out += drive_text(number, impl_->cwd[std::size_t(number)]);
    }
    return out;
}

}  // namespace dos
