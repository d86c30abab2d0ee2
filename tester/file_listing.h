#pragma once
// The directory listings of the content checks, through DOS find-first/find-next: names as DOS
// lists them (upper case, or the platform's alias for a host name that is no DOS name), so no
// name chosen inside an archive reaches a command line in any other form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"

namespace tester {

struct ListedFile {
    std::string name;
    dos::DosDateTime stamp;
    std::uint64_t host_inode = 0;  // the host file's identity, beyond DOS (0: not known)
};

// Both listings of a directory from one search.
struct DirectoryListing {
    std::vector<ListedFile> files;
    std::vector<std::string> directories;
};
DirectoryListing list_directory(dos::DosFiles& files, std::string_view directory);

// The ordinary, read-only, hidden and system files of `directory` (empty: the current one),
// in directory order, never sub-directories.
std::vector<ListedFile> list_files(dos::DosFiles& files, std::string_view directory);

// A listed name as an archiver's or TDCHECK's operand: a DOS name may begin with "-", which the
// program would read as a switch (a nested archive left unpacked and unscanned, a prohibited
// member kept, a disk image never checked); such a name is given as ".\" + the name, the same
// file in the current directory.
std::string command_operand(std::string_view listed_name);

// The sub-directories of `directory` (empty: the current one) whose names do not begin with
// ".", in directory order.
std::vector<std::string> list_subdirectories(dos::DosFiles& files, std::string_view directory);

}  // namespace tester
