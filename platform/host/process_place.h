#pragma once
// Where the running process stands on the host, as the kernel tells it: the folder its
// executable lives in and its working directory. The POSIX implementation is
// process_place_posix.cpp. Every answer is empty where the host cannot tell.

#include <string>

namespace host {

// The folder of the running executable ("/" for one in the host's root folder); when the
// kernel cannot tell it, the folder of `argv0` made absolute (when given and it names a file).
std::string running_program_folder(const char* argv0 = nullptr);

// The host's working directory.
std::string working_directory();

// True when `path` names a folder (a link to one counts).
bool is_folder(const std::string& path);

}  // namespace host
