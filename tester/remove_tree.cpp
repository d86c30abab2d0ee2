#include "tester/remove_tree.h"

#include <cstdint>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_text.h"

namespace tester {

namespace {

constexpr std::uint8_t list_everything = dos::attr::ReadOnly | dos::attr::Hidden |
                                         dos::attr::System | dos::attr::Volume |
                                         dos::attr::Directory;
constexpr std::uint8_t protecting = dos::attr::ReadOnly | dos::attr::Hidden | dos::attr::System;

int tree_result(dos::Error error) {
    if (error == dos::Error::None) return 0;
    if (error == dos::Error::WriteProtected) return dos::error_code(error);  // the critical error's
    return 256 + dos::error_code(error);
}

// The last component of "C:\A\B" ("B"); empty at a root.
std::string last_component(const std::string& directory) {
    const std::size_t slash = directory.rfind('\\');
    return slash == std::string::npos ? directory : directory.substr(slash + 1);
}

// "C:\A\B" without its drive and root: "A\B".
std::string without_drive(const std::string& directory) {
    const std::size_t slash = directory.find('\\');
    return slash == std::string::npos ? directory : directory.substr(slash + 1);
}

// What one pass over the current directory found.
enum class Pass { Entered, Exhausted };

// Lists the current directory from its start, deleting files, until it enters a
// sub-directory or the listing ends. Returns the DOS error of a failing call.
//
// A removal can change the DOS names of entries still listed: an alias is numbered among the
// names of its folder, so when a file named like one goes ("XXXXXX~1.TXT"), the long name listed
// as "XXXXXX~2.TXT" takes the freed name. A listed entry that fails after a removal is therefore
// looked for in a new listing from the start; one that fails in a listing that removed nothing
// fails the walk.
dos::Error clear_directory(dos::DosFiles& files, Pass& pass) {
    dos::FindData found;
    dos::Error listing = files.find_first("*.*", list_everything, found);
    bool removed_any = false;
    while (listing == dos::Error::None) {
        dos::Error problem = dos::Error::None;
        if (found.attributes & dos::attr::Directory) {
            if (!found.name.empty() && found.name[0] != '.') {
                problem = files.change_directory(found.name);
                if (problem == dos::Error::None) {
                    pass = Pass::Entered;
                    return dos::Error::None;
                }
            }
        } else if (!(found.attributes & dos::attr::Volume)) {
            if (found.attributes & protecting) {
                problem = files.set_attributes(found.name, dos::attr::Normal);
            }
            if (problem == dos::Error::None) problem = files.remove(found.name);
            if (problem == dos::Error::None) removed_any = true;
        }
        if (problem != dos::Error::None && removed_any) {
            removed_any = false;
            listing = files.find_first("*.*", list_everything, found);
            continue;
        }
        if (problem != dos::Error::None) return problem;
        listing = files.find_next(found);
    }
    pass = Pass::Exhausted;
    return dos::Error::None;
}

dos::Error walk_tree(dos::DosFiles& files, std::string_view path) {
    if (path.size() >= 3 && path[1] == ':') {
        const char letter = dos::upper_dos(path[0]);
        const dos::Error set = files.set_current_drive(letter - 'A');
        if (set != dos::Error::None) return set;
    }
    dos::Error error = files.change_directory(path);
    if (error != dos::Error::None) return error;
    int level = 0;
    for (;;) {
        Pass pass = Pass::Exhausted;
        error = clear_directory(files, pass);
        if (error != dos::Error::None) return error;
        if (pass == Pass::Entered) {
            ++level;
            continue;
        }
        const dos::Result<std::string> here = files.current_directory();
        if (!here.ok()) return here.error;
        error = files.change_directory("..");
        if (error != dos::Error::None) return error;
        error = files.remove_directory(last_component(here.value));
        if (error != dos::Error::None) return error;
        if (level == 0) break;
        --level;
    }
    files.change_directory("..");  // as the walk has always done; its result does not matter
    return dos::Error::None;
}

}  // namespace

int remove_tree(dos::DosFiles& files, std::string_view path) {
    if (path.empty() || path.size() > remove_tree_max_path) return -1;
    // The platform never prompts on a critical error: a failing call just reports its code.
    const int drive = files.current_drive();
    const dos::Result<std::string> directory = files.current_directory();
    const dos::Error error = walk_tree(files, path);
    files.set_current_drive(drive);
    if (directory.ok()) files.change_directory("\\" + without_drive(directory.value));
    return tree_result(error);
}

}  // namespace tester
