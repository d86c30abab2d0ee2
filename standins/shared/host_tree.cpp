#include "standins/shared/host_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_text.h"

namespace standin {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

constexpr const char* landed_attribute = "user.siever.landed";

// An entry of a folder as its listing gives it: the name and the type the file system tells
// (DT_UNKNOWN where it tells none).
struct FolderEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// The entries of an open folder, "." and ".." left out.
std::vector<FolderEntry> folder_entries(int folder_fd) {
    std::vector<FolderEntry> entries;
    const int copy = ::openat(folder_fd, ".", folder_flags);
    if (copy < 0) return entries;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") entries.push_back({name, entry->d_type});
    }
    ::closedir(dir);
    return entries;
}

// The names in an open folder, "." and ".." left out.
std::vector<std::string> folder_names(int folder_fd) {
    std::vector<std::string> names;
    for (FolderEntry& entry : folder_entries(folder_fd)) names.push_back(std::move(entry.name));
    return names;
}

// Calls `visit` for every entry of the folder with its lstat; returns false to stop.
void for_each_entry(int folder_fd,
                    const std::function<void(const std::string&, const struct stat&)>& visit) {
    for (const std::string& name : folder_names(folder_fd)) {
        struct stat info {};
        if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) visit(name, info);
    }
}

std::uint64_t bytes_below(int folder_fd) {
    std::uint64_t total = 0;
    for_each_entry(folder_fd, [&](const std::string& name, const struct stat& info) {
        if (S_ISREG(info.st_mode)) {
            total += std::uint64_t(info.st_size);
        } else if (S_ISDIR(info.st_mode)) {
            const int sub = ::openat(folder_fd, name.c_str(), folder_flags);
            if (sub >= 0) {
                total += bytes_below(sub);
                ::close(sub);
            }
        }
    });
    return total;
}

// Opens a sub-folder that the unpacking program may have left without read or search permission
// for its owner (unzip restores a stored mode of 000 last): such a folder gets rwx for the owner
// first. The mode is changed without following a link.
int open_unpacked_folder(int folder_fd, const std::string& name) {
    const int sub = ::openat(folder_fd, name.c_str(), folder_flags);
    if (sub >= 0 || errno != EACCES) return sub;
    if (::fchmodat(folder_fd, name.c_str(), 0700, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    return ::openat(folder_fd, name.c_str(), folder_flags);
}

// True when the entry is gone.
bool remove_entry(int folder_fd, const std::string& name, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        const int sub = open_unpacked_folder(folder_fd, name);
        if (sub >= 0) {
            ::fchmod(sub, 0700);
            for_each_entry(sub, [&](const std::string& inner, const struct stat& inner_info) {
                remove_entry(sub, inner, inner_info);
            });
            ::close(sub);
        }
        return ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) == 0;
    }
    return ::unlinkat(folder_fd, name.c_str(), 0) == 0;
}

// The name is spelled as DOS spells it: upper_dos leaves it as it is, and it has no blanks or
// dot that DOS drops.
bool spelled_as_dos(std::string_view name) {
    return dos::equals_upper_dos(name, name) && dos::drop_name_padding(name) == name;
}

// An entry of a folder as a merge finds it by its DOS spelling: the host name, of names equal
// but for case the first listed, and whether there are such twins.
struct Spelled {
    std::string name;
    bool twins = false;
};
using Spellings = std::unordered_map<std::string, Spelled>;

// The entries of a folder by their DOS spelling (upper case); only the spellings in `wanted` are
// kept, so that a merge into a folder of many entries holds no more than the entries it can
// meet. The folder's names are read, none of them is looked up.
Spellings names_by_dos_spelling(int folder_fd, const std::unordered_set<std::string>& wanted) {
    Spellings index;
    std::string spelling;
    for (std::string& name : folder_names(folder_fd)) {
        spelling.assign(name);
        for (char& c : spelling) c = dos::upper_dos(c);
        if (!wanted.contains(spelling)) continue;
        const auto [at, added] = index.try_emplace(spelling, Spelled{std::move(name)});
        if (!added) at->second.twins = true;
    }
    return index;
}

bool merge_below(int from_fd, int to_fd, std::uint64_t& replaced_bytes, bool* dos_spelled);

