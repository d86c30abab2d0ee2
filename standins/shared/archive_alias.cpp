/*
 * Picks the path an archiver is told to open and undoes the arrangement when the object dies. The
 * constructor leaves the path alone, points a symbolic link at the archive for reading, or moves
 * the archive to a fresh name beside it for changing. The destructor tells these cases apart by
 * whether link_folder_ is filled and whether path_ still equals archive_, so a step that fails
 * must leave those fields as they were. The object has to outlive the last command that uses
 * path().
 */
#include "standins/shared/archive_alias.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "standins/shared/archiver.h"

namespace standin {

namespace {

// lstat looks at the entry itself, so a link whose target is gone still counts as a name in use.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The search starts after the last slash, so a dot in a folder name does not count: "/a.b/FILE"
// has no extension, "/a.b/FILE.ZIP" has one.
bool has_extension(const std::string& path) {
    return path.find('.', path.rfind('/') + 1) != std::string::npos;
}

}  // namespace

ArchiveAlias::ArchiveAlias(const ArchiveTool& tool, const std::string& archive, bool reading)
    : archive_(archive), path_(archive) {
    // Such a name, or one the program would read as a pattern, is handed over as another.
    const bool renamed = (tool.appends_extension() && !has_extension(archive)) ||
                         archive.find_first_of(tool.pattern_characters(), archive.rfind('/') + 1) !=
                             std::string::npos;
    if (reading) {
        if (!renamed) return;
        const char* temp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temp != nullptr && *temp == '/' ? temp : "/tmp") + "/standin-XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated
        // buffer of its own.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) return;
        link_folder_ = name.data();
        const std::string link = link_folder_ + "/ARCHIVE." + tool.extension();
        // path_ moves to the link only once the link exists. If symlink fails, path_ stays the
        // archive itself and the destructor just removes the empty folder.
        if (::symlink(archive.c_str(), link.c_str()) == 0) path_ = link;
        return;
    }
    if (!renamed && !tool.leaves_backup()) return;
    // The fresh name stays in the archive's own folder, so the renames there and back do not cross
    // file systems. Process 1234 first tries ".standin-1234-0" with the tool's extension.
    const std::string stem = folder_of(archive) + "/.standin-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + std::to_string(attempt);
        const std::string renamed = candidate + "." + tool.extension();
        const std::string backup = candidate + ".bak";
        // The backup name must be free as well, because the destructor deletes whatever stands
        // there.
        if (exists(renamed) || exists(backup)) continue;
        // An archive that does not exist yet needs no move: the program creates it under the fresh
        // name and the destructor gives it its real one. When the move fails, path_ and backup_
        // are unset from their defaults by nothing, so the destructor has nothing to undo.
        if (exists(archive) && ::rename(archive.c_str(), renamed.c_str()) != 0) return;
        path_ = renamed;
        if (tool.leaves_backup()) backup_ = backup;
        return;
    }
}

ArchiveAlias::~ArchiveAlias() {
    if (!link_folder_.empty()) {
        // This removes the link, not the archive behind it, and has to come first because rmdir
        // only takes an empty folder.
        if (path_ != archive_) ::unlink(path_.c_str());
        ::rmdir(link_folder_.c_str());
        return;
    }
    // A program may have removed the archive, for instance after its last member went; then there
    // is nothing to put back.
    if (path_ != archive_ && exists(path_)) ::rename(path_.c_str(), archive_.c_str());
    if (!backup_.empty()) ::unlink(backup_.c_str());
}

}  // namespace standin
