#pragma once
// The one cache of the host file layer: a HostFileSystem around another that keeps what it
// listed of a folder (and, while the drives are held, the stats and attribute bits of its
// entries), and sees every change made through it: creates, writes through the files it opened,
// removals, renames, folders made and removed, mode and attribute changes. Each change drops
// or updates what it outdates; a removal from a kept listing takes out only that entry and
// gives the listing a new version, so a clean-up of a large folder costs each file once.
//
// Kept data is trusted in two ways. By default (shared drives) a listing is reused only while
// the folder's change time shows it unchanged and that time lay well before the listing, and
// the entries' states are read afresh every time. While trust_kept_folders is on, the drives
// are this program's and its children's alone: what was read holds until this program changes
// it, or forget_kept_folders says that a child program ran (after which each listing is
// checked once against its folder's change time again).
//
// Everything else (stat, reads, host paths) goes to the layer below unchanged, so the safety
// of that layer (its walks that never leave a drive) is the safety of this one.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/host_fs.h"

namespace dos {

class CachingHostFileSystem final : public HostFileSystem {
public:
    explicit CachingHostFileSystem(HostFileSystem& real) : real_(real) {}
    CachingHostFileSystem(const CachingHostFileSystem&) = delete;
    CachingHostFileSystem& operator=(const CachingHostFileSystem&) = delete;

    int stat(const std::string& root, const HostPath& path, HostStat& out) override;
    int list(const std::string& root, const HostPath& folder, std::vector<HostEntry>& out) override;
    int list_kept(const std::string& root, const HostPath& folder,
                  std::shared_ptr<const HostListing>& out) override;
    bool held_listing(const std::string& key, std::shared_ptr<const HostListing>& out) override;
    int stat_entries(const std::string& root, const HostPath& folder,
                     const std::vector<std::string>& names,
                     std::vector<HostEntryState>& out) override;
    int open(const std::string& root, const HostPath& path, bool writable,
             std::unique_ptr<HostFile>& out) override;
    int create(const std::string& root, const HostPath& path, bool exclusive, bool owner_write,
               std::unique_ptr<HostFile>& out) override;
    int remove(const std::string& root, const HostPath& path) override;
    int remove_writable(const std::string& root, const HostPath& path) override;
    int remove_known_file(const std::string& root, const HostPath& path) override;
    int rename(const std::string& root, const HostPath& from, const HostPath& to) override;
    int replace(const std::string& root, const HostPath& from, const HostPath& to) override;
    int make_directory(const std::string& root, const HostPath& path) override;
    int remove_directory(const std::string& root, const HostPath& path) override;
    int set_owner_write(const std::string& root, const HostPath& path, bool on) override;
    int get_dos_attrib(const std::string& root, const HostPath& path, int& bits) override;
    int set_dos_attrib(const std::string& root, const HostPath& path, int bits) override;
    int make_work_folder(const std::string& root, const HostPath& folder, const std::string& name,
                         std::unique_ptr<WorkFolder>& out) override;
    void drop_work_folder(const std::string& root, const HostPath& path,
                          std::unique_ptr<WorkFolder> held) override;
    int remove_leftover_work_folder(const std::string& root, const HostPath& folder,
                                    const std::string& name) override;
    void trust_kept_folders(bool on) override;
    void forget_kept_folders() override;
    std::string host_path(const std::string& root, const HostPath& path) const override;

    // A file opened through this layer was changed (written, cut, dated, given attributes).
    void file_changed(const std::string& root, const HostPath& path);

private:
    struct KeptFolder {
        std::shared_ptr<HostListing> listing;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t changed_ns = 0;
        bool settled = false;       // the change time lay well before the listing
        std::uint64_t checked = 0;  // the count of child runs when it was last checked
        // While trusted: the entries' states read so far, by host name.
        std::unordered_map<std::string, HostEntryState> states;
        // Each entry by host name, made at the first removal from the listing.
        std::unordered_map<std::string, std::size_t> by_name;
    };
    // What is kept at most: past either count, everything kept goes at once.
    static constexpr std::size_t kept_folders = 4096;
    static constexpr std::size_t kept_entries = 262144;

    // The kept folder that may be trusted without a look at the host; else null.
    KeptFolder* held(const std::string& root, const HostPath& folder);
    KeptFolder* held(const std::string& key);
    // What is kept of `folder` goes (`below`: and of every folder under it).
    void forget(const std::string& root, const HostPath& folder, bool below = false);
    // The entry `path` was removed: the listing of its folder loses it, under a new version.
    void entry_gone(const std::string& root, const HostPath& path);
    // The entry `path` was changed or made: its state goes; its folder's listing too unless the
    // entry is in it (a new name).
    void entry_changed(const std::string& root, const HostPath& path, bool may_be_new);
    // What a removal's result `problem` means for what is kept; the result.
    int removed(const std::string& root, const HostPath& path, int problem);

    HostFileSystem& real_;
    std::map<std::string, KeptFolder> folders_;  // by root and path
    bool trusted_ = false;
    std::size_t entries_ = 0;  // in the listings kept
    std::uint64_t children_run_ = 0;
    std::uint64_t next_version_ = 1;
};

}  // namespace dos
