#pragma once
// A change of an archive (an add, a delete, a comment) made so that the archive is never lost
// nor left damaged: the host program works on a copy in a private work folder beside the
// archive (platform/host/work_folder.h), under a plain name with the program's extension (zip
// and arj add theirs to a name without one, jlha leaves its backup beside what it changes, unzip
// and arj read "*" and "?" as patterns). commit() tests the copy whole, as a test of the archive
// would, and only then puts it in the archive's place in one step. Until then the archive keeps
// its name and its bytes; whatever ends the program, at worst the work folder stays, unlocked,
// for a later clean-up. An archive that did not exist is made only at the commit, and only where
// no file has appeared meanwhile; one that was there must still be the same file then.

#include <memory>
#include <string>

#include "platform/host/work_folder.h"

namespace standin {

class ArchiveTool;
struct Standin;

class ArchiveChange {
public:
    // `archive`: its host path. problem() tells whether the copy could be made.
    ArchiveChange(const Standin& standin, const ArchiveTool& tool, const std::string& archive);
    ArchiveChange(const ArchiveChange&) = delete;
    ArchiveChange& operator=(const ArchiveChange&) = delete;

    // Empty when the change can go on; else why not.
    const std::string& problem() const { return problem_; }
    // The copy, to hand the host program.
    const std::string& path() const { return copy_; }
    // The archive was there when the change began.
    bool existed() const { return existed_; }
    // The folder the copy lies in.
    std::string folder() const { return folder_ ? folder_->path() : std::string(); }

    // Tests the copy and puts it in the archive's place; false after a message. `emptied`: the
    // change removed every member, so there is no archive to test, and the archive goes (the
    // copy, when the program left one, takes its place).
    bool commit(const std::string& dos_archive, bool emptied = false);

private:
    const Standin& standin_;
    const ArchiveTool& tool_;
    std::string archive_;
    std::string copy_;
    std::string problem_;
    bool existed_ = false;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    std::unique_ptr<dos::WorkFolder> folder_;
};

}  // namespace standin
