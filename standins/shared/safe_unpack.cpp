#include "standins/shared/safe_unpack.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "standins/shared/host_tree.h"

namespace standin {

namespace {

// Watches a folder that starts empty while a program unpacks into it, for the limit. A count of
// the folder costs a stat of every entry, so it is counted only when what the program has
// written since the last count could have reached the limit (nothing grows the folder faster
// than the bytes written into it), and at least every quarter of a second for growth that the
// program's own write count misses (a helper still running, sparse files).
class LimitWatch {
public:
    LimitWatch(std::string folder, std::uint64_t room) : folder_(std::move(folder)), room_(room) {}

    // False once the folder holds `room` bytes or more.
    bool within(int pid) {
        const auto now = std::chrono::steady_clock::now();
        const std::optional<std::uint64_t> written = bytes_written(pid);
        const bool could_pass =
            !written || counted_ + (*written - std::min(*written, written_at_count_)) >= room_;
        if (!could_pass && now - counted_at_ < backstop) return true;
        counted_ = tree_bytes(folder_);
        counted_at_ = now;
        written_at_count_ = written.value_or(0);
        over_ = counted_ >= room_;
        return !over_;
    }
    bool over() const { return over_; }

private:
    static constexpr std::chrono::milliseconds backstop{250};
    std::string folder_;
    std::uint64_t room_ = 0;
    std::uint64_t counted_ = 0;  // the folder starts empty
    std::uint64_t written_at_count_ = 0;
    std::chrono::steady_clock::time_point counted_at_ = std::chrono::steady_clock::now();
    bool over_ = false;
};

// The bytes below `folder`, which holds entries, before an unpacking: what its record says, less
// the archive last unpacked there once that is gone; counted over the whole tree only when there
// is no record (the first unpacking into a folder that others filled).
std::uint64_t bytes_before(const std::string& folder, const std::optional<LandedRecord>& record) {
    if (!record) return tree_bytes(folder);
    if (record->archive.empty()) return record->bytes;
    const std::optional<FileIdentity> archive = file_identity(folder, record->archive);
    if (archive && archive->inode == record->archive_inode) return record->bytes;
    return record->bytes - std::min(record->bytes, record->archive_bytes);
}

// Both paths name one folder.
bool same_folder(const std::string& one, const std::string& other) {
    struct stat a {
    }, b{};
    return ::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The record of `folder` after an unpacking left `bytes` below it, with what stands at the name
// of the archive (a host path) when that lies in the folder itself: should that be gone at the
// next unpacking, its bytes no longer count.
LandedRecord landed_record(std::uint64_t bytes, bool dos_spelled, const std::string& folder,
                           const std::string& archive) {
    LandedRecord record;
    record.bytes = bytes;
    record.dos_spelled = dos_spelled;
    const std::size_t slash = archive.rfind('/');
    if (slash == std::string::npos || slash == 0 ||
        !same_folder(folder, archive.substr(0, slash))) {
        return record;
    }
    const std::string name = archive.substr(slash + 1);
    if (const std::optional<FileIdentity> there = file_identity(folder, name)) {
        record.archive = name;
        record.archive_inode = there->inode;
        record.archive_bytes = there->bytes;
    }
    return record;
}

}  // namespace

UnpackOutcome unpack_safely(HostCommand command, const std::string& folder,
                            std::uint64_t limit_bytes, const std::vector<LinkFile>& links,
                            const std::string& archive) {
    UnpackOutcome outcome;
    // Nothing there for the members to land over: the host program may write straight here.
    const bool direct = folder_is_empty(folder);
    const std::optional<LandedRecord> record = direct ? std::nullopt : read_landed_record(folder);
    const std::uint64_t before = direct ? 0 : bytes_before(folder, record);
    if (before >= limit_bytes) {
        outcome.end = UnpackEnd::OverLimit;
        return outcome;
    }
    // Whether every entry of the folder is spelled as DOS spells it, as an empty one is. While
    // this unpacking changes the folder the folder has no record, so that one that stops
    // half-way leaves none that claims too few bytes or spellings that no longer hold.
    const bool dos_spelled_before = direct || (record && record->dos_spelled);
    drop_landed_record(folder);
    std::string target = folder;
    if (!direct) {
        std::string pattern = folder + "/.unpack-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            if (record) write_landed_record(folder, *record);
            outcome.end = UnpackEnd::NoRoom;
            return outcome;
        }
        target = name.data();
    }

    const std::uint64_t room = limit_bytes - before;
    LimitWatch watch(target, room);
    command.working_dir = target;
    command.file_size_limit = room;  // no single file can pass the limit
    command.watch = [&](int pid) { return watch.within(pid); };
    if (command.program.empty()) {
        outcome.host.end = HostEnd::Exited;
    } else {
        outcome.host = run_host_command(command);
    }
    bool links_landed = true;
    for (const LinkFile& link : links) {
        if (!watch.over()) links_landed &= write_new_file(target, link.path, link.text);
    }
    // A file cut at the size limit ends the program by a signal: the settling counts again.
    // Two members whose names DOS takes for one would be one file on DOS, the later one written
    // over the other: no scan would see the first. Nor would it see a file past its reach.
    const SettledTree settled =
        watch.over() ? SettledTree{room, false, false} : settle_tree(target, folder.size());
    const bool over = settled.bytes >= room;
    if (over || settled.names_met || settled.out_of_reach) {
        // The folder was empty before: removing all below it keeps nothing of this unpacking.
        // Nothing landed over the folder's own entries, whose spelling stays what it was.
        LandedRecord kept;
        kept.bytes = before;
        if (direct) {
            remove_below(folder);
        } else {
            kept.dos_spelled = remove_tree(target) && dos_spelled_before;
        }
        write_landed_record(folder, kept);
        outcome.end = over                ? UnpackEnd::OverLimit
                      : settled.names_met ? UnpackEnd::NamesMet
                                          : UnpackEnd::OutOfReach;
        return outcome;
    }
    // What cannot land is not written, as on DOS; it is reported, not lost unnoticed: its
    // content, still in the archive, would never be scanned.
    // Below the folder now: what was there, and what landed less what it replaced; what could not
    // land still counts, which the record may overstate but never understate.
    // The folder keeps only DOS spellings when it did and what landed new in it was so spelled,
    // and no staging folder is left in it.
    MergeFacts merged{.dos_spelled = dos_spelled_before};
    const bool landed = (direct || merge_tree(target, folder, &merged)) && links_landed;
    const bool dos_spelled =
        direct ? settled.dos_spelled : remove_tree(target) && merged.dos_spelled;
    write_landed_record(
        folder, landed_record(before + settled.bytes - std::min(merged.replaced_bytes, before),
                              dos_spelled, folder, archive));
    if (!landed) {
        outcome.end = UnpackEnd::NotLanded;
        return outcome;
    }
    outcome.end = host_succeeded(outcome.host) ? UnpackEnd::Done : UnpackEnd::Failed;
    return outcome;
}

}  // namespace standin
