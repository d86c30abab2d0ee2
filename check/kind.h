#pragma once
// The kind of an upload as the tester tells it from the file's first 60 bytes, for the report:
// siever says nothing of it in its files.

#include <string>
#include <string_view>

#include "common/archive_kind.h"

namespace check {

// "ZIP", "ARJ", "LHA", "GIF", "TeleDisk" or "other".
std::string kind_name(cfg::ArchiveKind kind);

// The kind of a host file by the tester's own rule; "other" when it cannot be read.
cfg::ArchiveKind kind_of_file(const std::string& path);

}  // namespace check
