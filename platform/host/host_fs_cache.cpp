/*
 * Keeps folder listings in one map keyed by root and path text, and serves them again while they
 * can be shown, or are promised, to be current. list_kept fills the map and rechecks its folders;
 * held() decides whether one may serve without touching the host, which also governs the kept
 * entry states. Calls that change something go to the layer below and, before or after that,
 * forget a folder, patch its listing or drop one entry's state. Files opened here report their
 * changes back the same way.
 */
#include "platform/host/host_fs_cache.h"

#include <ctime>
#include <utility>

#include "platform/host/work_folder.h"

namespace dos {

namespace {

// An empty path stays empty instead of stepping before its beginning; {"A"} gives the empty path,
// which is the drive's root folder.
HostPath parent_of(const HostPath& path) {
    return HostPath(path.begin(), path.end() - (path.empty() ? 0 : 1));
}

// A file opened through the cache: every change made through it reaches the cache.
class CachedFile final : public HostFile {
public:
    // The cache is held by reference, so it must outlive each file opened through it.
    CachedFile(std::unique_ptr<HostFile> real, CachingHostFileSystem& cache, std::string root,
               HostPath path)
        : real_(std::move(real)), cache_(cache), root_(std::move(root)), path_(std::move(path)) {}

    int read_at(std::uint64_t offset, void* buffer, int count, int& done) override {
        return real_->read_at(offset, buffer, count, done);
    }
    int write_at(std::uint64_t offset, const void* data, int count, int& done) override {
        return changed(real_->write_at(offset, data, count, done));
    }
    int stat(HostStat& out) override { return real_->stat(out); }
    int truncate(std::uint64_t size_bytes) override { return changed(real_->truncate(size_bytes)); }
    int set_modified(std::int64_t modified_s) override {
        return changed(real_->set_modified(modified_s));
    }
    int get_dos_attrib(int& bits) override { return real_->get_dos_attrib(bits); }
    int set_dos_attrib(int bits) override { return changed(real_->set_dos_attrib(bits)); }

private:
    // The host operation has already run when this is entered, since its result is the argument.
    // The cache is told even of a failure, because the kept state can't be relied on after an
    // attempt.
    int changed(int result) {
        cache_.file_changed(root_, path_);
        return result;
    }
    std::unique_ptr<HostFile> real_;
    CachingHostFileSystem& cache_;
    std::string root_;
    HostPath path_;
};

}  // namespace

CachingHostFileSystem::KeptFolder* CachingHostFileSystem::held(const std::string& root,
                                                               const HostPath& folder) {
    return trusted_ ? held(host_path_key(root, folder)) : nullptr;
}

// Valid only while trusted and while the folder was checked since the last child run: one checked
// at count 3 stops being held when the count becomes 4, until list_kept checks it again. The
// pointer leads into the map, so it dies with a forget of that folder.
CachingHostFileSystem::KeptFolder* CachingHostFileSystem::held(const std::string& key) {
    if (!trusted_) return nullptr;
    const auto found = folders_.find(key);
    if (found == folders_.end() || found->second.checked != children_run_) return nullptr;
    return &found->second;
}

void CachingHostFileSystem::forget(const std::string& root, const HostPath& folder, bool below) {
    const std::string key = host_path_key(root, folder);
    folders_.erase(key);
    if (!below) return;
    // The slash keeps siblings out: for "/c/A" the prefix "/c/A/" matches "/c/A/X" but not
    // "/c/AB". The map is ordered, so all keys with the prefix stand together from lower_bound on.
    const std::string prefix = key + '/';
    for (auto it = folders_.lower_bound(prefix);
         it != folders_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
        it = folders_.erase(it);
    }
}

void CachingHostFileSystem::entry_gone(const std::string& root, const HostPath& path) {
    if (path.empty()) return;
    const HostPath folder = parent_of(path);
    KeptFolder* kept = held(root, folder);
    // A listing that isn't held is dropped whole instead of patched; the next list_kept reads the
    // folder again.
    if (kept == nullptr) {
        forget(root, folder);
        return;
    }
    const std::string& name = path.back();
    kept->states.erase(name);
    // The index is built once and then kept up, so a run of removals doesn't scan the listing for
    // each file. Cleared names are skipped because they stand for entries already gone.
    if (kept->by_name.empty()) {
        const std::vector<HostEntry>& entries = kept->listing->entries;
        kept->by_name.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].name.empty()) kept->by_name.emplace(entries[i].name, i);
        }
    }
    const auto entry = kept->by_name.find(name);
    if (entry == kept->by_name.end()) return;  // never listed: the listing holds true
    // A listing someone still reads stays as it is; the kept one becomes a copy.
    if (kept->listing.use_count() > 1) {
        kept->listing = std::make_shared<HostListing>(*kept->listing);
    }
    HostListing& listing = *kept->listing;
    // The slot is emptied, not erased, so the positions in by_name and those that readers know
    // stay right. Removing entry 2 from version 7, with 9 next to be given, leaves previous 7,
    // dropped 2 and version 9; a reader at version 7 can then follow by dropping that one entry.
    listing.entries[entry->second].name.clear();
    listing.previous = listing.version;
    listing.dropped = entry->second;
    listing.version = next_version_++;
    kept->by_name.erase(entry);
}

