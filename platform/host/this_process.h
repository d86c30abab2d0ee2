#pragma once
// What the host tells the running process about itself: its executable, its working folder,
// its environment.

#include <string>
#include <vector>

namespace host {

// The running executable's absolute path, from the kernel; empty when it cannot tell.
std::string executable_path();
// The folder of the running executable ("/" for one in the host's root folder); when the
// kernel cannot tell it, the folder of `argv0` made absolute (when given and it names a file);
// empty when neither tells.
std::string running_program_folder(const char* argv0 = nullptr);
// The working folder; empty when the host cannot tell (it was removed, or its path is too
// long).
std::string working_folder();
// The environment as the process got it, "NAME=value" each.
std::vector<std::string> environment_entries();

}  // namespace host
