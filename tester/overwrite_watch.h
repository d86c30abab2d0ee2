#pragma once
// Whether an unpacking in the current directory wrote over files that were there before it.
//
// A nested archive is unpacked over the files the upload already unpacked: a member of the
// same name (or path) replaces one of them, and the content it replaced, still in the upload,
// would never reach the scanner. A file written in place changes its status change time, and
// one put in another's place is another host file: either shows, whatever its size and date.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/dos/dos_files.h"

namespace tester {

class OverwriteWatch {
public:
    // Notes every file below the current directory.
    explicit OverwriteWatch(dos::DosFiles& files);
    // True when a file noted at the start has been written or replaced since.
    bool written_over() const;

private:
    using Identity = std::pair<std::uint64_t, std::int64_t>;  // host inode, change time
    dos::DosFiles& files_;
    std::map<std::string, Identity> before_;  // by relative DOS path
};

}  // namespace tester
