#pragma once
// Reading helpers over the DOS file services.

#include <limits>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace cfg {

// A file (not a directory) of that name exists.
bool file_exists(dos::DosFiles& files, std::string_view path);

// Reads up to `count` bytes, going on after short reads; stops at the end of the file or at a
// read error. Returns the number of bytes read.
int read_bytes(dos::DosFiles& files, dos::Handle handle, void* buffer, int count);

// Reads the file from its start until `line_ends` CRs (or bytes of `end_bytes`) have been read,
// `max_bytes` have been read or the file ends, in blocks; a read error ends the text, which
// holds no more than `max_bytes`. Returns the DOS error of the open (None when opened).
dos::Error read_text_head(dos::DosFiles& files, std::string_view path, int line_ends,
                          std::string& text, std::string_view end_bytes = "\r",
                          std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace cfg
