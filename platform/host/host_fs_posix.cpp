/*
 * Carries out file and folder operations below host root folders through POSIX calls, reporting 0
 * or an errno value. A path arrives as a list of names: its parent folder is resolved to a
 * descriptor, from a cache or by a walk that refuses links, and the operation then acts on the
 * last name relative to that descriptor. Root descriptors stay open until the file system object
 * is destroyed, while cached folders are shared, so one dropped from the cache may still be in
 * use. DOS attributes are kept as text in an extended attribute, with no_dos_attrib standing for
 * none.
 */
#include "platform/host/host_fs_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/host/fault_injection.h"

namespace dos {

namespace {

constexpr const char* attrib_name = "user.DOSATTRIB";
// O_NOFOLLOW makes opening a link fail with ELOOP, O_NONBLOCK keeps the open of a FIFO from
// waiting for its other end, and O_NOCTTY keeps a terminal from becoming the controlling one.
constexpr int entry_flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Closes a descriptor at the end of a scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor to the caller, who must close it from then on; the destructor then sees
    // -1 and does nothing.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// A slash would let one component reach through several folders, and a NUL would cut the name
// short once it is passed as a C string. Both are refused, as are the empty name and the two dot
// names.
bool usable_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool all_usable(const HostPath& path, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!usable_name(path[i])) return false;
    }
    return true;
}

HostKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return HostKind::File;
    if (S_ISDIR(mode)) return HostKind::Directory;
    if (S_ISLNK(mode)) return HostKind::Link;
    return HostKind::Special;
}

HostStat host_stat_of(const struct stat& info) {
    HostStat out;
    out.kind = kind_of(info.st_mode);
    // A negative size would turn into a huge unsigned number, so it counts as 0.
    out.size_bytes = info.st_size < 0 ? 0 : std::uint64_t(info.st_size);
    out.modified_s = info.st_mtim.tv_sec;
    // Seconds and nanoseconds are merged into one number: 2 s and 5 ns give 2000000005. The 64-bit
    // cast comes before the multiplication so that a narrower time_t cannot overflow.
    out.changed_ns = std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    out.owner_write = (info.st_mode & S_IWUSR) != 0;
    out.device = info.st_dev;
    out.inode = info.st_ino;
    return out;
}

// Returns 0 with bits set to no_dos_attrib when the attribute is absent, unsupported, not
// permitted or longer than the buffer; other failures come back as errno. The value carries no
// terminating NUL, so its length goes along to the parser.
int read_attrib_fd(int fd, int& bits) {
    char value[64];
    const ssize_t length = fgetxattr(fd, attrib_name, value, sizeof value);
    if (length < 0) {
        bits = no_dos_attrib;
        // No attribute, or none possible here: the file simply has none.
        if (errno == ENODATA || errno == ENOTSUP || errno == ERANGE || errno == EPERM) return 0;
        return errno;
    }
    bits = parse_dos_attrib(value, int(length));
    return 0;
}

// Storing no_dos_attrib removes the attribute, and that succeeds as well where there was none or
// the file system has no attributes. Storing real bits on such a file system does return the
// error, since they would be lost.
int write_attrib_fd(int fd, int bits) {
    if (bits == no_dos_attrib) {
        if (fremovexattr(fd, attrib_name) != 0 && errno != ENODATA) {
            return errno == ENOTSUP ? 0 : errno;
        }
        return 0;
    }
    const std::string text = format_dos_attrib(bits);
    if (fsetxattr(fd, attrib_name, text.data(), text.size(), 0) != 0) return errno;
    return 0;
}

// Owns the descriptor it is built with and closes it on destruction. Reads and writes name their
// offset, so the descriptor's own file position plays no part.
class PosixHostFile final : public HostFile {
public:
    PosixHostFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixHostFile() override { ::close(fd_); }

