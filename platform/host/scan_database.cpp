/*
 * Judges a signature database by a chain of checks that ends at the first reason against it. A
 * folder is searched until one entry has both a known ending and some content; what the files
 * contain is not read.
 */
#include "platform/host/scan_database.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

namespace host {

namespace {

// File name endings of ClamAV's signature files, packed (freshclam's) and plain.
constexpr std::string_view signature_endings[] = {
    ".cvd", ".cld", ".cud", ".hdb", ".hsb", ".hdu", ".hsu", ".mdb", ".msb",
    ".mdu", ".msu", ".ndb", ".ndu", ".ldb", ".ldu", ".idb", ".cdb", ".crb",
    ".fp",  ".sfp", ".pdb", ".gdb", ".wdb", ".ftm", ".yar", ".yara"};

bool signature_file(std::string_view name) {
    for (const std::string_view ending : signature_endings) {
        // The strict comparison keeps out a name that is nothing but an ending: for ".cvd", 4 > 4
        // is false.
        if (name.size() > ending.size() && name.ends_with(ending)) return true;
    }
    return false;
}

bool non_empty_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

}  // namespace

std::string scan_database_problem(const std::string& database) {
    struct stat info {};
    if (::stat(database.c_str(), &info) != 0) return "does not exist";
    // A file named directly may have any ending; only its size counts.
    if (S_ISREG(info.st_mode)) return info.st_size > 0 ? "" : "is empty";
    if (!S_ISDIR(info.st_mode)) return "is no file or folder";
    DIR* folder = ::opendir(database.c_str());
    if (folder == nullptr) return "cannot be read";
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        // The name is tested first, which spares other entries a stat. Subfolders are not
        // searched.
        if (signature_file(entry->d_name) && non_empty_file(database + "/" + entry->d_name)) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found ? "" : "holds no signature files";
}

}  // namespace host
