#include "check/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "check/dos_name.h"

namespace check {

namespace {

constexpr int most_numbered_names = 10000;

std::int64_t nanoseconds(const timespec& time) {
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileMark mark_from(const struct stat& info) {
    FileMark mark;
    mark.device = info.st_dev;
    mark.inode = info.st_ino;
    mark.size_bytes = std::uint64_t(info.st_size);
    mark.modified_ns = nanoseconds(info.st_mtim);
    mark.changed_ns = nanoseconds(info.st_ctim);
    return mark;
}

int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        data += n;
        size -= std::size_t(n);
    }
    return 0;
}

int copy_content(int in, int out) {
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int error = write_all(out, block, std::size_t(n))) return error;
    }
}

}  // namespace

std::optional<FileMark> mark_of(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return mark_from(info);
}

FolderMarks folder_marks(const std::string& folder) {
    FolderMarks marks;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return marks;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            marks[name] = mark_from(info);
    }
    ::closedir(listing);
    return marks;
}

OpenFolder::OpenFolder(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) error_ = errno;
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<FileMark> mark_at(const OpenFolder& folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return mark_from(info);
}

std::optional<FileOwner> owner_at(const OpenFolder& folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileOwner{info.st_uid, info.st_gid, info.st_mode & 07777};
}

namespace {

// Copies the regular file `from` (in the folder `from_dir`) to the new file `to_name` in the
// folder `to_dir` (AT_FDCWD: paths), with its date and permission bits, or the owner's when given.
// With `lock`, the new file is locked from its making on, and *lock holds the descriptor that
// keeps the lock (the caller closes it).
int copy_to_new(int from_dir, const std::string& from, int to_dir, const std::string& to_name,
                const std::optional<FileOwner>& owner, int* lock = nullptr) {
    const int in = ::openat(from_dir, from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) return errno;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return EINVAL;
    }
    const int out = ::openat(to_dir, to_name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    if (lock != nullptr) {
        // The lock stays with the copy of the descriptor when `out` is closed.
        *lock = ::flock(out, LOCK_EX) == 0 ? ::fcntl(out, F_DUPFD_CLOEXEC, 0) : -1;
    }
    int error = copy_content(in, out);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (error == 0 && ::futimens(out, times) != 0) error = errno;
    if (owner && ::fchown(out, owner->uid, owner->gid) != 0)
        (void)!::fchown(out, unsigned(-1), owner->gid);
    if (error == 0 && ::fchmod(out, owner ? owner->mode : info.st_mode & 07777) != 0) error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    if (error != 0) {
        ::unlinkat(to_dir, to_name.c_str(), 0);
        if (lock != nullptr && *lock >= 0) ::close(*lock);
        if (lock != nullptr) *lock = -1;
    }
    return error;
}

// A temporary name for a folder that nothing else uses.
std::string temporary_name() {
    static std::atomic<int> counter{0};
    return temporary_prefix + std::to_string(::getpid()) + "." + std::to_string(++counter);
}

}  // namespace

int copy_out_of(const OpenFolder& folder, const std::string& name, const std::string& to) {
    return copy_to_new(folder.fd(), name, AT_FDCWD, to, std::nullopt);
}

int copy_new_file(const std::string& from, const std::string& to) {
    return copy_to_new(AT_FDCWD, from, AT_FDCWD, to, std::nullopt);
}

