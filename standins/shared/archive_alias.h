#pragma once
// The name a host archiver is given for an archive it only reads. zip and arj add their
// extension to a name that has none (and then read another file); unzip and arj read a name
// holding "*" or "?" as a pattern that matches other archives too. So such an archive is read
// through a link with an extension in a private folder. (A change of an archive goes through
// ArchiveChange, which works on a copy of its own.)

#include <string>

namespace standin {

class ArchiveTool;

class ArchiveAlias {
public:
    ArchiveAlias(const ArchiveTool& tool, const std::string& archive);
    ~ArchiveAlias();
    ArchiveAlias(const ArchiveAlias&) = delete;
    ArchiveAlias& operator=(const ArchiveAlias&) = delete;

    // The path to hand the host program.
    const std::string& path() const { return path_; }

private:
    std::string archive_;
    std::string path_;
    std::string link_folder_;  // private folder of the link, when reading through one
};

}  // namespace standin