    // Repeats pread until count bytes are in or the file ends, so a short done with result 0 means
    // end of file or an error after some bytes. In the latter case a further read from that point
    // meets the error with done at 0 and reports it.
    int read_at(std::uint64_t offset, void* buffer, int count, int& done) override {
        done = 0;
        while (done < count) {
            const ssize_t got = pread(fd_, static_cast<char*>(buffer) + done,
                                      std::size_t(count - done), off_t(offset + done));
            if (got < 0) {
                if (errno == EINTR) continue;
                return done > 0 ? 0 : errno;
            }
            if (got == 0) break;
            done += int(got);
        }
        return 0;
    }

    // A full disk, a file size limit or a used-up quota is not returned as an error: the result is
    // 0 and done is smaller than count. Callers must therefore compare done with count to notice
    // it.
    int write_at(std::uint64_t offset, const void* data, int count, int& done) override {
        done = 0;
        if (const int fault = faults_armed() ? injected_fault(FaultOp::Write, path_) : 0) {
            // An injected full disk looks the same as a real one that took no bytes: result 0 and
            // done 0.
            if (fault == ENOSPC) return 0;
            return fault;
        }
        while (done < count) {
            const ssize_t put = pwrite(fd_, static_cast<const char*>(data) + done,
                                       std::size_t(count - done), off_t(offset + done));
            if (put < 0) {
                if (errno == EINTR) continue;
                if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return 0;
                return done > 0 ? 0 : errno;
            }
            if (put == 0) break;
            done += int(put);
        }
        return 0;
    }

    int stat(HostStat& out) override {
        struct stat info {};
        if (fstat(fd_, &info) != 0) return errno;
        out = host_stat_of(info);
        return 0;
    }

    // A size beyond the current end extends the file, and the added part reads as zeros.
    int truncate(std::uint64_t size_bytes) override {
        return ftruncate(fd_, off_t(size_bytes)) == 0 ? 0 : errno;
    }

    int set_modified(std::int64_t modified_s) override {
        // UTIME_OMIT leaves the access time as it is; the modification time is set to a whole
        // second.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(modified_s), 0}};
        return futimens(fd_, times) == 0 ? 0 : errno;
    }

    int get_dos_attrib(int& bits) override { return read_attrib_fd(fd_, bits); }
    int set_dos_attrib(int bits) override { return write_attrib_fd(fd_, bits); }

private:
    int fd_;
    std::string path_;  // for the fault log
};

}  // namespace

