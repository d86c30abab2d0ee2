#include "check/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A temporary name beside `target` that nothing else uses.
std::string temporary_beside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    static int counter = 0;
    return folder + "/.siever-check." + std::to_string(::getpid()) + "." +
           std::to_string(__atomic_add_fetch(&counter, 1, __ATOMIC_RELAXED));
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

int copy_new_file(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) return errno;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return EINVAL;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = copy_content(in, out);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (error == 0 && ::futimens(out, times) != 0) error = errno;
    if (error == 0 && ::fchmod(out, info.st_mode & 07777) != 0) error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    if (error != 0) ::unlink(to.c_str());
    return error;
}

std::optional<std::string> place_under_free_name(const std::string& from, const std::string& folder,
                                                 const std::string& name, int& error) {
    error = 0;
    // Moved: a hard link under the free name (link never replaces a name), then the old name
    // removed. Across file systems: a copy made under a name of its own, then linked the same way.
    std::string source = from;
    std::string copied;
    for (int attempt = 0; attempt < most_numbered_names; ++attempt) {
        const std::string candidate = folder + "/" + numbered_name(name, attempt);
        if (::link(source.c_str(), candidate.c_str()) == 0) {
            ::unlink(source.c_str());
            if (source != from) ::unlink(from.c_str());
            return numbered_name(name, attempt);
        }
        if (errno == EEXIST) continue;
        if (errno != EXDEV || !copied.empty()) {
            error = errno;
            break;
        }
        copied = temporary_beside(candidate);
        error = copy_new_file(from, copied);
        if (error != 0) return std::nullopt;
        source = copied;
        --attempt;
    }
    if (error == 0) error = EEXIST;
    if (!copied.empty()) ::unlink(copied.c_str());
    return std::nullopt;
}

int replace_file(const std::string& from, const std::string& target) {
    struct stat old {};
    const bool had = ::lstat(target.c_str(), &old) == 0;
    const std::string temporary = temporary_beside(target);
    if (const int error = copy_new_file(from, temporary)) return error;
    if (had && ::chmod(temporary.c_str(), old.st_mode & 07777) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    return 0;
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