void CachingHostFileSystem::entry_changed(const std::string& root, const HostPath& path,
                                          bool may_be_new) {
    if (path.empty()) return;
    const HostPath folder = parent_of(path);
    KeptFolder* kept = held(root, folder);
    if (kept == nullptr) {
        // A listing holds names and kinds only, so a change to an existing entry leaves it true;
        // just a possible new name outdates it. States need no care here, as they serve only from
        // a held folder and are cleared when list_kept checks it again.
        if (may_be_new) forget(root, folder);
        return;
    }
    kept->states.erase(path.back());
    if (!may_be_new) return;
    bool listed = false;
    // An empty index means that none has been built or that no named entry is left in it, so the
    // listing itself is searched. A name removed earlier is in neither, so making it again drops
    // the listing.
    if (!kept->by_name.empty()) {
        listed = kept->by_name.count(path.back()) != 0;
    } else {
        for (const HostEntry& entry : kept->listing->entries) {
            if (entry.name == path.back()) {
                listed = true;
                break;
            }
        }
    }
    if (!listed) forget(root, folder);
}

int CachingHostFileSystem::removed(const std::string& root, const HostPath& path, int problem) {
    if (problem == 0) {
        entry_gone(root, path);
    } else {
        // A failed removal leaves the listing alone but drops the entry's state, so the next
        // request reads it from the host.
        entry_changed(root, path, false);
    }
    return problem;
}

void CachingHostFileSystem::file_changed(const std::string& root, const HostPath& path) {
    entry_changed(root, path, false);
}

int CachingHostFileSystem::stat(const std::string& root, const HostPath& path, HostStat& out) {
    return real_.stat(root, path, out);
}

int CachingHostFileSystem::list(const std::string& root, const HostPath& folder,
                                std::vector<HostEntry>& out) {
    return real_.list(root, folder, out);
}

