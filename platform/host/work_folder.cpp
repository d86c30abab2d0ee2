/*
 * Makes, locks and removes the private folders in which files are changed. make() creates a
 * folder, opens it, takes a non-blocking flock on that descriptor and then checks that the name
 * still leads to the folder it locked; the WorkFolder keeps the descriptor, and with it the lock,
 * until its destructor has tried to remove the folder. remove_leftover_work_folder() takes the
 * same steps of open, lock and check, so the two can meet on one folder from different processes,
 * and the one that gets the lock decides what becomes of it.
 */
#include "platform/host/work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

#include "platform/host/fault_injection.h"

namespace dos {

namespace {

constexpr std::string_view name_start = "SVR";
constexpr std::string_view name_end = ".$$$";
constexpr std::size_t random_characters = 5;
constexpr const char* characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A lock is on the folder that was opened, not on its name, and the entry may be removed or
// replaced between the two. Comparing device and inode shows whether the name still leads to the
// open folder; a link or a missing entry counts as no match.
bool same_entry(int folder_fd, const char* name, int fd) {
    struct stat by_name {};
    struct stat by_fd {};
    return fstatat(folder_fd, name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &by_fd) == 0 &&
           S_ISDIR(by_name.st_mode) && by_name.st_dev == by_fd.st_dev &&
           by_name.st_ino == by_fd.st_ino;
}

// Removes everything below the open folder `fd` (links are removed, never followed).
int empty_folder(int fd, const std::string& shown) {
    // A second descriptor is opened because closedir() closes the one given to fdopendir(), while
    // `fd` is still needed for the removals below.
    const int listed = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return errno;
    DIR* dir = fdopendir(listed);
    if (dir == nullptr) {
        const int problem = errno;
        ::close(listed);
        return problem;
    }
    // The names are gathered before anything is removed, since readdir() promises little about
    // entries that change during a listing.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    int first_problem = 0;
    for (const std::string& name : names) {
        struct stat info {};
        if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        int problem = 0;
        if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW makes the open fail if the folder was swapped for a link after the check
            // above.
            const int inner =
                openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0) {
                problem = errno;
            } else {
                problem = empty_folder(inner, shown + "/" + name);
                ::close(inner);
            }
            if (problem == 0 && unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) problem = errno;
        } else {
            problem = faults_armed() ? injected_fault(FaultOp::Unlink, shown + "/" + name) : 0;
            if (problem == 0 && unlinkat(fd, name.c_str(), 0) != 0) problem = errno;
        }
        // One failure does not stop the rest: the other entries are still tried, and the first
        // errno is the one reported.
        if (problem != 0 && first_problem == 0) first_problem = problem;
    }
    return first_problem;
}

// Removes the locked folder `name` of `folder_fd`, whose descriptor is `fd`.
int remove_locked(int folder_fd, const std::string& shown, const std::string& name, int fd) {
    if (const int problem = empty_folder(fd, shown)) return problem;
    return unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

std::string new_work_folder_name() {
    static std::mt19937 pick{std::random_device{}()};
    // Both bounds are included, so 0 to 35 covers the 26 letters and 10 digits.
    std::uniform_int_distribution<int> character(0, 35);
    std::string name(name_start);
    for (std::size_t i = 0; i < random_characters; ++i) name += characters[character(pick)];
    name += name_end;
    return name;
}

bool is_work_folder_name(std::string_view name) {
    // 3 + 5 + 4 = 12 characters, as in SVRA1B2C.$$$.
    if (name.size() != name_start.size() + random_characters + name_end.size()) return false;
    if (!name.starts_with(name_start) || !name.ends_with(name_end)) return false;
    for (const char c : name.substr(name_start.size(), random_characters)) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

WorkFolder::WorkFolder(std::string parent, std::string name, int fd)
    : parent_(std::move(parent)), name_(std::move(name)), path_(parent_ + "/" + name_), fd_(fd) {}

int WorkFolder::make(const std::string& folder, const std::string& name,
                     std::unique_ptr<WorkFolder>& out) {
    if (!is_work_folder_name(name)) return EINVAL;
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return errno;
    int problem = 0;
    if (mkdirat(folder_fd, name.c_str(), 0700) != 0) {
        problem = errno;
    } else {
        const int fd =
            openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Gone already: a clean-up took it for a leftover before it could be locked, and
            // another name is tried, as for one taken.
            problem = errno == ENOENT ? EEXIST : errno;
        } else if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !same_entry(folder_fd, name.c_str(), fd)) {
            // A clean-up took it for a leftover between its making and its lock.
            problem = EEXIST;
            ::close(fd);
        } else {
            // The constructor is private, so make_unique() cannot reach it. The object now owns
            // `fd`, which is why it is not closed here.
            out.reset(new WorkFolder(folder, name, fd));
        }
    }
    ::close(folder_fd);
    return problem;
}

int WorkFolder::make_fresh(const std::string& folder, std::unique_ptr<WorkFolder>& out) {
    int problem = EEXIST;
    // EEXIST as the starting value lets the first attempt run; only that error leads to another
    // name, any other result is returned at once.
    for (int attempt = 0; attempt < 10 && problem == EEXIST; ++attempt) {
        problem = make(folder, new_work_folder_name(), out);
    }
    return problem;
}

WorkFolder::~WorkFolder() {
    const int folder_fd = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        // Removed while the lock is still held, so a clean-up cannot step in; if the name now
        // leads elsewhere, that entry is left alone.
        if (same_entry(folder_fd, name_.c_str(), fd_)) remove_locked(folder_fd, path_, name_, fd_);
        ::close(folder_fd);
    }
    ::close(fd_);
}

int remove_leftover_work_folder(const std::string& folder, const std::string& name) {
    if (!is_work_folder_name(name)) return EINVAL;
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return errno == ENOENT ? 0 : errno;
    int problem = 0;
    const int fd = openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        problem = errno == ENOENT ? 0 : errno;
    } else {
        // Getting the lock shows that no other process holds the folder. When the name no longer
        // leads to it afterwards, it went away in the meantime and the result stays 0.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            problem = errno == EWOULDBLOCK ? EBUSY : errno;
        } else if (same_entry(folder_fd, name.c_str(), fd)) {
            problem = remove_locked(folder_fd, folder + "/" + name, name, fd);
        }
        ::close(fd);
    }
    ::close(folder_fd);
    return problem;
}

}  // namespace dos
