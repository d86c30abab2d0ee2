/*
 * Gives an archive a second name while the object lives. The constructor judges the last path
 * component and, where needed, links to it from a fresh temporary folder; the destructor removes
 * both. If either cannot be made, path_ stays the archive's own name.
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

bool has_extension(const std::string& path) {
    // Without a slash, npos + 1 wraps to 0 and the whole name is searched; "/a.b/FOO" is searched
    // from "FOO" and has none.
    return path.find('.', path.rfind('/') + 1) != std::string::npos;
}

}  // namespace

ArchiveAlias::ArchiveAlias(const ArchiveTool& tool, const std::string& archive)
    : archive_(archive), path_(archive) {
    // Such a name, or one the program would read as a pattern, is handed over as another.
    const bool renamed = (tool.traits.appends_extension && !has_extension(archive)) ||
                         archive.find_first_of(tool.traits.pattern_characters,
                                               archive.rfind('/') + 1) != std::string::npos;
    if (!renamed) return;
    const char* temp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temp != nullptr && *temp == '/' ? temp : "/tmp") + "/standin-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) return;
    link_folder_ = name.data();
    const std::string link = link_folder_ + "/ARCHIVE." + tool.traits.extension;
    if (::symlink(archive.c_str(), link.c_str()) == 0) path_ = link;
}

ArchiveAlias::~ArchiveAlias() {
    if (link_folder_.empty()) return;
    // rmdir takes only an empty folder, so the link goes first.
    if (path_ != archive_) ::unlink(path_.c_str());
    ::rmdir(link_folder_.c_str());
}

}  // namespace standin