namespace {

std::optional<FileMark> mark_in(int folder_fd, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return std::nullopt;
    return mark_from(info);
}

bool same_file(int folder_fd, const std::string& name, const FileMark& mark) {
    const std::optional<FileMark> now = mark_in(folder_fd, name);
    return now && now->device == mark.device && now->inode == mark.inode;
}

// Whether a link that failed so fails for the file system (it keeps no hard links, or no more
// of this file), where a rename may still do.
bool no_link_here(int error) {
    return error == EPERM || error == EMLINK || error == ENOTSUP || error == EOPNOTSUPP;
}

void give_to(const OpenFolder& folder, const std::string& name, const FileOwner& owner) {
    // Only root may give a file away; the group and the bits are kept all the same.
    if (::fchownat(folder.fd(), name.c_str(), owner.uid, owner.gid, AT_SYMLINK_NOFOLLOW) != 0)
        (void)!::fchownat(folder.fd(), name.c_str(), unsigned(-1), owner.gid, AT_SYMLINK_NOFOLLOW);
    (void)!::fchmodat(folder.fd(), name.c_str(), owner.mode, 0);
}

// The file `from` of the folder `from_dir` (AT_FDCWD: a path) under the first free name of
// `name` in `folder`: a hard link under it (a link never replaces a name), then the old name
// removed; where the file system keeps no hard links, a rename that never replaces. Across file
// systems, with `may_copy`: a copy made under a name of its own in the folder, linked the same
// way. With `mark`, only that file moves, and a copy only when the file is still all of `mark`
// once it is made.
std::optional<std::string> put_under_free_name(int from_dir, const std::string& from,
                                               const FileMark* mark, const OpenFolder& folder,
                                               const std::string& name, bool may_copy,
                                               NameNumbering numbering, int& error) {
    error = 0;
    std::string copied;
    bool rename_only = false;
    for (int attempt = 0; attempt < most_numbered_names; ++attempt) {
        const std::string candidate = numbering(name, attempt);
        const char* to = candidate.c_str();
        const bool renaming = copied.empty() && rename_only;
        const int put = !copied.empty() ? ::linkat(folder.fd(), copied.c_str(), folder.fd(), to, 0)
                        : renaming
                            ? ::renameat2(from_dir, from.c_str(), folder.fd(), to, RENAME_NOREPLACE)
                            : ::linkat(from_dir, from.c_str(), folder.fd(), to, 0);
        if (put == 0) {
            const bool meant =
                mark == nullptr || (copied.empty() ? same_file(folder.fd(), candidate, *mark)
                                                   : mark_in(from_dir, from) == *mark);
            if (!copied.empty()) ::unlinkat(folder.fd(), copied.c_str(), 0);
            if (!meant) {
                // Another file took the name meanwhile: it stays where it was.
                if (renaming)
                    (void)::renameat2(folder.fd(), to, from_dir, from.c_str(), RENAME_NOREPLACE);
                else
                    ::unlinkat(folder.fd(), to, 0);
                error = ENOENT;
                return std::nullopt;
            }
            if (!renaming) ::unlinkat(from_dir, from.c_str(), 0);
            return candidate;
        }
        const int failure = errno;
        if (failure == EEXIST) continue;
        --attempt;
        if (copied.empty() && !rename_only && no_link_here(failure)) {
            rename_only = true;
            continue;
        }
        if (failure == EXDEV && copied.empty() && may_copy) {
            copied = temporary_name();
            error = copy_to_new(from_dir, from, folder.fd(), copied, std::nullopt);
            if (error != 0) return std::nullopt;
            continue;
        }
        error = failure;
        break;
    }
    if (error == 0) error = EEXIST;
    if (!copied.empty()) ::unlinkat(folder.fd(), copied.c_str(), 0);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> place_under_free_name(const std::string& from, const OpenFolder& folder,
                                                 const std::string& name,
                                                 const std::optional<FileOwner>& owner, int& error,
                                                 NameNumbering numbering) {
    const std::optional<std::string> placed =
        put_under_free_name(AT_FDCWD, from, nullptr, folder, name, true, numbering, error);
    if (placed && owner) give_to(folder, *placed, *owner);
    return placed;
}

std::optional<std::string> move_under_free_name(const OpenFolder& from, const std::string& name,
                                                const FileMark& mark, const OpenFolder& to,
                                                const std::string& new_name, bool may_copy,
                                                int& error, NameNumbering numbering) {
    if (!same_file(from.fd(), name, mark)) {
        error = ENOENT;
        return std::nullopt;
    }
    return put_under_free_name(from.fd(), name, &mark, to, new_name, may_copy, numbering, error);
}

int lock_file(const OpenFolder& folder, const std::string& name, const FileMark& mark) {
    const int fd =
        ::openat(folder.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode) || info.st_dev != mark.device || info.st_ino != mark.inode) {
        error = ENOENT;
    } else if (::fchmod(fd, 0) != 0) {
        error = errno;
    }
    ::close(fd);
    return error;
}

int replace_file(const std::string& from, const OpenFolder& folder, const std::string& name) {
    const std::string temporary = temporary_name();
    // The copy lies beside the upload, where a test of the whole folder may come upon it: the
    // lock tells it from an upload that merely bears such a name.
    int lock = -1;
    if (const int error =
            copy_to_new(AT_FDCWD, from, folder.fd(), temporary, owner_at(folder, name), &lock))
        return error;
    int error = 0;
    if (::renameat(folder.fd(), temporary.c_str(), folder.fd(), name.c_str()) != 0) {
        error = errno;
        ::unlinkat(folder.fd(), temporary.c_str(), 0);
    }
    if (lock >= 0) ::close(lock);
    return error;
}

bool is_temporary_in_use(int folder_fd, const std::string& name) {
    if (!name.starts_with(temporary_prefix)) return false;
    // Only a regular file is opened to ask: an open of a FIFO wakes its writer.
    struct stat named {};
    if (::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode))
        return false;
    const int fd =
        ::openat(folder_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    const bool in_use = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return in_use;
}

void remove_tree(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlink(folder.c_str());
        return;
    }
    ::chmod(folder.c_str(), 0700);
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(listing);
    }
    for (const std::string& name : names) remove_tree(folder + "/" + name);
    ::rmdir(folder.c_str());
}

std::string make_private_folder(const std::string& parent, const std::string& prefix) {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

LockedFolder::LockedFolder(const std::string& parent, const std::string& prefix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string made = make_private_folder(parent, prefix);
        if (made.empty()) {
            error_ = errno;
            return;
        }
        const int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            error_ = errno;
            continue;
        }
        // A clean-up that came upon the folder before it was locked may have removed it: then
        // it has no link left, and another is made.
        struct stat info {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            path_ = std::move(made);
            lock_ = fd;
            return;
        }
        ::close(fd);
    }
    if (error_ == 0) error_ = EAGAIN;
}

LockedFolder::~LockedFolder() {
    if (!path_.empty()) remove_tree(path_);
    if (lock_ >= 0) ::close(lock_);
}

void remove_unlocked_folders(const std::string& parent, const std::string& prefix) {
    DIR* listing = ::opendir(parent.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.starts_with(prefix)) names.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        const std::string path = parent + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) remove_tree(path);
        ::close(fd);
    }
}

bool read_file(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    bytes.clear();
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        bytes.append(block, std::size_t(n));
    }
}

int write_file(const std::string& path, const std::string& bytes) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return errno;
    int error = write_all(fd, bytes.data(), bytes.size());
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace check
