/*
 * Builds the default forms of the host layer's compound operations from its primitive virtual
 * calls, so an implementation may supply the primitives alone. Listings made here are read afresh
 * on each call, and entry states cost one stat plus, for files and folders, one attribute read per
 * name. The work folder forms first turn root and path into host text, and both removals also call
 * forget_kept_folders.
 */
#include "platform/host/host_fs.h"

#include <cerrno>

#include "platform/host/work_folder.h"

namespace dos {

std::string host_path_key(const std::string& root, const HostPath& path) {
    // The exact length is summed first so the key is built in one allocation: root "/c" with names
    // "A" and "BC" takes 2 + 2 + 3 = 7 bytes, "/c/A/BC". An empty path gives the root itself.
    std::size_t size = root.size();
    for (const std::string& name : path) size += 1 + name.size();
    std::string key;
    key.reserve(size);
    key += root;
    for (const std::string& name : path) {
        key += '/';
        key += name;
    }
    return key;
}

int HostFileSystem::stat_entries(const std::string& root, const HostPath& folder,
                                 const std::vector<std::string>& names,
                                 std::vector<HostEntryState>& out) {
    // Done before the folder is looked at, so after an error result `out` holds default states
    // whose error is 0; only the returned value tells that they mean nothing.
    out.assign(names.size(), HostEntryState{});
    HostStat folder_stat;
    if (const int problem = stat(root, folder, folder_stat)) return problem;
    if (folder_stat.kind != HostKind::Directory) return ENOTDIR;
    HostPath path = folder;
    path.emplace_back();
    for (std::size_t i = 0; i < names.size(); ++i) {
        path.back() = names[i];
        HostEntryState& state = out[i];
        state.error = stat(root, path, state.stat);
        if (state.error != 0) continue;
        if (state.stat.kind == HostKind::File || state.stat.kind == HostKind::Directory) {
            // A failed attribute read counts as having no attribute and leaves state.error at 0,
            // so the entry still shows with its stat.
            if (get_dos_attrib(root, path, state.dos_attrib) != 0) state.dos_attrib = no_dos_attrib;
        }
    }
    return 0;
}

int HostFileSystem::list_kept(const std::string& root, const HostPath& folder,
                              std::shared_ptr<const HostListing>& out) {
    auto fresh = std::make_shared<HostListing>();
    if (const int problem = list(root, folder, fresh->entries)) return problem;
    out = std::move(fresh);
    return 0;
}

int HostFileSystem::make_work_folder(const std::string& root, const HostPath& folder,
                                     const std::string& name, std::unique_ptr<WorkFolder>& out) {
    return WorkFolder::make(host_path(root, folder), name, out);
}

void HostFileSystem::drop_work_folder(const std::string& root, const HostPath& path,
                                      std::unique_ptr<WorkFolder> held) {
    (void)root;
    (void)path;
    held.reset();  // removes it
    forget_kept_folders();
}

int HostFileSystem::remove_leftover_work_folder(const std::string& root, const HostPath& folder,
                                                const std::string& name) {
    forget_kept_folders();
    return dos::remove_leftover_work_folder(host_path(root, folder), name);
}

int HostFileSystem::remove_writable(const std::string& root, const HostPath& path) {
    HostStat info;
    if (const int problem = stat(root, path, info)) return problem;
    // Tested before the write bit, so a read-only folder reports EISDIR and not EACCES.
    if (info.kind == HostKind::Directory) return EISDIR;
    if (!info.owner_write) return EACCES;
    return remove(root, path);
}

}  // namespace dos
