// Find-first / find-next: a folder's entries under their DOS names, matched as DOS matches 8.3
// patterns, filtered by attributes as DOS filters them. The matches are taken at find-first, so
// a search goes on unchanged while the folder changes.

#include <algorithm>

#include "platform/dos/dos_dates.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_files_impl.h"
#include "platform/dos/dos_names.h"

namespace dos {

namespace {

// Hidden, system and directory entries only when asked for; the rest always.
bool wanted(std::uint8_t entry, std::uint8_t asked) {
    const std::uint8_t special = attr::Hidden | attr::System | attr::Directory;
    return (entry & special & ~asked) == 0;
}

void take_next(SearchState& state, FindData& found) {
    std::shared_ptr<SearchState> keep = found.state;
    found = state.entries[state.next++];
    found.state = std::move(keep);
}

}  // namespace

Error DosFiles::find_first(std::string_view pattern, std::uint8_t attributes, FindData& found) {
    found.state.reset();
    Target target;
    if (const Error problem = impl_->locate(pattern, target, false); problem != Error::None)
        return problem;
    // No drive has a volume label.
    if (attributes == attr::Volume || target.is_root()) return Error::NoMoreFiles;

    const Drive& drive = *target.info;
    std::shared_ptr<const HostListing> listing;
    if (const int problem = impl_->host.list_kept(drive.host_root, target.folder, listing)) {
        return dos_error_from_host(problem,
                                   {.missing = Error::PathNotFound, .io_fault = Error::ReadFault});
    }
    const std::shared_ptr<const FolderNames> names = impl_->names_of(*listing);

    // Which entries the pattern names: a plain name resolves as any path does; a name that
    // finds nothing that way, or a pattern, is matched against the DOS names.
    std::vector<std::size_t> chosen;
    if (!has_wildcards(target.given)) {
        std::string host_name;
        HostKind kind = HostKind::File;
        if (impl_->look_up(drive, target.folder, target.given, host_name, kind, nullptr)) {
            const auto found = names->by_host.find(host_name);
            if (found != names->by_host.end()) chosen.push_back(found->second);
        }
    }
    if (chosen.empty()) {
        for (const std::size_t i : names->dos_order) {
            // An entry gone since the names were made keeps its place with no name.
            if (names->dos_names[i].empty()) continue;
            if (match_dos_pattern(target.given, names->dos_names[i])) chosen.push_back(i);
        }
    }

    auto state = std::make_shared<SearchState>();
    // Unpacked files mostly share a few times: each distinct one is converted once.
    std::int64_t last_seconds = 0;
    DosDateTime last_stamp = dos_stamp_from_host(last_seconds);
    auto stamp_of = [&](std::int64_t seconds) {
        if (seconds != last_seconds) {
            last_seconds = seconds;
            last_stamp = dos_stamp_from_host(seconds);
        }
        return last_stamp;
    };
    auto add = [&](const std::string& name, const HostStat& info, std::uint8_t entry_attributes) {
        FindData entry;
        entry.name = name;
        entry.attributes = entry_attributes;
        if (!wanted(entry.attributes, attributes)) return;
        entry.stamp = stamp_of(info.modified_s);
        entry.size = info.kind == HostKind::File
                         ? std::uint32_t(std::min<std::uint64_t>(info.size_bytes, 0xFFFFFFFFu))
                         : 0;
        entry.host_inode = info.inode;
        entry.host_changed_ns = info.changed_ns;
        state->entries.push_back(std::move(entry));
    };

    if (!target.folder.empty()) {
        for (const std::string dots : {".", ".."}) {
            if (!match_dos_pattern(target.given, dots)) continue;
            HostPath path = target.folder;
            if (dots == "..") path.pop_back();
            HostStat info;
            if (impl_->host.stat(drive.host_root, path, info) != 0) continue;
            std::uint8_t dots_attributes = 0;
            impl_->entry_attributes(drive, path, info, dots_attributes);
            add(dots, info, dots_attributes);
        }
    }
    // The chosen entries' dates and attributes in one visit of the folder.
    std::vector<HostEntryState> states;
    std::vector<std::string> chosen_names;
    chosen_names.reserve(chosen.size());
    for (const std::size_t i : chosen) chosen_names.push_back(names->host_names[i]);
    if (impl_->host.stat_entries(drive.host_root, target.folder, chosen_names, states) == 0) {
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            if (states[k].error != 0) continue;  // gone meanwhile
            add(names->dos_names[chosen[k]], states[k].stat,
                Impl::attributes_of(states[k].stat, states[k].dos_attrib));
        }
    }
    if (state->entries.empty()) return Error::NoMoreFiles;
    found.state = state;
    take_next(*state, found);
    return Error::None;
}

Error DosFiles::find_next(FindData& found) {
    if (!found.state || found.state->next >= found.state->entries.size()) {
        return Error::NoMoreFiles;
    }
    take_next(*found.state, found);
    return Error::None;
}

}  // namespace dos