// Lands entry `name` of one folder on `existing` of another (or the same) folder, which `there`
// describes, as a DOS program writing it would: folders merge, a file replaces a writable file;
// otherwise nothing moves. False when anything stayed behind.
bool land_over(int from_fd, const std::string& name, const struct stat& info, int to_fd,
               const std::string& existing, const struct stat& there,
               std::uint64_t& replaced_bytes) {
    if (S_ISDIR(info.st_mode) && S_ISDIR(there.st_mode)) {
        const int sub_from = ::openat(from_fd, name.c_str(), folder_flags);
        const int sub_to = ::openat(to_fd, existing.c_str(), folder_flags);
        // What the folder held is no longer what its own record says.
        if (sub_to >= 0) ::fremovexattr(sub_to, landed_attribute);
        const bool landed =
            sub_from >= 0 && sub_to >= 0 && merge_below(sub_from, sub_to, replaced_bytes, nullptr);
        if (sub_from >= 0) ::close(sub_from);
        if (sub_to >= 0) ::close(sub_to);
        return landed;
    }
    if (S_ISREG(info.st_mode) && S_ISREG(there.st_mode) && (there.st_mode & S_IWUSR)) {
        if (::renameat(from_fd, name.c_str(), to_fd, existing.c_str()) != 0) return false;
        replaced_bytes += std::uint64_t(there.st_size);
        return true;
    }
    return false;
}

