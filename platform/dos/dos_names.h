#pragma once
// DOS name rules: which host names are DOS names, the stable hashed aliases of those that are
// not, device names, and 8.3 wildcard patterns.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_text.h"

namespace dos {

// Letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~ (bytes above 127 are not taken: host
// names are UTF-8 and would not read as code page 437).
bool is_dos_name_char(char c);

// CON, NUL, AUX, PRN, COM1-4, LPT1-3, with or without an extension, in any case.
bool is_device_name(std::string_view name);

// 1 to 8 name characters, optionally "." and 1 to 3 more, all DOS characters, no device name.
// Lower-case letters count (the name is listed upper-cased).
bool is_valid_dos_name(std::string_view host_name);

// A name a program may create: no control bytes, none of "*+,/:;<=>?[\]|, not "." or "..".
bool is_creatable_name(std::string_view name);

// The DOS name of every host name of one folder, in the same order: the upper-cased host name
// when it is a DOS name, else an alias "XXXXXX~N.EXT" made from a hash of the host name and the
// first three DOS characters of its last extension. Of host names that differ only by case the
// one already upper-case (else the first in byte order) keeps its name. N counts host names of
// the folder whose alias would be the same, in byte order, skipping names already taken, so
// every process gives the same alias to the same folder contents.
std::vector<std::string> folder_dos_names(const std::vector<std::string>& host_names);

// The host names whose aliases folder_dos_names numbers together: those of one stem and
// extension. The text is that stem and extension.
std::string alias_group(std::string_view host_name);

bool has_wildcards(std::string_view pattern);

// `name` with `number` put in before its extension, within a DOS name: the name cut so that it
// and the number take at most 8 characters, the extension kept to 3 ("GAME.ZIP" and 1 give
// "GAME1.ZIP", "GAMEFILE.ZIP" and 12 give "GAMEFI12.ZIP"). Number 0 is `name` itself. The
// names a file gets in a shared folder that holds one of its name already.
std::string numbered_name(std::string_view name, int number);

}  // namespace dos
