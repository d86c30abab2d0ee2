#pragma once
// The hosted platform's settings as the stand-ins read them: the same reader as every program
// of the platform (DOS_UNPACK_LIMIT and DOS_CHILD_TIMEOUT among them; DOS_SCAN_DB is SCAN.EXE's
// own), and the folder a stand-in lives in.

#include <string>

#include "platform/platform_settings.h"

namespace standin {

using Settings = pc::PlatformSettings;

// From the process's environment; an unset or empty variable keeps the default. False, with
// `problem` naming the variable, when one is set to what the platform cannot honour.
bool read_settings(Settings& out, std::string& problem);

// The folder of the running program (the stand-ins live in the dos/ folder).
std::string own_folder();

}  // namespace standin
