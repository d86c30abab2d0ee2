// DOS file services: resolution of DOS paths, names and attributes, folders and the current
// directories. Handle I/O is in dos_handles.cpp, find-first/next in dos_find.cpp.

#include "platform/dos/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "platform/dos/dos_files_impl.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"

namespace dos {

namespace {

constexpr std::uint8_t settable_attributes =
    attr::ReadOnly | attr::Hidden | attr::System | attr::Archive;
constexpr std::uint8_t stored_attributes = attr::Hidden | attr::System | attr::Archive;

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

int dos_error_from_host(int host_error, int missing, int io_fault) {
    switch (host_error) {
        case 0:
            return error::None;
        case ENOENT:
        case ENAMETOOLONG:
            return missing;
        case ENOTDIR:
            return error::PathNotFound;
        case EROFS:
            return error::WriteProtected;
        case EMFILE:
        case ENFILE:
            return error::TooManyOpenFiles;
        case EXDEV:
            return error::NotSameDevice;
        case EIO:
            return io_fault;
        default:
            return error::AccessDenied;
    }
}

// --- resolution ---------------------------------------------------------------------------

std::string DosFiles::Impl::listing_key(const Drive& drive, const HostPath& folder) {
    std::string key = drive.host_root;
    for (const std::string& name : folder) key += '/' + name;
    return key;
}

void DosFiles::Impl::forget_folder(const Drive& drive, const HostPath& folder, bool below) const {
    const std::string key = listing_key(drive, folder);
    listings.erase(key);
    if (!below) return;
    const std::string prefix = key + '/';
    for (auto it = listings.lower_bound(prefix);
         it != listings.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
        it = listings.erase(it);
    }
}

namespace {

// The indexes of a kept listing, made once.
void index_listing(CachedListing& kept) {
    if (!kept.by_name.empty() || kept.listing->entries.empty()) return;
    const std::vector<HostEntry>& entries = kept.listing->entries;
    kept.by_name.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        if (name.empty()) continue;
        kept.by_name.emplace(name, i);
        if (is_valid_dos_name(name)) ++kept.spellings[upper_dos(name)];
    }
}

}  // namespace

CachedListing* DosFiles::Impl::held_listing(const Drive& drive, const HostPath& folder) const {
    if (!sole_user) return nullptr;
    const auto found = listings.find(listing_key(drive, folder));
    if (found == listings.end() || found->second.children_run != children_run) return nullptr;
    index_listing(found->second);
    return &found->second;
}

const HostEntryState* DosFiles::Impl::kept_entry_state(const CachedListing& kept,
                                                       const std::string& name) {
    const auto entry = kept.by_name.find(name);
    if (entry == kept.by_name.end()) return nullptr;
    const std::size_t i = entry->second;
    if (i >= kept.stated.size() || !kept.stated[i]) return nullptr;
    return &kept.states[i];
}

bool DosFiles::Impl::drop_entry(CachedListing& kept, const std::string& name) {
    if (kept.listing.use_count() > 1) return false;
    const auto entry = kept.by_name.find(name);
    if (entry == kept.by_name.end() || !is_valid_dos_name(name) ||
        name.find('~') != std::string::npos) {
        return false;
    }
    const std::size_t i = entry->second;
    const std::string& dos_name = kept.listing->dos_names[i];
    const auto spelling = kept.spellings.find(dos_name);
    if (dos_name != upper_dos(name) || spelling == kept.spellings.end() || spelling->second != 1) {
        return false;
    }
    kept.spellings.erase(spelling);
    kept.listing->entries[i].name.clear();
    kept.listing->dos_names[i].clear();
    if (i < kept.stated.size()) kept.stated[i] = false;
    kept.by_name.erase(entry);
    return true;
}

int DosFiles::Impl::list_folder(const Drive& drive, const HostPath& folder,
                                std::shared_ptr<const FolderListing>& out) const {
    // By its change time a listing is reused only when that time lay well before the listing
    // was taken: file system clocks are coarse, so a change in the same tick as the listing
    // could otherwise keep the time and go unseen. Whole-second times come from file systems
    // that keep seconds only (FAT: two).
    constexpr std::int64_t settled_ns = 200'000'000;
    constexpr std::int64_t settled_whole_seconds_ns = 3'000'000'000;
    constexpr std::size_t kept_listings = 64;
    const std::string key = listing_key(drive, folder);
    const auto cached = listings.find(key);
    if (sole_user && cached != listings.end() && cached->second.children_run == children_run) {
        out = cached->second.listing;
        return 0;
    }
    HostStat info;
    const bool known = host.stat(drive.host_root, folder, info) == 0;
    if (known && cached != listings.end() && cached->second.settled &&
        cached->second.changed_ns == info.changed_ns && cached->second.inode == info.inode &&
        cached->second.device == info.device) {
        // The same entries, but any of them may have changed since.
        cached->second.states.clear();
        cached->second.stated.clear();
        cached->second.children_run = children_run;
        out = cached->second.listing;
        return 0;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t listed_ns = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;

    auto fresh = std::make_shared<FolderListing>();
    if (const int problem = host.list(drive.host_root, folder, fresh->entries)) return problem;
    std::vector<std::string> names;
    names.reserve(fresh->entries.size());
    for (const HostEntry& entry : fresh->entries) names.push_back(entry.name);
    fresh->dos_names = folder_dos_names(names);
    out = fresh;

    if (cached != listings.end()) listings.erase(cached);
    const std::int64_t settle =
        info.changed_ns % 1'000'000'000 == 0 ? settled_whole_seconds_ns : settled_ns;
    const bool settled = known && listed_ns - info.changed_ns > settle;
    if (settled || (known && sole_user)) {
        if (listings.size() >= kept_listings) listings.clear();
        CachedListing& kept = listings[key];
        kept.device = info.device;
        kept.inode = info.inode;
        kept.changed_ns = info.changed_ns;
        kept.settled = settled;
        kept.children_run = children_run;
        kept.listing = fresh;
    }
    return 0;
}

int DosFiles::Impl::entry_states(const Drive& drive, const HostPath& folder,
                                 const std::shared_ptr<const FolderListing>& listing,
                                 const std::vector<std::size_t>& chosen,
                                 std::vector<HostEntryState>& out) const {
    out.clear();
    CachedListing* kept = nullptr;
    if (sole_user) {
        const auto found = listings.find(listing_key(drive, folder));
        if (found != listings.end() && found->second.listing == listing &&
            found->second.children_run == children_run) {
            kept = &found->second;
        }
    }
    std::vector<std::size_t> wanted;
    if (kept != nullptr) {
        kept->states.resize(listing->entries.size());
        kept->stated.resize(listing->entries.size());
        for (const std::size_t i : chosen) {
            if (!kept->stated[i]) wanted.push_back(i);
        }
    } else {
        wanted = chosen;
    }
    std::vector<HostEntryState> read;
    if (!wanted.empty()) {
        std::vector<std::string> names;
        names.reserve(wanted.size());
        for (const std::size_t i : wanted) names.push_back(listing->entries[i].name);
        if (const int problem = host.stat_entries(drive.host_root, folder, names, read)) {
            return problem;
        }
    }
    if (kept == nullptr) {
        out = std::move(read);
        return 0;
    }
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        kept->states[wanted[k]] = read[k];
        kept->stated[wanted[k]] = true;
    }
    out.reserve(chosen.size());
    for (const std::size_t i : chosen) out.push_back(kept->states[i]);
    return 0;
}

int DosFiles::Impl::look_up(const Drive& drive, const HostPath& folder, const std::string& given,
                            std::string& host_name, HostKind& kind, std::string* dos_name,
                            HostStat* stat, bool* stat_known) const {
    HostPath exact = folder;
    exact.push_back(given);
    HostStat info;
    const bool exact_found = host.stat(drive.host_root, exact, info) == 0;
    if (stat_known != nullptr) *stat_known = exact_found;
    if (exact_found && stat != nullptr) *stat = info;
    if (exact_found && dos_name == nullptr) {
        host_name = given;
        kind = info.kind;
        return 0;
    }
    std::shared_ptr<const FolderListing> shared;
    if (const int problem = list_folder(drive, folder, shared)) return problem;
    const FolderListing& listing = *shared;
    const std::string upper = upper_dos(given);
    int by_dos = -1;
    int by_case = -1;
    for (std::size_t i = 0; i < listing.entries.size() && by_dos < 0; ++i) {
        if (exact_found ? listing.entries[i].name == given : listing.dos_names[i] == upper) {
            by_dos = int(i);
        }
    }
    for (std::size_t i = 0; i < listing.entries.size() && by_dos < 0; ++i) {
        const std::string& name = listing.entries[i].name;
        if (equals_upper_dos(name, upper) &&
            (by_case < 0 || name < listing.entries[std::size_t(by_case)].name)) {
            by_case = int(i);
        }
    }
    const int found = by_dos >= 0 ? by_dos : by_case;
    if (found < 0) return ENOENT;
    host_name = listing.entries[std::size_t(found)].name;
    kind = listing.entries[std::size_t(found)].kind;
    if (dos_name != nullptr) *dos_name = listing.dos_names[std::size_t(found)];
    return 0;
}

int DosFiles::Impl::resolve_folder(const Drive& drive, const std::vector<std::string>& names,
                                   HostPath& host_path, std::vector<std::string>* dos_names,
                                   std::string* last_step) const {
    if (last_step != nullptr) last_step->clear();
    if (!sole_user) return resolve_folder_afresh(drive, names, host_path, dos_names);
    // While the drives are this program's alone, each folder found stays where it was found
    // until this program adds, renames or removes an entry or a child runs: a path is then
    // resolved one kept step after another, so a deep one costs its depth, whatever its case.
    constexpr std::size_t kept_steps = 65536;
    if (resolved_children_run != children_run || resolved.size() + names.size() > kept_steps) {
        forget_resolved();
    }
    host_path.clear();
    if (dos_names != nullptr) dos_names->clear();
    std::string_view parent = drive.host_root;  // the root's own key
    for (const std::string& name : names) {
        ResolvedKey key{std::string(parent), name};
        auto found = resolved.find(key);
        if (found == resolved.end()) {
            std::string host_name;
            std::string dos_name;
            HostKind kind = HostKind::File;
            if (look_up(drive, host_path, name, host_name, kind, &dos_name) != 0 ||
                kind != HostKind::Directory) {
                return error::PathNotFound;
            }
            ResolvedStep step;
            step.id = std::to_string(next_step_id++);
            step.host_name = std::move(host_name);
            step.dos_name = std::move(dos_name);
            found = resolved.emplace(std::move(key), std::move(step)).first;
        }
        host_path.push_back(found->second.host_name);
        if (dos_names != nullptr) dos_names->push_back(found->second.dos_name);
        parent = found->second.id;
    }
    if (last_step != nullptr) *last_step = parent;
    return error::None;
}

void DosFiles::Impl::forget_resolved() const {
    resolved.clear();
    resolved_children_run = children_run;
}

void DosFiles::Impl::forget_step(const std::string& folder_step,
                                 const std::string& host_name) const {
    if (folder_step.empty()) return;
    // Every spelling that led to it; what was below it is reached through its id alone.
    for (auto it = resolved.lower_bound(ResolvedKey{folder_step, std::string()});
         it != resolved.end() && it->first.first == folder_step;) {
        it = it->second.host_name == host_name ? resolved.erase(it) : std::next(it);
    }
}

int DosFiles::Impl::resolve_folder_afresh(const Drive& drive, const std::vector<std::string>& names,
                                          HostPath& host_path,
                                          std::vector<std::string>* dos_names) const {
    // Every folder spelled exactly as given: one walk finds them all, as the look-ups below
    // (the exact name first) would one walk each, so a deep path costs its depth, not its
    // depth squared. When the DOS names are wanted too, each name must be its own DOS name: an
    // upper-case 8.3 name always is (an alias never takes a name that is there).
    const bool own_dos_names =
        dos_names == nullptr || std::all_of(names.begin(), names.end(), [](const std::string& n) {
            return is_valid_dos_name(n) && upper_dos(n) == n;
        });
    HostStat whole;
    if (own_dos_names && !names.empty() && host.stat(drive.host_root, names, whole) == 0 &&
        whole.kind == HostKind::Directory) {
        host_path = names;
        if (dos_names != nullptr) *dos_names = names;
        return error::None;
    }
    for (const std::string& name : names) {
        std::string host_name;
        std::string dos_name;
        HostKind kind = HostKind::File;
        if (look_up(drive, host_path, name, host_name, kind,
                    dos_names != nullptr ? &dos_name : nullptr) != 0 ||
            kind != HostKind::Directory) {
            return error::PathNotFound;
        }
        host_path.push_back(host_name);
        if (dos_names != nullptr) dos_names->push_back(dos_name);
    }
    return error::None;
}

int DosFiles::Impl::locate(std::string_view path, Target& out, bool look_up_last) const {
    out = Target{};
    DosPath parsed;
    if (const int problem = parse_dos_path(path, parsed)) return problem;
    out.drive = parsed.drive >= 0 ? parsed.drive : current;
    out.info = drives.drive(out.drive);
    if (out.info == nullptr) return error::InvalidDrive;
    std::vector<std::string> names;
    if (const int problem = fold_dos_path(cwd[std::size_t(out.drive)], parsed, names)) {
        return problem;
    }
    if (names.empty()) {
        out.exists = true;
        out.kind = HostKind::Directory;
        return error::None;
    }
    out.given = names.back();
    names.pop_back();
    if (const int problem =
            resolve_folder(*out.info, names, out.folder, nullptr, &out.folder_step)) {
        return problem;
    }
    if (look_up_last) {
        out.exists = look_up(*out.info, out.folder, out.given, out.host_name, out.kind, nullptr,
                             &out.stat, &out.stat_known) == 0;
        out.stat_known = out.stat_known && out.exists;
    }
    return error::None;
}

int DosFiles::Impl::entry_attributes(const Drive& drive, const HostPath& path, const HostStat& stat,
                                     std::uint8_t& attributes) const {
    int bits = no_dos_attrib;
    if (stat.kind == HostKind::File || stat.kind == HostKind::Directory) {
        if (host.get_dos_attrib(drive.host_root, path, bits) != 0) bits = no_dos_attrib;
    }
    attributes = attributes_of(stat, bits);
    return 0;
}

std::uint8_t DosFiles::Impl::attributes_of(const HostStat& stat, int bits) {
    std::uint8_t attributes = stat.owner_write ? 0 : attr::ReadOnly;
    if (stat.kind == HostKind::Directory) attributes |= attr::Directory;
    if (bits != no_dos_attrib) {
        attributes |= std::uint8_t(bits) & stored_attributes;
    } else if (stat.kind != HostKind::Directory) {
        attributes |= attr::Archive;
    }
    return attributes;
}

// --- the service --------------------------------------------------------------------------

DosFiles::DosFiles(DriveMap& drives, HostFileSystem& host)
    : impl_(std::make_unique<Impl>(drives, host)) {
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

int DosFiles::start_directories(std::string_view dos_cwd, const std::string& host_cwd) {
    if (!trim_blanks(dos_cwd).empty()) return set_cwd_setting(dos_cwd);
    return set_cwd_from_host(host_cwd);
}

int DosFiles::set_cwd_setting(std::string_view setting) {
    int first_problem = error::None;
    bool first = true;
    while (!setting.empty()) {
        const std::size_t end = setting.find(';');
        const std::string entry(trim_blanks(setting.substr(0, end)));
        setting = end == std::string_view::npos ? std::string_view{} : setting.substr(end + 1);
        if (entry.empty()) continue;
        DosPath parsed;
        int problem = parse_dos_path(entry, parsed);
        const Drive* drive = nullptr;
        if (problem == error::None) {
            drive = parsed.drive >= 0 ? impl_->drives.drive(parsed.drive) : nullptr;
            if (drive == nullptr) problem = error::InvalidDrive;
        }
        std::vector<std::string> names;
        if (problem == error::None) {
            parsed.absolute = true;
            problem = fold_dos_path({}, parsed, names);
        }
        std::vector<std::string> dos_names;
        HostPath host_path;
        if (problem == error::None) {
            problem = impl_->resolve_folder(*drive, names, host_path, &dos_names);
        }
        if (problem == error::None) {
            impl_->cwd[std::size_t(parsed.drive)] = dos_names;
            if (first) impl_->current = parsed.drive;
        } else if (first_problem == error::None) {
            first_problem = problem;
        }
        first = false;
    }
    return first_problem;
}

int DosFiles::set_cwd_from_host(const std::string& host_cwd) {
    char resolved[PATH_MAX];
    if (host_cwd.empty() || realpath(host_cwd.c_str(), resolved) == nullptr) {
        return error::PathNotFound;
    }
    const std::string place = resolved;
    int best = -1;
    std::size_t best_length = 0;
    for (int number = 0; number < 26; ++number) {
        const Drive* drive = impl_->drives.drive(number);
        if (drive == nullptr) continue;
        const std::string& root = drive->host_root;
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
        return error::None;
    }
    std::vector<std::string> names;
    std::string_view rest = std::string_view(place).substr(best_length);
    while (!rest.empty()) {
        const std::size_t end = rest.find('/');
        if (end != 0) names.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    std::vector<std::string> dos_names;
    HostPath host_path;
    const Drive& drive = *impl_->drives.drive(best);
    impl_->current = best;
    if (impl_->resolve_folder(drive, names, host_path, &dos_names) != error::None) {
        impl_->cwd[std::size_t(best)].clear();
        return error::PathNotFound;
    }
    impl_->cwd[std::size_t(best)] = dos_names;
    return error::None;
}

int DosFiles::remove(std::string_view path) {
    if (is_device_name(drop_name_padding(last_path_component(path)))) return error::AccessDenied;
    Target target;
    if (const int problem = impl_->locate(path, target, false)) return problem;
    if (target.is_root()) return error::AccessDenied;
    // A name like an alias ("NAME~1") that goes frees its number for a folder's alias.
    if (target.given.find('~') != std::string::npos) impl_->forget_resolved();
    if (!target.info->read_only) {
        // While the drives are held, the kept listing may already know the exact name for a
        // writable file: then it only goes, and the listing loses that entry where no other
        // entry's DOS name can change with it.
        if (CachedListing* kept = impl_->held_listing(*target.info, target.folder)) {
            const HostEntryState* known = Impl::kept_entry_state(*kept, target.given);
            if (known != nullptr && known->error == 0 && known->stat.kind == HostKind::File &&
                known->stat.owner_write) {
                HostPath exact = target.folder;
                exact.push_back(target.given);
                if (impl_->host.remove_known_file(target.info->host_root, exact) == 0) {
                    if (!Impl::drop_entry(*kept, target.given)) {
                        impl_->forget_folder(*target.info, target.folder);
                    }
                    return error::None;
                }
            }
        }
    }
    impl_->forget_folder(*target.info, target.folder);
    if (!target.info->read_only) {
        // The exact name, which a look-up takes first, is checked and removed in one walk; a
        // name found otherwise (by case, as an alias) takes the look-up below.
        HostPath exact = target.folder;
        exact.push_back(target.given);
        const int removed = impl_->host.remove_writable(target.info->host_root, exact);
        if (removed == 0) return error::None;
        if (removed == EISDIR || removed == EACCES) return error::AccessDenied;
    }
    target.exists = impl_->look_up(*target.info, target.folder, target.given, target.host_name,
                                   target.kind, nullptr, &target.stat, &target.stat_known) == 0;
    target.stat_known = target.stat_known && target.exists;
    if (!target.exists) return error::FileNotFound;
    if (target.kind == HostKind::Directory) return error::AccessDenied;
    if (target.info->read_only) return error::WriteProtected;
    // The look-up's own stat of the exact name serves; a name found by case is stat'ed.
    HostStat info = target.stat;
    if (!target.stat_known) {
        if (const int problem = impl_->host.stat(target.info->host_root, target.path(), info)) {
            return dos_error_from_host(problem, error::FileNotFound, error::ReadFault);
        }
    }
    if (!info.owner_write) return error::AccessDenied;
    const int removed = impl_->host.remove(target.info->host_root, target.path());
    // The look-up may have listed the folder again, and kept it while the drives are held.
    impl_->forget_folder(*target.info, target.folder);
    return dos_error_from_host(removed, error::FileNotFound);
}

int DosFiles::rename(std::string_view from, std::string_view to) {
    Target source;
    if (const int problem = impl_->locate(from, source)) return problem;
    if (source.is_root() || is_device_name(source.given)) return error::AccessDenied;
    if (!source.exists) return error::FileNotFound;
    Target target;
    if (const int problem = impl_->locate(to, target)) return problem;
    if (target.drive != source.drive) return error::NotSameDevice;
    if (target.is_root() || is_device_name(target.given)) return error::AccessDenied;
    if (!is_creatable_name(target.given)) return error::PathNotFound;
    if (source.info->read_only) return error::WriteProtected;
    HostStat info;
    if (const int problem = impl_->host.stat(source.info->host_root, source.path(), info)) {
        return dos_error_from_host(problem, error::FileNotFound, error::ReadFault);
    }
    if (!info.owner_write && info.kind != HostKind::Directory) return error::AccessDenied;
    const bool same_entry =
        target.exists && target.folder == source.folder && target.host_name == source.host_name;
    if (target.exists && !same_entry) return error::AccessDenied;
    HostPath destination = target.folder;
    destination.push_back(target.given);
    if (destination == source.path()) return error::None;
    impl_->forget_folder(*source.info, source.folder);
    impl_->forget_folder(*target.info, target.folder);
    if (info.kind == HostKind::Directory) impl_->forget_folder(*source.info, source.path(), true);
    impl_->forget_resolved();  // a new name can move the aliases of others
    return dos_error_from_host(
        impl_->host.rename(source.info->host_root, source.path(), destination),
        error::PathNotFound);
}

int DosFiles::replace(std::string_view from, std::string_view to) {
    Target source;
    if (const int problem = impl_->locate(from, source)) return problem;
    if (source.is_root() || is_device_name(source.given)) return error::AccessDenied;
    if (!source.exists) return error::FileNotFound;
    if (source.kind != HostKind::File) return error::AccessDenied;
    Target target;
    if (const int problem = impl_->locate(to, target)) return problem;
    if (target.drive != source.drive) return error::NotSameDevice;
    if (target.is_root() || is_device_name(target.given)) return error::AccessDenied;
    if (source.info->read_only) return error::WriteProtected;
    HostPath destination = target.folder;
    if (target.exists) {
        if (target.kind != HostKind::File) return error::AccessDenied;
        HostStat info;
        if (const int problem = impl_->host.stat(target.info->host_root, target.path(), info)) {
            return dos_error_from_host(problem, error::FileNotFound, error::ReadFault);
        }
        if (!info.owner_write) return error::AccessDenied;
        destination = target.path();
    } else {
        if (!is_creatable_name(target.given)) return error::PathNotFound;
        destination.push_back(target.given);
    }
    if (destination == source.path()) return error::None;
    impl_->forget_folder(*source.info, source.folder);
    impl_->forget_folder(*target.info, target.folder);
    impl_->forget_resolved();
    return dos_error_from_host(
        impl_->host.replace(source.info->host_root, source.path(), destination),
        error::PathNotFound);
}

int DosFiles::make_work_folder(std::string_view path) {
    Target target;
    if (const int problem = impl_->locate(path, target)) return problem;
    if (target.is_root() || target.exists) return error::AccessDenied;
    if (!is_work_folder_name(target.given)) return error::PathNotFound;
    if (target.info->read_only) return error::WriteProtected;
    const Result<std::string> canonical = canonical_name(path);
    if (!canonical.ok()) return canonical.error;
    const std::string folder = impl_->host.host_path(target.info->host_root, target.folder);
    impl_->forget_folder(*target.info, target.folder);
    impl_->forget_resolved();
    std::unique_ptr<WorkFolder> made;
    if (const int problem = WorkFolder::make(folder, target.given, made)) {
        return problem == EEXIST ? error::AccessDenied
                                 : dos_error_from_host(problem, error::PathNotFound);
    }
    impl_->work_folders[canonical.value] = std::move(made);
    return error::None;
}

int DosFiles::remove_work_folder(std::string_view path) {
    const Result<std::string> canonical = canonical_name(path);
    if (!canonical.ok()) return canonical.error;
    Target target;
    if (const int problem = impl_->locate(path, target, false)) return problem;
    impl_->forget_folder(*target.info, target.folder, true);
    impl_->forget_resolved();
    impl_->host.forget_kept_folders();
    const auto held = impl_->work_folders.find(canonical.value);
    if (held != impl_->work_folders.end()) {
        impl_->work_folders.erase(held);  // removes it
        return error::None;
    }
    const std::string name = last_path_component(path).empty()
                                 ? std::string()
                                 : upper_dos(drop_name_padding(last_path_component(path)));
    if (!is_work_folder_name(name)) return error::PathNotFound;
    if (target.info->read_only) return error::WriteProtected;
    const std::string folder = impl_->host.host_path(target.info->host_root, target.folder);
    const int problem = remove_leftover_work_folder(folder, name);
    if (problem == EBUSY) return error::AccessDenied;
    return dos_error_from_host(problem, error::PathNotFound);
}

Result<std::uint8_t> DosFiles::get_attributes(std::string_view path) {
    Target target;
    if (const int problem = impl_->locate(path, target)) return {0, problem};
    if (!target.exists) return {0, error::FileNotFound};
    HostStat info;
    if (const int problem = impl_->host.stat(target.info->host_root, target.path(), info)) {
        return {0, dos_error_from_host(problem, error::FileNotFound, error::ReadFault)};
    }
    std::uint8_t attributes = 0;
    impl_->entry_attributes(*target.info, target.path(), info, attributes);
    return {attributes, error::None};
}

int DosFiles::set_attributes(std::string_view path, std::uint8_t attributes) {
    if ((attributes & ~settable_attributes) != 0) return error::AccessDenied;
    Target target;
    if (const int problem = impl_->locate(path, target)) return problem;
    if (!target.exists) return error::FileNotFound;
    if (target.is_root()) return error::AccessDenied;
    if (target.info->read_only) return error::WriteProtected;
    const std::string& root = target.info->host_root;
    const HostPath where = target.path();
    impl_->forget_folder(*target.info, target.folder);
    HostStat info;
    if (const int problem = impl_->host.stat(root, where, info)) {
        return dos_error_from_host(problem, error::FileNotFound, error::ReadFault);
    }
    const std::uint8_t wanted = attributes & (attr::ReadOnly | attr::Hidden | attr::System);
    if (info.kind == HostKind::Link || info.kind == HostKind::Special) {
        // Neither carries a mode or attributes of its own: only the archive bit is "set".
        return wanted == 0 ? error::None : error::AccessDenied;
    }
    int stored = no_dos_attrib;
    if (impl_->host.get_dos_attrib(root, where, stored) != 0) stored = no_dos_attrib;
    const int bits = attributes & stored_attributes;
    const int plain = info.kind == HostKind::Directory ? 0 : attr::Archive;
    if (stored != no_dos_attrib || bits != plain) {
        const int problem = impl_->host.set_dos_attrib(root, where, bits);
        // Without extended attributes only the plain state can be kept.
        if (problem != 0 && (problem != ENOTSUP || (bits & (attr::Hidden | attr::System)) != 0)) {
            return error::AccessDenied;
        }
    }
    const bool owner_write = (attributes & attr::ReadOnly) == 0;
    if (owner_write != info.owner_write) {
        return dos_error_from_host(impl_->host.set_owner_write(root, where, owner_write),
                                   error::FileNotFound);
    }
    return error::None;
}

int DosFiles::make_directory(std::string_view path) {
    Target target;
    if (const int problem = impl_->locate(path, target)) return problem;
    if (target.is_root() || target.exists || is_device_name(target.given)) {
        return error::AccessDenied;
    }
    if (!is_creatable_name(target.given)) return error::PathNotFound;
    if (target.info->read_only) return error::WriteProtected;
    impl_->forget_folder(*target.info, target.folder);
    impl_->forget_resolved();  // a new name can move the aliases of others
    return dos_error_from_host(impl_->host.make_directory(target.info->host_root, target.path()),
                               error::PathNotFound);
}

int DosFiles::remove_directory(std::string_view path) {
    Target target;
    if (const int problem = impl_->locate(path, target)) return problem;
    if (!target.exists || target.kind != HostKind::Directory) return error::PathNotFound;
    HostPath current_folder;
    const bool is_current =
        impl_->resolve_folder(*target.info, impl_->cwd[std::size_t(target.drive)], current_folder,
                              nullptr) == error::None &&
        current_folder == target.path();
    if (is_current) return error::RemoveCurrentDirectory;
    if (target.is_root()) return error::AccessDenied;
    if (target.info->read_only) return error::WriteProtected;
    impl_->forget_folder(*target.info, target.folder);
    impl_->forget_folder(*target.info, target.path(), true);
    impl_->forget_step(target.folder_step, target.host_name);
    return dos_error_from_host(impl_->host.remove_directory(target.info->host_root, target.path()),
                               error::PathNotFound);
}

int DosFiles::change_directory(std::string_view path) {
    Target target;
    if (const int problem = impl_->locate(path, target, false)) return problem;
    std::vector<std::string> names;
    DosPath parsed;
    parse_dos_path(path, parsed);
    fold_dos_path(impl_->cwd[std::size_t(target.drive)], parsed, names);
    std::vector<std::string> dos_names;
    HostPath host_path;
    if (const int problem = impl_->resolve_folder(*target.info, names, host_path, &dos_names)) {
        return problem;
    }
    impl_->cwd[std::size_t(target.drive)] = dos_names;
    return error::None;
}

int DosFiles::current_drive() const {
    return impl_->current;
}

int DosFiles::set_current_drive(int drive) {
    if (impl_->drives.drive(drive) == nullptr) return error::InvalidDrive;
    impl_->current = drive;
    return error::None;
}

Result<std::string> DosFiles::current_directory(int drive) const {
    const int number = drive < 0 ? impl_->current : drive;
    if (impl_->drives.drive(number) == nullptr) return {{}, error::InvalidDrive};
    return {drive_text(number, impl_->cwd[std::size_t(number)]), error::None};
}

Result<std::string> DosFiles::canonical_name(std::string_view path) const {
    DosPath parsed;
    if (const int problem = parse_dos_path(path, parsed)) return {{}, problem};
    const int number = parsed.drive >= 0 ? parsed.drive : impl_->current;
    if (impl_->drives.drive(number) == nullptr) return {{}, error::InvalidDrive};
    std::vector<std::string> names;
    if (const int problem = fold_dos_path(impl_->cwd[std::size_t(number)], parsed, names)) {
        return {{}, problem};
    }
    for (std::string& name : names) name = upper_dos(name);
    return {drive_text(number, names), error::None};
}

Result<std::string> DosFiles::host_path(std::string_view path) const {
    Target target;
    if (const int problem = impl_->locate(path, target)) return {{}, problem};
    // A host program given the path would follow a link, or block on a FIFO.
    if (target.exists && target.kind != HostKind::File && target.kind != HostKind::Directory) {
        return {{}, error::AccessDenied};
    }
    return {impl_->host.host_path(target.info->host_root, target.path()), error::None};
}

void DosFiles::set_sole_user(bool on) {
    impl_->sole_user = on;
    impl_->host.trust_kept_folders(on);
}

void DosFiles::note_child_run() const {
    ++impl_->children_run;
    impl_->host.forget_kept_folders();
}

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
