#pragma once
// Whether an unpacking in the current directory wrote over files that were there before it.
//
// A nested archive is unpacked over the files the upload already unpacked: a member of the
// same name (or path) replaces one of them, and the content it replaced, still in the upload,
// would never reach the scanner. Before the unpacking, every file below the current directory
// loses its archive attribute; DOS sets it on a file written, and a file put in another's place
// is a new file, which has it. A file that was there before and has it afterwards was written.

#include <set>
#include <string>

#include "platform/dos/dos_files.h"

namespace tester {

class OverwriteWatch {
public:
    // Clears the archive attribute of every file below the current directory.
    explicit OverwriteWatch(dos::DosFiles& files);
    // True when a file that was there at the start has been written since.
    bool written_over() const;

private:
    dos::DosFiles& files_;
    std::set<std::string> before_;  // relative DOS paths of the files
};

}  // namespace tester
