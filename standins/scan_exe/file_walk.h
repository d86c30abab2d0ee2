#pragma once
// A walk over host files and folders as the scanner walks them: physically (a link is reported as
// a link, never followed). Changing into each folder, no path grows too long to open however deep
// the folders go; a walk that others must not see move (one inside another) stays where it is.

#include <fts.h>

#include <string>
#include <vector>

namespace scan_exe {

class FileWalk {
public:
    explicit FileWalk(const std::vector<std::string>& targets, bool change_folders = true) {
        std::vector<char*> paths;
        for (const std::string& target : targets)
            paths.push_back(const_cast<char*>(target.c_str()));
        paths.push_back(nullptr);
        tree = ::fts_open(paths.data(), FTS_PHYSICAL | (change_folders ? 0 : FTS_NOCHDIR), nullptr);
    }
    FileWalk(const FileWalk&) = delete;
    FileWalk& operator=(const FileWalk&) = delete;
    ~FileWalk() {
        if (tree != nullptr) ::fts_close(tree);
    }
    FTS* tree = nullptr;
};

}  // namespace scan_exe