// Renames without replacing: linkat fails with EEXIST if the new name is taken, so it claims the
// name in one step, and the old name is removed afterwards. Between the two calls the file is
// visible under both names.
int rename_by_link(int from_folder, const char* from, int to_folder, const char* to) {
    if (linkat(from_folder, from, to_folder, to, 0) == 0) {
        if (unlinkat(from_folder, from, 0) == 0) return 0;
        // errno is saved first because the unlinkat that takes back the new name may overwrite it.
        const int problem = errno;
        unlinkat(to_folder, to, 0);  // the file stays under its old name alone
        return problem;
    }
    const int problem = errno;
    // With these errors the fallback below could not succeed either, so they are final. Others,
    // such as EPERM for linking a folder, go on to the check and the plain rename.
    if (problem == EEXIST || problem == ENOENT || problem == ENOTDIR || problem == EROFS) {
        return problem;
    }
    // A folder, or a file system without hard links: the name is looked at first, which leaves
    // a moment in which another process can take it.
    struct stat target {};
    if (fstatat(to_folder, to, &target, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(from_folder, from, to_folder, to) == 0 ? 0 : errno;
}

// Keeps the low eight bits and writes at least two hex digits: 5 becomes "0x05" and 0x21 becomes
// "0x21". The text always takes four characters, which fits the buffer with its NUL.
std::string format_dos_attrib(int bits) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", bits & 0xFF);
    return text;
}

// Reads hex digits after "0x" up to the first other character or the end, so trailing text is
// ignored. "0x21" gives 2 * 16 + 1 = 33, "0x120" keeps only the low byte, 0x20, and "0xg" has no
// digit and gives no_dos_attrib.
int parse_dos_attrib(const char* value, int length) {
    if (length < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return no_dos_attrib;
    int bits = 0;
    int digits = 0;
    for (int i = 2; i < length; ++i) {
        const char c = value[i];
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        // The mask keeps a long run of digits from overflowing the int; the low byte, all that is
        // returned, is unaffected by it.
        bits = (bits * 16 + digit) & 0xFFFF;
        ++digits;
    }
    return digits == 0 ? no_dos_attrib : (bits & 0xFF);
}

// Runs when the last shared pointer to the folder goes, which may be later than its removal from
// the cache.
PosixHostFileSystem::CachedFolder::~CachedFolder() {
    if (fd >= 0) ::close(fd);
}

PosixHostFileSystem::~PosixHostFileSystem() {
    for (const auto& [root, fd] : roots_) ::close(fd);
}

// Opens a root on first use and keeps its descriptor in roots_, so callers only borrow it and must
// not close it. A failed open is not remembered, and the next call tries again. Unlike the folders
// below it, the root itself may be a link.
int PosixHostFileSystem::root_fd(const std::string& root, int& fd) {
    const auto found = roots_.find(root);
    if (found != roots_.end()) {
        fd = found->second;
        return 0;
    }
    fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    roots_[root] = fd;
    return 0;
}

namespace {

// The first `count` components of a path joined by '/', as one relative path.
std::string joined(const HostPath& path, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += '/';
        out += path[i];
    }
    return out;
}

}  // namespace

// Opens one component at a time, each relative to the folder before it, so a link at any depth
// stops the walk. The names must have been checked already. With a count of 0 it returns 0 and
// leaves fd at -1, so callers handle the root themselves. On success the caller owns fd.
int PosixHostFileSystem::walk(int base, const HostPath& path, std::size_t count, bool listable,
                              int& fd) {
    fd = -1;
    Fd current;
    for (std::size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        // An O_PATH descriptor serves as a base for further calls without needing read permission
        // on the folder, but it cannot be listed. Only a last component that is to be listed is
        // opened for reading.
        const int flags =
            O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | ((last && listable) ? O_RDONLY : O_PATH);
        const int next = openat(i == 0 ? base : current.get(), path[i].c_str(), flags);
        if (next < 0) {
            // A link or a file where a folder should be: the path does not go on.
            return (errno == ELOOP || errno == ENOTDIR) ? ENOTDIR : errno;
        }
        // The previous folder may be closed only now, since the openat above still needed it as
        // its base.
        current.reset(next);
    }
    fd = current.release();
    return 0;
}

// Returns 0 on a hit and -1 on a miss, which is no error: the caller then resolves the path the
// long way. When seen is given, a hit also fills it with the folder's current stat data.
int PosixHostFileSystem::cached_folder(int base, const std::string& key, std::size_t relative_at,
                                       FolderRef& out, struct stat* seen) {
    const auto found = folders_.find(key);
    if (found == folders_.end()) return -1;
    struct stat info {};
    // Trusted folders are handed out without looking at their path on disk, so whoever renames or
    // removes a folder has to empty the cache; rename and remove_directory do.
    if (trusted_) {
        if (seen != nullptr && fstat(found->second->fd, seen) != 0) return -1;
        out.share(found->second);
        return 0;
    }
    // The key is the root, a NUL and the relative path. With root "/srv" and folders A and B,
    // relative_at is 4 + 1 = 5, and the text from there on is "A/B".
    const char* relative = key.c_str() + relative_at;
    // One lookup of the whole path replaces a walk. If the path now leads to another device or
    // inode, or to nothing, the folder was moved, removed or replaced, and the stale entry is
    // dropped.
    if (fstatat(base, relative, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        info.st_dev != found->second->device || info.st_ino != found->second->inode) {
        folders_.erase(found);
        return -1;
    }
    if (seen != nullptr) *seen = info;
    out.share(found->second);
    return 0;
}

// Resolves the first count components to a folder reference, trying the cache before walking. The
// descriptor may be an O_PATH one, good as a base for *at calls but not for listing. When count is
// 0, seen is not filled.
int PosixHostFileSystem::folder_ref(const std::string& root, const HostPath& path,
                                    std::size_t count, FolderRef& out, struct stat* seen) {
    out = FolderRef();
    int base = -1;
    if (const int problem = root_fd(root, base)) return problem;
    if (!all_usable(path, count)) return ENOENT;
    if (count == 0) {
        out.borrow(base);  // the root's own descriptor, never closed
        return 0;
    }
    // A path only one folder deep is walked, since its walk costs what a check of a cached one
    // does; while kept folders are trusted without a check, it is kept as well.
    const std::string relative = joined(path, count);
    // A relative path of PATH_MAX or more could not be checked in a single call, so such folders
    // are walked each time instead.
    const bool cacheable = (count >= 2 || trusted_) && relative.size() < PATH_MAX;
    // The NUL keeps root and path apart: without it, root "/a" with "bc/d" and root "/ab" with
    // "c/d" would share one key.
    const std::string key = root + '\0' + relative;
    if (cacheable && cached_folder(base, key, root.size() + 1, out, seen) == 0) return 0;
    int fd = -1;
    if (const int problem = walk(base, path, count, false, fd)) return problem;
    // From here on the CachedFolder owns the descriptor, so the early return below does not leak
    // it.
    auto kept = std::make_shared<CachedFolder>();
    kept->fd = fd;
    struct stat info {};
    if (seen != nullptr || cacheable) {
        if (fstat(fd, &info) != 0) {
            out.share(kept);
            return errno;
        }
        kept->device = info.st_dev;
        kept->inode = info.st_ino;
        if (seen != nullptr) *seen = info;
    }
    if (cacheable) {
        // At the limit the whole cache is emptied rather than one entry chosen, which bounds the
        // descriptors it holds open.
        if (folders_.size() >= kept_folders) folders_.clear();
        folders_[key] = kept;
    }
    out.share(kept);
    return 0;
}

// Gives the caller a readable descriptor of its own, to be closed by the caller. Deeper folders go
// through the cache, while the root and its direct children are opened straight away.
int PosixHostFileSystem::open_listable(const std::string& root, const HostPath& folder, int& fd) {
    fd = -1;
    int base = -1;
    if (const int problem = root_fd(root, base)) return problem;
    if (folder.size() >= 2) {
        FolderRef ref;
        if (const int problem = folder_ref(root, folder, folder.size(), ref)) return problem;
        // Opening "." turns the reference, which may not be readable, into a listable descriptor
        // with a read position of its own.
        fd = openat(ref.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd < 0 ? errno : 0;
    }
    if (!all_usable(folder, folder.size())) return ENOENT;
    if (folder.empty()) {
        // A duplicate of the root descriptor would share its read position, so one listing would
        // disturb the next; a fresh open starts at the beginning.
        fd = openat(base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd < 0 ? errno : 0;
    }
    return walk(base, folder, folder.size(), true, fd);
}

// Checks the last name but does not look it up, so the entry may be missing; callers can use
// path.back() with the descriptor once this returns 0.
int PosixHostFileSystem::open_parent(const std::string& root, const HostPath& path,
                                     FolderRef& out) {
    if (path.empty() || !usable_name(path.back())) return ENOENT;
    return folder_ref(root, path, path.size() - 1, out);
}

// Describes the entry itself, so a link is reported as a link and not as its target.
int PosixHostFileSystem::stat(const std::string& root, const HostPath& path, HostStat& out) {
    struct stat info {};
    if (path.empty()) {
        int base = -1;
        if (const int problem = root_fd(root, base)) return problem;
        if (fstat(base, &info) != 0) return errno;
        out = host_stat_of(info);
        return 0;
    }
    // A folder the cache holds is looked at by the cache's own check.
    FolderRef folder;
    if (path.size() >= 2 && all_usable(path, path.size())) {
        int base = -1;
        if (const int problem = root_fd(root, base)) return problem;
        // The key covers the full path, last name included, so a hit means the entry is itself a
        // cached folder and its parent need not be opened. On a miss the usual way through the
        // parent follows.
        const std::string key = root + '\0' + joined(path, path.size());
        if (cached_folder(base, key, root.size() + 1, folder, &info) == 0) {
            out = host_stat_of(info);
            return 0;
        }
    }
    if (const int problem = open_parent(root, path, folder)) return problem;
    if (fstatat(folder.get(), path.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    out = host_stat_of(info);
    return 0;
}

namespace {

#if defined(__linux__)
// getxattrat (Linux 6.13): an attribute of an entry relative to a folder descriptor, in one
// short path walk. Its number is the same in every Linux architecture's table.
constexpr long getxattrat_number = 464;
// The argument block the system call reads: the buffer address is always 64 bits wide, whatever
// the pointer size.
struct XattrArgs {
    std::uint64_t value = 0;
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
};
#endif

// -1 with errno set when the attribute could not be read, else its length.
ssize_t get_entry_xattr(int folder, const std::string& name, char* value, std::size_t size) {
#if defined(__linux__)
    // Cleared the first time the kernel answers ENOSYS, so later calls go directly to the /proc
    // way.
    static bool have_getxattrat = true;
    if (have_getxattrat) {
        XattrArgs args;
        args.value = reinterpret_cast<std::uintptr_t>(value);
        args.size = static_cast<std::uint32_t>(size);
        const long length = syscall(getxattrat_number, folder, name.c_str(), AT_SYMLINK_NOFOLLOW,
                                    attrib_name, &args, sizeof args);
        if (length >= 0 || errno != ENOSYS) return length;
        have_getxattrat = false;
    }
#endif
    // The descriptor link in the middle of this path is followed to the open folder, while
    // lgetxattr does not follow the last component.
    const std::string through_proc = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    return lgetxattr(through_proc.c_str(), attrib_name, value, size);
}

// The attribute of the entry `name` of the open folder `folder`, the entry's last component
// never followed: by getxattrat, or through /proc/self/fd, else by opening the entry.
int read_entry_attrib(int folder, const std::string& name, HostKind kind, int& bits) {
    bits = no_dos_attrib;
    char value[64];
    const ssize_t length = get_entry_xattr(folder, name, value, sizeof value);
    if (length >= 0) {
        bits = parse_dos_attrib(value, int(length));
        return 0;
    }
    if (errno == ENODATA || errno == ENOTSUP || errno == ERANGE || errno == EPERM) return 0;
    // No /proc: open the entry itself, and only as the kind it was listed as.
    Fd entry(openat(folder, name.c_str(), O_RDONLY | entry_flags));
    if (entry.get() < 0) return errno == ELOOP ? EACCES : errno;
    struct stat info {};
    if (fstat(entry.get(), &info) != 0) return errno;
    // The name may have come to mean something else since it was listed; the attribute of a
    // different kind of entry is not reported.
    if (kind_of(info.st_mode) != kind) return EACCES;
    return read_attrib_fd(entry.get(), bits);
}

}  // namespace

// Fills out with one state per name, in the order of names. A name that fails records its own
// error and the rest go on; the return value only tells whether the folder could be opened.
int PosixHostFileSystem::stat_entries(const std::string& root, const HostPath& folder,
                                      const std::vector<std::string>& names,
                                      std::vector<HostEntryState>& out) {
    out.assign(names.size(), HostEntryState{});
    int fd = -1;
    if (const int problem = open_listable(root, folder, fd)) return problem;
    Fd guard(fd);
    for (std::size_t i = 0; i < names.size(); ++i) {
        HostEntryState& state = out[i];
        if (!usable_name(names[i])) {
            state.error = ENOENT;
            continue;
        }
        struct stat info {};
        if (fstatat(fd, names[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            state.error = errno;
            continue;
        }
        state.stat = host_stat_of(info);
        if (state.stat.kind == HostKind::File || state.stat.kind == HostKind::Directory) {
            // An unreadable attribute does not spoil the entry: its stat data stays valid and it
            // counts as having no attribute.
            if (read_entry_attrib(fd, names[i], state.stat.kind, state.dos_attrib) != 0) {
                state.dos_attrib = no_dos_attrib;
            }
        }
    }
    return 0;
}

int PosixHostFileSystem::list(const std::string& root, const HostPath& folder,
                              std::vector<HostEntry>& out) {
    out.clear();
    int fd = -1;
    if (const int problem = open_listable(root, folder, fd)) return problem;
    // From a successful fdopendir on, closedir closes the descriptor as well; only when it fails
    // is fd still to be closed here.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int problem = errno;
        ::close(fd);
        return problem;
    }
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        HostEntry item;
        item.name = name;
        switch (entry->d_type) {
            case DT_REG:
                item.kind = HostKind::File;
                break;
            case DT_DIR:
                item.kind = HostKind::Directory;
                break;
            case DT_LNK:
                item.kind = HostKind::Link;
                break;
            // Some file systems do not supply the type with the name, so it is looked up, again
            // without following a link.
            case DT_UNKNOWN: {
                struct stat info {};
                if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
                item.kind = kind_of(info.st_mode);
                break;
            }
            default:
                item.kind = HostKind::Special;
                break;
        }
        out.push_back(std::move(item));
    }
    // Saved before closedir, which may change errno.
    const int problem = errno;
    closedir(dir);
    return problem;
}

// Opens regular files only; links, folders and special files give EACCES.
int PosixHostFileSystem::open(const std::string& root, const HostPath& path, bool writable,
                              std::unique_ptr<HostFile>& out) {
    if (path.empty()) return EACCES;
    FolderRef parent;
    if (const int problem = open_parent(root, path, parent)) return problem;
    const int folder = parent.get();
    struct stat info {};
    if (fstatat(folder, path.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // Checked before opening because merely opening a device can have effects.
    if (!S_ISREG(info.st_mode)) return EACCES;
    Fd file(openat(folder, path.back().c_str(), (writable ? O_RDWR : O_RDONLY) | entry_flags));
    if (file.get() < 0) return errno == ELOOP ? EACCES : errno;
    // Swapped for something else since the check: refuse it as well.
    if (fstat(file.get(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EACCES;
    // Non-blocking mode was wanted only for the open itself, so it is taken off before the file is
    // used.
    fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    // The descriptor passes to the new object. The path is built only while faults are armed, so a
    // file opened at another time carries an empty one.
    out = std::make_unique<PosixHostFile>(file.release(),
                                          faults_armed() ? host_path(root, path) : "");
    return 0;
}

// Creates a file, or empties an existing one unless exclusive is set, in which case a taken name
// fails with EEXIST. owner_write shapes only the mode of a new file, further limited by the umask;
// an existing file keeps its own.
int PosixHostFileSystem::create(const std::string& root, const HostPath& path, bool exclusive,
                                bool owner_write, std::unique_ptr<HostFile>& out) {
    if (path.empty()) return EACCES;
    FolderRef parent;
    if (const int problem = open_parent(root, path, parent)) return problem;
    const int folder = parent.get();
    const char* name = path.back().c_str();
    struct stat info {};
    if (!exclusive && fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(info.st_mode)) {
        return EACCES;
    }
    const int flags = O_RDWR | O_CREAT | (exclusive ? O_EXCL : 0) | entry_flags;
    // Even with mode 0444 the new file's descriptor can be written, since the mode applies to
    // later opens.
    Fd file(openat(folder, name, flags, owner_write ? 0666 : 0444));
    if (file.get() < 0) return errno == ELOOP ? EACCES : errno;
    if (fstat(file.get(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EACCES;
    // Emptying waits until the descriptor is known to be a regular file, which is why O_TRUNC is
    // not among the flags.
    if (!exclusive && ftruncate(file.get(), 0) != 0) return errno;
    fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    out = std::make_unique<PosixHostFile>(file.release(),
                                          faults_armed() ? host_path(root, path) : "");
    return 0;
}

int PosixHostFileSystem::fault_at(FaultOp op, const std::string& root, const HostPath& path) const {
    return faults_armed() ? injected_fault(op, host_path(root, path)) : 0;
}

int PosixHostFileSystem::remove(const std::string& root, const HostPath& path) {
    return remove_file(root, path, false);
}

int PosixHostFileSystem::remove_writable(const std::string& root, const HostPath& path) {
    return remove_file(root, path, true);
}

int PosixHostFileSystem::remove_file(const std::string& root, const HostPath& path,
                                     bool only_writable) {
    if (path.empty()) return EISDIR;
    FolderRef parent;
    if (const int problem = open_parent(root, path, parent)) return problem;
    const int folder = parent.get();
    struct stat info {};
    if (fstatat(folder, path.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    // Unlinking depends on the folder's permissions and not on the file's, so the read-only state
    // has to be checked by hand.
    if (only_writable && !(info.st_mode & S_IWUSR)) return EACCES;
    if (const int fault = fault_at(FaultOp::Unlink, root, path)) return fault;
    return unlinkat(folder, path.back().c_str(), 0) == 0 ? 0 : errno;
}

// Does without the lookup remove_file makes first, for callers that already know the entry is a
// file.
int PosixHostFileSystem::remove_known_file(const std::string& root, const HostPath& path) {
    if (path.empty()) return EISDIR;
    FolderRef parent;
    if (const int problem = open_parent(root, path, parent)) return problem;
    if (const int fault = fault_at(FaultOp::Unlink, root, path)) return fault;
    // unlinkat without AT_REMOVEDIR refuses a folder all the same.
    return unlinkat(parent.get(), path.back().c_str(), 0) == 0 ? 0 : errno;
}

// Moves a file or folder without replacing another entry: a taken target gives EEXIST, unless it
// is the source itself.
int PosixHostFileSystem::rename(const std::string& root, const HostPath& from, const HostPath& to) {
    if (from.empty() || to.empty()) return EACCES;
    FolderRef from_folder;
    if (const int problem = open_parent(root, from, from_folder)) return problem;
    FolderRef to_folder;
    if (const int problem = open_parent(root, to, to_folder)) return problem;
    const int from_fd = from_folder.get();
    const int to_fd = to_folder.get();
    // The descriptors fetched above are still used below, so both references must keep their
    // folders open through this. Without trust, the inode check on the next use finds stale
    // entries instead.
    if (trusted_) folders_.clear();  // a kept folder may be the one renamed
    const char* from_name = from.back().c_str();
    const char* to_name = to.back().c_str();
    if (const int fault = fault_at(FaultOp::Rename, root, from)) return fault;
    if (renameat2(from_fd, from_name, to_fd, to_name, RENAME_NOREPLACE) == 0) return 0;
    int problem = errno;
    // A file system that cannot rename without replacing: a hard link claims the name just as
    // atomically.
    if (problem == EINVAL || problem == ENOSYS) {
        problem = rename_by_link(from_fd, from_name, to_fd, to_name);
    }
    if (problem != EEXIST) return problem;
    struct stat source {};
    struct stat target {};
    // On a file system that ignores case, renaming a.txt to A.TXT finds the new name taken by the
    // very same file. Equal device and inode show this, and a plain rename may then proceed.
    const bool same_entry = fstatat(from_fd, from_name, &source, AT_SYMLINK_NOFOLLOW) == 0 &&
                            fstatat(to_fd, to_name, &target, AT_SYMLINK_NOFOLLOW) == 0 &&
                            source.st_dev == target.st_dev && source.st_ino == target.st_ino;
    if (!same_entry) return EEXIST;
    return renameat(from_fd, from_name, to_fd, to_name) == 0 ? 0 : errno;
}

// Renames a regular file over another regular file or onto a free name; renameat swaps the target
// in one step. Folders are refused on both sides, so the folder cache need not be emptied.
int PosixHostFileSystem::replace(const std::string& root, const HostPath& from,
                                 const HostPath& to) {
    if (from.empty() || to.empty()) return EACCES;
    FolderRef from_folder;
    if (const int problem = open_parent(root, from, from_folder)) return problem;
    FolderRef to_folder;
    if (const int problem = open_parent(root, to, to_folder)) return problem;
    struct stat info {};
    if (fstatat(from_folder.get(), from.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (!S_ISREG(info.st_mode)) return EACCES;
    if (fstatat(to_folder.get(), to.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(info.st_mode)) {
        return EACCES;
    }
    if (const int fault = fault_at(FaultOp::Rename, root, from)) return fault;
    return renameat(from_folder.get(), from.back().c_str(), to_folder.get(), to.back().c_str()) == 0
               ? 0
               : errno;
}

int PosixHostFileSystem::make_directory(const std::string& root, const HostPath& path) {
    if (path.empty()) return EEXIST;
    FolderRef parent;
    if (const int problem = open_parent(root, path, parent)) return problem;
    const int folder = parent.get();
    return mkdirat(folder, path.back().c_str(), 0777) == 0 ? 0 : errno;
}

int PosixHostFileSystem::remove_directory(const std::string& root, const HostPath& path) {
    if (path.empty()) return EBUSY;
    FolderRef parent;
    if (const int problem = open_parent(root, path, parent)) return problem;
    const int folder = parent.get();
    // A kept descriptor would outlive the removed folder, and a trusted cache would go on handing
    // it out.
    if (trusted_) folders_.clear();
    return unlinkat(folder, path.back().c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Opens a file or folder for reading its metadata; the caller owns fd. For a link or special file
// it returns 0 with fd at -1 and kind set, so callers must test fd and decide what that means.
int PosixHostFileSystem::open_entry(const std::string& root, const HostPath& path, int& fd,
                                    HostKind& kind) {
    fd = -1;
    if (path.empty()) {
        kind = HostKind::Directory;
        return open_listable(root, path, fd);
    }
    FolderRef parent;
    if (const int problem = open_parent(root, path, parent)) return problem;
    const int folder = parent.get();
    struct stat info {};
    if (fstatat(folder, path.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    kind = kind_of(info.st_mode);
    // Links and special files are never opened: nothing may block or be followed.
    if (kind != HostKind::File && kind != HostKind::Directory) return 0;
    Fd entry(openat(folder, path.back().c_str(), O_RDONLY | entry_flags));
    if (entry.get() < 0) return errno == ELOOP ? EACCES : errno;
    if (fstat(entry.get(), &info) != 0) return errno;
    if (kind_of(info.st_mode) != kind) return EACCES;
    fd = entry.release();
    return 0;
}

int PosixHostFileSystem::set_owner_write(const std::string& root, const HostPath& path, bool on) {
    int fd = -1;
    HostKind kind = HostKind::File;
    if (const int problem = open_entry(root, path, fd, kind)) return problem;
    if (fd < 0) return EACCES;
    Fd guard(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0) return errno;
    // Only the owner's write bit changes: switching it off turns 0644 into 0444, and group and
    // other bits stay. The mask below strips the file type bits from st_mode.
    const mode_t mode = on ? (info.st_mode | S_IWUSR) : (info.st_mode & ~mode_t(S_IWUSR));
    return fchmod(fd, mode & 07777) == 0 ? 0 : errno;
}

int PosixHostFileSystem::get_dos_attrib(const std::string& root, const HostPath& path, int& bits) {
    bits = no_dos_attrib;
    int fd = -1;
    HostKind kind = HostKind::File;
    if (const int problem = open_entry(root, path, fd, kind)) return problem;
    // A link or special file has no DOS attribute, which is an answer and not an error.
    if (fd < 0) return 0;
    Fd guard(fd);
    return read_attrib_fd(fd, bits);
}

int PosixHostFileSystem::set_dos_attrib(const std::string& root, const HostPath& path, int bits) {
    int fd = -1;
    HostKind kind = HostKind::File;
    if (const int problem = open_entry(root, path, fd, kind)) return problem;
    // Clearing the attribute of a link or special file has nothing to do and succeeds; setting one
    // is refused.
    if (fd < 0) return bits == no_dos_attrib ? 0 : ENOTSUP;
    Fd guard(fd);
    return write_attrib_fd(fd, bits);
}

// Adds a slash only where one is missing: "/srv" and "/srv/" with A and B both give "/srv/A/B".
// The result names files for fault injection here, while file access goes through descriptors.
std::string PosixHostFileSystem::host_path(const std::string& root, const HostPath& path) const {
    std::string out = root;
    for (const auto& name : path) {
        if (out.empty() || out.back() != '/') out += '/';
        out += name;
    }
    return out;
}

}  // namespace dos
