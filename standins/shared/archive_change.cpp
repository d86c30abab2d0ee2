/*
 * Carries a change from a copy to the archive itself. The constructor records the archive's device
 * and inode and copies it into a work folder, or sets problem_; the caller then lets the host
 * program work on copy_ and calls commit(). commit() does not look at problem_, so the caller must
 * do so first. Each failure in commit() before the final unlink or rename leaves the archive as it
 * was.
 */
#include "standins/shared/archive_change.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/fault_injection.h"
#include "standins/shared/archiver.h"

namespace standin {

namespace {

constexpr std::size_t copy_block_bytes = 1 << 16;
constexpr const char* attrib_name = "user.DOSATTRIB";

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The path must hold a slash: "/A.ZIP" gives "/", "/d/A.ZIP" gives "/d".
    return slash == 0 ? "/" : path.substr(0, slash);
}

int fault(dos::FaultOp op, const std::string& path) {
    return dos::faults_armed() ? dos::injected_fault(op, path) : 0;
}

// Copies the regular file `from` (never through a link) to the new file `to`, with its mode and
// DOS attributes; 0 or the errno.
int copy_whole(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat info {};
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return EACCES;
    }
    // O_EXCL refuses a file already there. The owner's read and write bits are added so that the
    // copy can be changed: 0444 asks for 0644.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           (info.st_mode & 0777) | S_IWUSR | S_IRUSR);
    if (out < 0) {
        const int problem = errno;
        ::close(in);
        return problem;
    }
    int problem = 0;
    std::string block(copy_block_bytes, '\0');
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) problem = errno;
        if (got <= 0) break;
        // Asked once for each block read, so an injected fault ends the copy just as a failed
        // write does.
        if ((problem = fault(dos::FaultOp::Write, to)) != 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, block.data() + done, std::size_t(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                // A write of 0 bytes sets no errno; without ENOSPC the short copy would count as
                // success.
                problem = put < 0 ? errno : ENOSPC;
                break;
            }
            done += put;
        }
        if (problem != 0) break;
    }
    char attrib[64];
    const ssize_t length = fgetxattr(in, attrib_name, attrib, sizeof attrib);
    // Attributes that are absent, longer than the buffer or refused by the target do not fail the
    // copy.
    if (problem == 0 && length > 0) fsetxattr(out, attrib_name, attrib, std::size_t(length), 0);
    ::close(in);
    // close can report a write error held back until now; an earlier problem is kept over it.
    if (::close(out) != 0 && problem == 0) problem = errno;
    return problem;
}

}  // namespace

ArchiveChange::ArchiveChange(const Standin& standin, const ArchiveTool& tool,
                             const std::string& archive)
    : standin_(standin), tool_(tool), archive_(archive) {
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link is turned down even when it leads to a
    // regular file.
    if (::lstat(archive.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            problem_ = "not a file";
            return;
        }
        existed_ = true;
        device_ = info.st_dev;
        inode_ = info.st_ino;
    } else if (errno != ENOENT) {
        problem_ = std::strerror(errno);
        return;
    }
    // Beside the archive, because rename in commit() cannot cross file systems.
    if (const int made = dos::WorkFolder::make_fresh(folder_of(archive), folder_)) {
        problem_ = std::string("no work folder can be made beside it: ") + std::strerror(made);
        return;
    }
    copy_ = folder_->path() + "/ARCHIVE." + tool.traits.extension;
    // For a new archive copy_ is only a name so far; the host program has to create the file.
    if (!existed_) return;
    if (const int copied = copy_whole(archive, copy_)) {
        problem_ = std::string("it cannot be copied: ") + std::strerror(copied);
    }
}

bool ArchiveChange::commit(const std::string& dos_archive, bool emptied) {
    struct stat info {};
    const bool copy_left = ::lstat(copy_.c_str(), &info) == 0;
    if (!emptied) {
        if (!copy_left) {
            standin_.fail(dos_archive + ": nothing was made");
            return false;
        }
        if (check_archive(standin_, tool_, copy_, dos_archive) != 0) {
            standin_.fail(dos_archive +
                          ": the changed archive fails its test; it is left as it was");
            return false;
        }
    }
    if (existed_) {
        // Another file put under the same name has another inode, and replacing it would lose it.
        if (::lstat(archive_.c_str(), &info) != 0 || info.st_dev != device_ ||
            info.st_ino != inode_) {
            standin_.fail(dos_archive + ": changed or removed meanwhile; left as it is");
            return false;
        }
    }
    // With no copy left there is nothing to rename, so the archive itself is unlinked; an emptied
    // copy that remains goes on to the rename, untested.
    if (emptied && !copy_left) {
        if (const int problem = fault(dos::FaultOp::Unlink, archive_)) {
            standin_.fail(dos_archive + ": " + std::strerror(problem));
            return false;
        }
        if (::unlink(archive_.c_str()) != 0) {
            standin_.fail(dos_archive + ": " + std::strerror(errno));
            return false;
        }
        return true;
    }
    int problem = fault(dos::FaultOp::Rename, copy_);
    if (problem == 0) {
        // rename replaces the old archive in one step. For a new one RENAME_NOREPLACE gives EEXIST
        // if the name has been taken since the constructor looked.
        const int done = existed_ ? ::rename(copy_.c_str(), archive_.c_str())
                                  : ::renameat2(AT_FDCWD, copy_.c_str(), AT_FDCWD, archive_.c_str(),
                                                RENAME_NOREPLACE);
        if (done != 0) problem = errno;
    }
    if (problem != 0) {
        standin_.fail(dos_archive + (problem == EEXIST
                                         ? ": a file of that name appeared meanwhile"
                                         : ": " + std::string(std::strerror(problem))));
        return false;
    }
    return true;
}

}  // namespace standin
