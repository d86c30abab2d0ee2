#pragma once
// Names on the host side and on the DOS side of a run.

#include <string>
#include <string_view>

namespace check {

// The 8.3 DOS name under which siever sees an upload of this host name: upper-cased, only the
// characters DOS allows in a name, at most 8 before the dot and 3 after it (the host name's
// last extension), never a device name. A valid DOS name comes back upper-cased.
std::string dos_name_for(std::string_view host_name);

// The host name for a file that siever renamed (a conversion gives it a new extension): the
// original host name with its last extension replaced by `new_dos_name`'s, in lower case when
// the original extension was.
std::string host_name_after(std::string_view original_host_name, std::string_view new_dos_name);

// A name of the folder that is `name` itself for `attempt` 0, else with "-N" before the
// extension: GAME.ZIP, GAME-1.ZIP, GAME-2.ZIP ...
std::string numbered_name(std::string_view name, int attempt);

}  // namespace check
