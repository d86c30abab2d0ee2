#pragma once
// DIR: a folder's entries as DOS lists them, so that a sysop can see under which DOS name (or
// alias) a host file is reached: name and extension in their columns, size or <DIR>, date and
// time; hidden and system entries are left out, as DOS's DIR does.

#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace command_com {

// The listing of `argument` (empty: the current directory; a folder: everything in it; else a
// pattern, "C:\UP\*.ZIP"), CR LF line ends. `code` gets 0, or the DOS error when nothing
// matched or the folder does not exist ("File not found" is then the listing's last line).
std::string dir_listing(dos::DosFiles& files, std::string_view argument, int& code);

}  // namespace command_com
