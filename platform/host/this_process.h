#pragma once
// What the host tells the running process about itself: its executable, its working folder,
// its environment.

#include <string>
#include <vector>

namespace host {

// The running executable's absolute path, from the kernel; empty when it cannot tell.
std::string executable_path();
// The working folder; "/" when the host cannot tell.
std::string working_folder();
// The environment as the process got it, "NAME=value" each.
std::vector<std::string> environment_entries();

}  // namespace host