int CachingHostFileSystem::list_kept(const std::string& root, const HostPath& folder,
                                     std::shared_ptr<const HostListing>& out) {
    // By its change time a listing is reused only when that time lay well before the listing
    // was taken: file system clocks are coarse, so a change in the same tick as the listing
    // could otherwise keep the time and go unseen. Whole-second times come from file systems
    // that keep seconds only (FAT: two).
    constexpr std::int64_t settled_ns = 200'000'000;
    constexpr std::int64_t settled_whole_seconds_ns = 3'000'000'000;
    const std::string key = host_path_key(root, folder);
    const auto cached = folders_.find(key);
    // The held case costs no host call at all. The listing is shared with the caller, not copied;
    // entry_gone makes its own copy before patching one that is still in use.
    if (trusted_ && cached != folders_.end() && cached->second.checked == children_run_) {
        out = cached->second.listing;
        return 0;
    }
    HostStat info;
    // The folder's stat is taken before its entries are read. A change that falls between the two
    // then gives the folder a later change time than the one kept, and the next check sees it.
    const bool known = real_.stat(root, folder, info) == 0;
    // Device and inode are compared as well, so another folder that now stands at the same path
    // isn't taken for the listed one. An unsettled listing never passes here, whatever its times
    // say.
    if (known && cached != folders_.end() && cached->second.settled &&
        cached->second.changed_ns == info.changed_ns && cached->second.inode == info.inode &&
        cached->second.device == info.device) {
        // The same entries, but any of them may have changed since.
        cached->second.states.clear();
        cached->second.checked = children_run_;
        out = cached->second.listing;
        return 0;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t listed_ns = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;

    auto fresh = std::make_shared<HostListing>();
    if (const int problem = real_.list(root, folder, fresh->entries)) return problem;
    // The old record goes as a whole, so the new one starts without its states and name index,
    // which belong to the old listing.
    if (cached != folders_.end()) folders_.erase(cached);
    const std::int64_t settle =
        info.changed_ns % 1'000'000'000 == 0 ? settled_whole_seconds_ns : settled_ns;
    // With a change time of 10.5 s, a listing at 10.6 s is unsettled and one at 10.8 s is settled.
    // A change time of exactly 10 s needs a listing later than 13 s.
    const bool settled = known && listed_ns - info.changed_ns > settle;
    // While the drives are held, an unsettled listing is kept too, since the caller's promise
    // stands in for the clock. After a child run its clear `settled` flag forces a new listing.
    // One that isn't kept goes out with version 0.
    if (settled || (known && trusted_)) {
        // Both limits are tested before the new listing is added, so a single large folder may
        // pass the entry limit until the next one is kept. Callers share ownership of their
        // listings, which therefore outlive the clearing.
        if (folders_.size() >= kept_folders || entries_ > kept_entries) {
            folders_.clear();
            entries_ = 0;
        }
        entries_ += fresh->entries.size();
        fresh->version = next_version_++;
        KeptFolder& kept = folders_[key];
        kept.device = info.device;
        kept.inode = info.inode;
        kept.changed_ns = info.changed_ns;
        kept.settled = settled;
        kept.checked = children_run_;
        kept.listing = fresh;
    }
    out = std::move(fresh);
    return 0;
}

bool CachingHostFileSystem::held_listing(const std::string& key,
                                         std::shared_ptr<const HostListing>& out) {
    KeptFolder* kept = held(key);
    if (kept == nullptr) return false;
    out = kept->listing;
    return true;
}

int CachingHostFileSystem::stat_entries(const std::string& root, const HostPath& folder,
                                        const std::vector<std::string>& names,
                                        std::vector<HostEntryState>& out) {
    KeptFolder* kept = held(root, folder);
    if (kept == nullptr) return real_.stat_entries(root, folder, names, out);
    std::vector<std::string> wanted;
    for (const std::string& name : names) {
        // Only names without a kept state are asked for: with A known, a request for A, B, C reads
        // B and C. Entry errors such as ENOENT are kept like other states, until the entry changes
        // or the states are cleared.
        if (kept->states.count(name) == 0) wanted.push_back(name);
    }
    if (!wanted.empty()) {
        std::vector<HostEntryState> read;
        if (const int problem = real_.stat_entries(root, folder, wanted, read)) return problem;
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            kept->states[wanted[k]] = read[k];
        }
    }
    out.clear();
    out.reserve(names.size());
    // Answers follow the order of `names`, not the order of reading, and a name given twice gets
    // its state twice.
    for (const std::string& name : names) out.push_back(kept->states[name]);
    return 0;
}

int CachingHostFileSystem::open(const std::string& root, const HostPath& path, bool writable,
                                std::unique_ptr<HostFile>& out) {
    std::unique_ptr<HostFile> file;
    if (const int problem = real_.open(root, path, writable, file)) return problem;
    out = std::make_unique<CachedFile>(std::move(file), *this, root, path);
    return 0;
}

int CachingHostFileSystem::create(const std::string& root, const HostPath& path, bool exclusive,
                                  bool owner_write, std::unique_ptr<HostFile>& out) {
    std::unique_ptr<HostFile> file;
    const int problem = real_.create(root, path, exclusive, owner_write, file);
    // Other failures go on to entry_changed, because a create that failed late may already have
    // made or cut the file.
    if (problem == EEXIST && exclusive) return problem;  // nothing was changed
    entry_changed(root, path, true);
    if (problem != 0) return problem;
    out = std::make_unique<CachedFile>(std::move(file), *this, root, path);
    return 0;
}

int CachingHostFileSystem::remove(const std::string& root, const HostPath& path) {
    const int problem = real_.remove(root, path);
    return removed(root, path, problem);
}

int CachingHostFileSystem::remove_writable(const std::string& root, const HostPath& path) {
    // While the drives are held, a kept state may already tell a writable file: then it only
    // goes, without a look at it first.
    if (!path.empty()) {
        // The kept state only spares a look. If the direct removal fails, control falls through to
        // the full remove_writable below, whose own check decides the result.
        if (KeptFolder* kept = held(root, parent_of(path))) {
            const auto known = kept->states.find(path.back());
            if (known != kept->states.end() && known->second.error == 0 &&
                known->second.stat.kind == HostKind::File && known->second.stat.owner_write &&
                real_.remove_known_file(root, path) == 0) {
                entry_gone(root, path);
                return 0;
            }
        }
    }
    const int problem = real_.remove_writable(root, path);
    return removed(root, path, problem);
}