// land_over the entry `existing`, looked at first.
bool land_entry(int from_fd, const std::string& name, const struct stat& info, int to_fd,
                const std::string& existing, std::uint64_t& replaced_bytes) {
    struct stat there {};
    if (::fstatat(to_fd, existing.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return land_over(from_fd, name, info, to_fd, existing, there, replaced_bytes);
}

enum class Arrival { New, Gone, Stayed };

// Moves entry `name` into the target under its own name where nothing of that name is, since
// an entry that came meanwhile would be replaced unseen: New. Gone when it has left the
// settled folder meanwhile (nothing to land); Stayed when it cannot move, with errno set.
// A plain file is linked into the target and unlinked from the settled folder: a link, which
// never replaces either, looks for its name in a folder of many entries once less than a rename
// does. Where the file system makes no links, it is renamed.
Arrival arrive_new(int from_fd, const std::string& name, bool plain_file, int to_fd) {
    if (plain_file && ::linkat(from_fd, name.c_str(), to_fd, name.c_str(), 0) == 0) {
        ::unlinkat(from_fd, name.c_str(), 0);  // what stays goes with the settled folder
        return Arrival::New;
    }
    const bool no_links = plain_file && errno != EEXIST && errno != ENOENT;
    if ((!plain_file || no_links) &&
        ::renameat2(from_fd, name.c_str(), to_fd, name.c_str(), RENAME_NOREPLACE) == 0) {
        return Arrival::New;
    }
    const int problem = errno;
    struct stat gone {};
    if (problem == ENOENT && ::fstatat(from_fd, name.c_str(), &gone, AT_SYMLINK_NOFOLLOW) != 0) {
        return Arrival::Gone;
    }
    errno = problem;
    return Arrival::Stayed;
}

// One folder's merge: where each arriving entry lands in the target.
class FolderMerge {
public:
    FolderMerge(int from_fd, int to_fd, std::uint64_t& replaced_bytes, bool dos_spelled)
        : from_fd_(from_fd),
          to_fd_(to_fd),
          replaced_bytes_(replaced_bytes),
          dos_spelled_(dos_spelled) {}

    // Lands one entry; false when it stayed behind.
    bool land(const std::string& name, const struct stat& info,
              const std::vector<FolderEntry>& entries) {
        return dos_spelled_ ? land_by_spelling(name, info) : land_by_index(name, info, entries);
    }
    bool dos_spelled() const { return dos_spelled_; }

private:
    // Every entry of the target is DOS-spelled: the one an arriving name can meet is spelled
    // as its upper-cased name. A DOS-spelled name is moved in as it stands, and lands over the
    // entry there only when there is one; any other is looked for by its upper-cased spelling
    // first. Once a name of another spelling lands, the target's names are read for the rest.
    bool land_by_spelling(const std::string& name, const struct stat& info) {
        if (!spelled_as_dos(name)) {
            const std::string spelling = dos::upper_dos(name);
            struct stat there {};
            if (::fstatat(to_fd_, spelling.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
                return land_over(from_fd_, name, info, to_fd_, spelling, there, replaced_bytes_);
            }
            if (errno != ENOENT) return false;
        }
        switch (arrive_new(from_fd_, name, S_ISREG(info.st_mode), to_fd_)) {
            case Arrival::New:
                if (!spelled_as_dos(name)) dos_spelled_ = false;
                return true;
            case Arrival::Gone:
                return true;
            default:
                // The name itself is there, although the record knew no entry of its spelling:
                // it lands over that one by the rules of landing.
                return errno == EEXIST &&
                       land_entry(from_fd_, name, info, to_fd_, name, replaced_bytes_);
        }
    }

    // The entry of the target that DOS would take `name` for is found by the target's names,
    // read once at the first name that is not there as it stands, and kept to the spellings of
    // the entries being merged; from then on the index alone tells whether a name is there
    // (the exact name is looked at only where the target holds names equal but for case).
    bool land_by_index(const std::string& name, const struct stat& info,
                       const std::vector<FolderEntry>& entries) {
        const std::string existing = matching_name(name, entries);
        if (existing.empty()) {
            switch (arrive_new(from_fd_, name, S_ISREG(info.st_mode), to_fd_)) {
                case Arrival::New:
                    if (index_) index_->try_emplace(dos::upper_dos(name), Spelled{name});
                    return true;
                case Arrival::Gone:
                    return true;
                default:
                    return false;
            }
        }
        return land_entry(from_fd_, name, info, to_fd_, existing, replaced_bytes_);
    }

    // The exact name, else one equal but for case; empty when there is none.
    std::string matching_name(const std::string& name, const std::vector<FolderEntry>& entries) {
        struct stat info {};
        if (!index_) {
            if (::fstatat(to_fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return name;
            std::unordered_set<std::string> wanted;
            for (const FolderEntry& entry : entries) wanted.insert(dos::upper_dos(entry.name));
            index_ = names_by_dos_spelling(to_fd_, wanted);
        }
        const auto found = index_->find(dos::upper_dos(name));
        if (found == index_->end()) return std::string();
        if (found->second.twins &&
            ::fstatat(to_fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            return name;
        }
        return found->second.name;
    }

    int from_fd_ = -1;
    int to_fd_ = -1;
    std::uint64_t& replaced_bytes_;
    bool dos_spelled_ = false;
    std::optional<Spellings> index_;
};

// Merges the entries of one folder into another; `dos_spelled`, given for the top level only,
// says whether every entry of the target is DOS-spelled, and is kept true to it.
bool merge_below(int from_fd, int to_fd, std::uint64_t& replaced_bytes, bool* dos_spelled) {
    const std::vector<FolderEntry> entries = folder_entries(from_fd);
    FolderMerge merge(from_fd, to_fd, replaced_bytes, dos_spelled != nullptr && *dos_spelled);
    bool all_landed = true;
    for (const FolderEntry& entry : entries) {
        // The settled folder holds folders and plain files only, which its listing tells
        // apart; an entry of another type, or of one not told, is looked at.
        struct stat info {};
        if (entry.type == DT_DIR) {
            info.st_mode = S_IFDIR;
        } else if (entry.type == DT_REG) {
            info.st_mode = S_IFREG;
        } else if (::fstatat(from_fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (!merge.land(entry.name, info, entries)) all_landed = false;
    }
    if (dos_spelled != nullptr) *dos_spelled = merge.dos_spelled();
    return all_landed;
}

// The mode an unpacked entry keeps: folders rwxr-xr-x; a file loses its execute, set-id and
// sticky bits, and read-only stays read-only (the DOS attribute) while the owner can always
// read.
mode_t wanted_mode(const struct stat& info) {
    return S_ISDIR(info.st_mode) ? mode_t(0755) : mode_t((info.st_mode & 0666) | 0400);
}

// Writes `text` into a new file `name` of the folder; false when it cannot be made.
bool write_new(int folder_fd, const std::string& name, const std::string& text) {
    const int fd = ::openat(folder_fd, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    return ::close(fd) == 0 && done == text.size();
}

// A link as a DOS archiver lands it, which knows no links: a plain file holding the text of its
// target. The link is read, never followed.
bool link_to_file(int folder_fd, const std::string& name) {
    char target[4096];
    const ssize_t length = ::readlinkat(folder_fd, name.c_str(), target, sizeof target);
    if (length < 0 || ::unlinkat(folder_fd, name.c_str(), 0) != 0) return false;
    return write_new(folder_fd, name, std::string(target, std::size_t(length)));
}

// One walk over an unpacked folder whose host path, where it lands, is `path_length` bytes long:
// makes each entry harmless and gives it its DOS form, counts the bytes of its files and notes
// what DOS would write over another and what the scanner would not reach.
// `top` is true for the folder the tree lands in itself.
std::uint64_t settle_below(int folder_fd, std::size_t path_length, SettledTree& settled, bool top) {
    std::uint64_t total = 0;
    std::unordered_map<std::string, std::string> seen;  // DOS spelling to host name
    for_each_entry(folder_fd, [&](const std::string& host_name, const struct stat& listed) {
        std::string name = host_name;
        const std::string padded = dos::drop_name_padding(host_name);
        if (padded != host_name) {
            // DOS means "." or "..", or an entry holds the name DOS gives: one over the other.
            if (padded == "." || padded == ".." ||
                ::renameat2(folder_fd, host_name.c_str(), folder_fd, padded.c_str(),
                            RENAME_NOREPLACE) != 0) {
                settled.names_met = true;
                return;
            }
            name = padded;
        }
        if (top && !spelled_as_dos(name)) settled.dos_spelled = false;
        struct stat info = listed;
        if (S_ISLNK(info.st_mode) &&
            (!link_to_file(folder_fd, name) ||
             ::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)) {
            remove_entry(folder_fd, name, info);
            return;
        }
        const std::size_t length = path_length + 1 + name.size();
        if (S_ISDIR(info.st_mode)) {
            const int sub = open_unpacked_folder(folder_fd, name);
            if (sub < 0) {
                remove_entry(folder_fd, name, info);
                return;
            }
            if ((info.st_mode & 07777) != wanted_mode(info)) ::fchmod(sub, wanted_mode(info));
            total += settle_below(sub, length, settled, false);
            ::close(sub);
        } else if (S_ISREG(info.st_mode) && info.st_nlink == 1) {
            if ((info.st_mode & 07777) != wanted_mode(info)) {
                ::fchmodat(folder_fd, name.c_str(), wanted_mode(info), 0);
            }
            total += std::uint64_t(info.st_size);
            if (length > longest_scanned_path) settled.out_of_reach = true;
        } else {
            remove_entry(folder_fd, name, info);
            return;
        }
        if (!seen.emplace(dos::upper_dos(name), name).second) settled.names_met = true;
    });
    return total;
}

// Runs `work` on an open folder descriptor of `path`.
template <class Work>
void with_folder(const std::string& path, Work work) {
    const int fd = ::open(path.c_str(), folder_flags);
    if (fd < 0) return;
    work(fd);
    ::close(fd);
}

}  // namespace

std::uint64_t tree_bytes(const std::string& folder) {
    std::uint64_t total = 0;
    with_folder(folder, [&](int fd) { total = bytes_below(fd); });
    return total;
}

bool remove_tree(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    bool gone = false;
    with_folder(parent, [&](int fd) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            gone = remove_entry(fd, name, info);
        } else {
            gone = errno == ENOENT;
        }
    });
    return gone;
}

SettledTree settle_tree(const std::string& folder, std::size_t landing_length) {
    SettledTree settled;
    with_folder(folder,
                [&](int fd) { settled.bytes = settle_below(fd, landing_length, settled, true); });
    return settled;
}

bool write_new_file(const std::string& folder, const std::string& relative,
                    const std::string& text) {
    bool written = false;
    with_folder(folder, [&](int root) {
        int at = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
        std::size_t start = 0;
        for (std::size_t slash = relative.find('/'); at >= 0 && slash != std::string::npos;
             slash = relative.find('/', start)) {
            const std::string step = relative.substr(start, slash - start);
            start = slash + 1;
            if (step.empty()) continue;
            if (step == "." || step == "..") {
                ::close(at);
                return;
            }
            ::mkdirat(at, step.c_str(), 0755);
            const int next = ::openat(at, step.c_str(), folder_flags);
            ::close(at);
            at = next;
        }
        if (at < 0) return;
        written = write_new(at, relative.substr(start), text);
        ::close(at);
    });
    return written;
}

namespace {

// The words that open a record and tell the spelling of the folder's entries. A record written
// before there were any opens with its byte count.
constexpr std::string_view dos_spelled_word = "dos";
constexpr std::string_view any_spelling_word = "any";

// The number at the front of `text`, taken off with the one blank behind it.
std::optional<std::uint64_t> take_number(std::string_view& text) {
    std::uint64_t value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end == text.data() || end == text.data() + text.size() ||
        *end != ' ') {
        return std::nullopt;
    }
    text.remove_prefix(std::size_t(end - text.data()) + 1);
    return value;
}

}  // namespace

std::string landed_record_text(const LandedRecord& record) {
    std::string text(record.dos_spelled ? dos_spelled_word : any_spelling_word);
    for (const std::uint64_t number : {record.bytes, record.archive_inode, record.archive_bytes}) {
        text += ' ';
        text += std::to_string(number);
    }
    text += ' ';
    text += record.archive;
    return text;
}

std::optional<LandedRecord> parse_landed_record(std::string_view text) {
    LandedRecord record;
    if (!text.empty() && (text.front() < '0' || text.front() > '9')) {
        const std::string_view word = text.substr(0, text.find(' '));
        if (word != dos_spelled_word && word != any_spelling_word) return std::nullopt;
        record.dos_spelled = word == dos_spelled_word;
        text.remove_prefix(std::min(text.size(), word.size() + 1));
    }
    const std::optional<std::uint64_t> bytes = take_number(text);
    const std::optional<std::uint64_t> inode = bytes ? take_number(text) : std::nullopt;
    const std::optional<std::uint64_t> archive_bytes = inode ? take_number(text) : std::nullopt;
    if (!archive_bytes) return std::nullopt;
    record.bytes = *bytes;
    record.archive_inode = *inode;
    record.archive_bytes = *archive_bytes;
    record.archive.assign(text);
    return record;
}

std::optional<LandedRecord> read_landed_record(const std::string& folder) {
    std::optional<LandedRecord> out;
    with_folder(folder, [&](int fd) {
        char value[512];
        const ssize_t length = ::fgetxattr(fd, landed_attribute, value, sizeof value);
        if (length > 0) out = parse_landed_record(std::string_view(value, std::size_t(length)));
    });
    return out;
}

void write_landed_record(const std::string& folder, const LandedRecord& record) {
    with_folder(folder, [&](int fd) {
        const std::string value = landed_record_text(record);
        if (::fsetxattr(fd, landed_attribute, value.data(), value.size(), 0) != 0) {
            ::fremovexattr(fd, landed_attribute);
        }
    });
}

void drop_landed_record(const std::string& folder) {
    with_folder(folder, [](int fd) { ::fremovexattr(fd, landed_attribute); });
}

std::optional<FileIdentity> file_identity(const std::string& folder, const std::string& name) {
    std::optional<FileIdentity> out;
    with_folder(folder, [&](int fd) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
            out = FileIdentity{std::uint64_t(info.st_ino), std::uint64_t(info.st_size)};
        }
    });
    return out;
}

bool folder_is_empty(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // A few entries are read, not the first part of a folder of thousands.
    alignas(8) char buffer[1024];
    ssize_t length = 0;
    bool empty = true;
    while (empty && (length = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; empty && at < length;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            const std::string_view name = entry->d_name;
            empty = name == "." || name == "..";
            at += entry->d_reclen;
        }
    }
    ::close(fd);
    return empty && length == 0;
}

void remove_below(const std::string& folder) {
    with_folder(folder, [](int fd) {
        for_each_entry(fd, [&](const std::string& name, const struct stat& info) {
            remove_entry(fd, name, info);
        });
    });
}

bool merge_tree(const std::string& from, const std::string& to, MergeFacts* facts) {
    bool all_landed = false;
    std::uint64_t replaced = 0;
    bool dos_spelled = facts != nullptr && facts->dos_spelled;
    bool merged = false;
    with_folder(from, [&](int from_fd) {
        with_folder(to, [&](int to_fd) {
            all_landed = merge_below(from_fd, to_fd, replaced, &dos_spelled);
            merged = true;
        });
    });
    if (facts != nullptr) {
        facts->dos_spelled = merged && dos_spelled;
        facts->replaced_bytes = replaced;
    }
    return all_landed;
}

}  // namespace standin
