#pragma once
// The name a host archiver is given for an archive. zip and arj add their extension to a name
// that has none (and then work on another file), and jlha leaves a backup of every archive it
// changes beside it (FILE.LZH gets FILE.BAK, over any file of that name); unzip and arj read a
// name holding "*" or "?" as a pattern that matches other archives too. So such an archive is
// read through a link with an extension in a private folder, and changed under a fresh name of
// its own folder, put back afterwards with the backup removed.

#include <string>

namespace standin {

class ArchiveTool;

class ArchiveAlias {
public:
    // `reading`: the host program only reads the archive.
    ArchiveAlias(const ArchiveTool& tool, const std::string& archive, bool reading);
    ~ArchiveAlias();
    ArchiveAlias(const ArchiveAlias&) = delete;
    ArchiveAlias& operator=(const ArchiveAlias&) = delete;

    // The path to hand the host program.
    const std::string& path() const { return path_; }

private:
    std::string archive_;
    std::string path_;
    std::string link_folder_;  // private folder of the link, when reading through one
    std::string backup_;       // the backup the host program leaves, to remove
};

}  // namespace standin