int CachingHostFileSystem::remove_known_file(const std::string& root, const HostPath& path) {
    const int problem = real_.remove_known_file(root, path);
    return removed(root, path, problem);
}

int CachingHostFileSystem::rename(const std::string& root, const HostPath& from,
                                  const HostPath& to) {
    forget(root, parent_of(from));
    forget(root, parent_of(to));
    // Folders are kept under their path text, so a renamed folder leaves keys for itself and all
    // below it that no longer fit. The target's subtree goes too, as older listings may stand
    // under that name. All this happens whatever the result; a failed rename costs only new
    // listings.
    forget(root, from, true);
    forget(root, to, true);
    return real_.rename(root, from, to);
}

int CachingHostFileSystem::replace(const std::string& root, const HostPath& from,
                                   const HostPath& to) {
    // Both names are regular files, so there is no subtree to forget, only the listings of the two
    // parent folders.
    forget(root, parent_of(from));
    forget(root, parent_of(to));
    return real_.replace(root, from, to);
}

int CachingHostFileSystem::make_directory(const std::string& root, const HostPath& path) {
    forget(root, parent_of(path));
    // Drops what an earlier folder of the same name may have left in the map, so the new one can't
    // be given its entries.
    forget(root, path, true);
    return real_.make_directory(root, path);
}

int CachingHostFileSystem::remove_directory(const std::string& root, const HostPath& path) {
    const int problem = real_.remove_directory(root, path);
    // Only a successful removal ends the folder's own listing and those below it; a folder that
    // stays, for instance because it isn't empty, keeps them.
    if (problem == 0) forget(root, path, true);
    return removed(root, path, problem);
}

int CachingHostFileSystem::set_owner_write(const std::string& root, const HostPath& path, bool on) {
    const int problem = real_.set_owner_write(root, path, on);
    // Runs whatever the result: the state is dropped and read again on demand, while the listing
    // stays, as it holds no modes.
    entry_changed(root, path, false);
    return problem;
}

int CachingHostFileSystem::get_dos_attrib(const std::string& root, const HostPath& path,
                                          int& bits) {
    return real_.get_dos_attrib(root, path, bits);
}

int CachingHostFileSystem::set_dos_attrib(const std::string& root, const HostPath& path, int bits) {
    const int problem = real_.set_dos_attrib(root, path, bits);
    entry_changed(root, path, false);
    return problem;
}

int CachingHostFileSystem::make_work_folder(const std::string& root, const HostPath& folder,
                                            const std::string& name,
                                            std::unique_ptr<WorkFolder>& out) {
    forget(root, folder, true);
    return real_.make_work_folder(root, folder, name, out);
}

void CachingHostFileSystem::drop_work_folder(const std::string& root, const HostPath& path,
                                             std::unique_ptr<WorkFolder> held) {
    // Starting at the parent covers the parent's listing, the work folder and all it holds in one
    // pass. It has to be done here because the lower layer's own forgetting doesn't reach this
    // map.
    forget(root, parent_of(path), true);
    real_.drop_work_folder(root, path, std::move(held));
}

int CachingHostFileSystem::remove_leftover_work_folder(const std::string& root,
                                                       const HostPath& folder,
                                                       const std::string& name) {
    forget(root, folder, true);
    return real_.remove_leftover_work_folder(root, folder, name);
}

void CachingHostFileSystem::trust_kept_folders(bool on) {
    trusted_ = on;
    // States go on every switch, since those read in one held period may be outdated by the next.
    // The listings stay.
    for (auto& [key, kept] : folders_) kept.states.clear();
    real_.trust_kept_folders(on);
}

void CachingHostFileSystem::forget_kept_folders() {
    // Nothing is erased: raising the count makes every kept folder's `checked` differ, so held()
    // refuses them all at once. Each listing is then checked or read again when list_kept next
    // asks for it, and until then stat_entries goes to the layer below.
    ++children_run_;
    real_.forget_kept_folders();
}

std::string CachingHostFileSystem::host_path(const std::string& root, const HostPath& path) const {
    return real_.host_path(root, path);
}

}  // namespace dos
