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
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path.h"

namespace standin {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

void remove_entry(int folder_fd, const std::string& name, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        const int sub = open_unpacked_folder(folder_fd, name);
        if (sub >= 0) {
            ::fchmod(sub, 0700);
            for_each_entry(sub, [&](const std::string& inner, const struct stat& inner_info) {
                remove_entry(sub, inner, inner_info);
            });
            ::close(sub);
        }
        ::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR);
    } else {
        ::unlinkat(folder_fd, name.c_str(), 0);
    }
}

using Spellings = std::unordered_map<std::string, std::string>;

// The entries of a folder by their DOS spelling (upper case), each to its host name, of names
// equal but for case the first listed; only the spellings in `wanted` are kept, so that a merge
// into a folder of many entries holds no more than the entries it can meet. The folder's names
// are read, none of them is looked up.
Spellings names_by_dos_spelling(int folder_fd, const std::unordered_set<std::string>& wanted) {
    Spellings index;
    std::string spelling;
    for (const std::string& name : folder_names(folder_fd)) {
        spelling.assign(name);
        for (char& c : spelling) c = dos::upper_dos(c);
        if (wanted.contains(spelling)) index.emplace(spelling, name);
    }
    return index;
}

// The entry of the target folder that DOS would take `name` for: the exact name, else one equal
// but for case; empty when there is none. The index of the target's names is read once per
// folder, at the first name that is not there as it stands, and kept to the spellings of the
// entries being merged (`wanted`).
std::string matching_name(int folder_fd, const std::string& name,
                          const std::unordered_set<std::string>& wanted,
                          std::optional<Spellings>& index) {
    struct stat info {};
    if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return name;
    if (!index) index = names_by_dos_spelling(folder_fd, wanted);
    const auto found = index->find(dos::upper_dos(name));
    return found == index->end() ? std::string() : found->second;
}

bool merge_below(int from_fd, int to_fd, std::uint64_t& replaced_bytes);

// Lands entry `name` of one folder on `existing` of another (or the same) folder as a DOS
// program writing it would: folders merge, a file replaces a writable file; otherwise nothing
// moves. False when anything stayed behind.
bool land_entry(int from_fd, const std::string& name, const struct stat& info, int to_fd,
                const std::string& existing, std::uint64_t& replaced_bytes) {
    struct stat there {};
    if (::fstatat(to_fd, existing.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(info.st_mode) && S_ISDIR(there.st_mode)) {
        const int sub_from = ::openat(from_fd, name.c_str(), folder_flags);
        const int sub_to = ::openat(to_fd, existing.c_str(), folder_flags);
        const bool landed =
            sub_from >= 0 && sub_to >= 0 && merge_below(sub_from, sub_to, replaced_bytes);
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

bool merge_below(int from_fd, int to_fd, std::uint64_t& replaced_bytes) {
    const std::vector<FolderEntry> entries = folder_entries(from_fd);
    std::unordered_set<std::string> wanted;
    for (const FolderEntry& entry : entries) wanted.insert(dos::upper_dos(entry.name));
    std::optional<Spellings> index;
    bool all_landed = true;
    for (const FolderEntry& entry : entries) {
        const std::string& name = entry.name;
        // The settled folder holds folders and plain files only, which its listing tells
        // apart; an entry of another type, or of one not told, is looked at.
        struct stat info {};
        if (entry.type == DT_DIR) {
            info.st_mode = S_IFDIR;
        } else if (entry.type == DT_REG) {
            info.st_mode = S_IFREG;
        } else if (::fstatat(from_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        const std::string existing = matching_name(to_fd, name, wanted, index);
        if (existing.empty()) {
            // Nothing of its name may have come meanwhile: it would be replaced unseen. An
            // entry gone from the settled folder meanwhile has nothing to land.
            if (::renameat2(from_fd, name.c_str(), to_fd, name.c_str(), RENAME_NOREPLACE) != 0) {
                struct stat gone {};
                if (errno == ENOENT &&
                    ::fstatat(from_fd, name.c_str(), &gone, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;
                }
                all_landed = false;
            } else if (index) {
                index->emplace(dos::upper_dos(name), name);
            }
            continue;
        }
        if (!land_entry(from_fd, name, info, to_fd, existing, replaced_bytes)) all_landed = false;
    }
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
std::uint64_t settle_below(int folder_fd, std::size_t path_length, SettledTree& settled) {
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
            total += settle_below(sub, length, settled);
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

void remove_tree(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    with_folder(parent, [&](int fd) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            remove_entry(fd, name, info);
        }
    });
}

SettledTree settle_tree(const std::string& folder, std::size_t landing_length) {
    SettledTree settled;
    with_folder(folder, [&](int fd) { settled.bytes = settle_below(fd, landing_length, settled); });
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

constexpr const char* landed_attribute = "user.siever.landed";

}  // namespace

std::optional<LandedRecord> read_landed_record(const std::string& folder) {
    std::optional<LandedRecord> out;
    with_folder(folder, [&](int fd) {
        char value[512];
        const ssize_t length = ::fgetxattr(fd, landed_attribute, value, sizeof value - 1);
        if (length <= 0) return;
        value[length] = '\0';
        LandedRecord record;
        unsigned long long bytes = 0, inode = 0, archive_bytes = 0;
        int used = 0;
        if (std::sscanf(value, "%llu %llu %llu %n", &bytes, &inode, &archive_bytes, &used) != 3) {
            return;
        }
        record.bytes = bytes;
        record.archive_inode = inode;
        record.archive_bytes = archive_bytes;
        record.archive.assign(value + used, std::size_t(length - used));
        out = record;
    });
    return out;
}

void write_landed_record(const std::string& folder, const LandedRecord& record) {
    with_folder(folder, [&](int fd) {
        const std::string value = std::to_string(record.bytes) + " " +
                                  std::to_string(record.archive_inode) + " " +
                                  std::to_string(record.archive_bytes) + " " + record.archive;
        if (::fsetxattr(fd, landed_attribute, value.data(), value.size(), 0) != 0) {
            ::fremovexattr(fd, landed_attribute);
        }
    });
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
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

void remove_below(const std::string& folder) {
    with_folder(folder, [](int fd) {
        for_each_entry(fd, [&](const std::string& name, const struct stat& info) {
            remove_entry(fd, name, info);
        });
    });
}

bool merge_tree(const std::string& from, const std::string& to, std::uint64_t* replaced_bytes) {
    bool all_landed = false;
    std::uint64_t replaced = 0;
    with_folder(from, [&](int from_fd) {
        with_folder(to, [&](int to_fd) { all_landed = merge_below(from_fd, to_fd, replaced); });
    });
    if (replaced_bytes != nullptr) *replaced_bytes = replaced;
    return all_landed;
}

}  // namespace standin
