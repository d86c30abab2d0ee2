#pragma once
// Private folders for changing a file safely beside it: a change is made on a copy inside such
// a folder and moved into the file's place only when whole. The folder is named "SVR", five
// random letters or digits and ".$$$" (a folder: no upload bears such an entry), and is locked
// (flock) by the process that made it for as long as that process lives, so a folder of that
// name whose lock is free is what an ended process left behind, never one in use.

#include <memory>
#include <string>
#include <string_view>

namespace dos {

// A fresh name of the form "SVRxxxxx.$$$".
std::string new_work_folder_name();
// True for a name of that form.
bool is_work_folder_name(std::string_view name);

class WorkFolder {
public:
    // Makes `name` in the host folder `folder` (which must not hold it) and locks it: 0, or the
    // errno (EEXIST when the name is taken).
    static int make(const std::string& folder, const std::string& name,
                    std::unique_ptr<WorkFolder>& out);
    // The same under a fresh name (a few are tried).
    static int make_fresh(const std::string& folder, std::unique_ptr<WorkFolder>& out);
    // Removes the folder with everything in it; what cannot be removed stays, unlocked, for a
    // later clean-up.
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // The folder's host path.
    const std::string& path() const { return path_; }

private:
    WorkFolder(std::string parent, std::string name, int fd);
    std::string parent_;
    std::string name_;
    std::string path_;
    int fd_;  // holds the lock
};

// Removes the work folder `name` of the host folder `folder`, with everything in it, when no
// living process holds its lock. 0 when it is gone (or was never there), EBUSY while it is in
// use, EINVAL for a name that is no work folder's, else the errno of what failed.
int remove_leftover_work_folder(const std::string& folder, const std::string& name);

}  // namespace dos
