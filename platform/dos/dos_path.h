#pragma once
// DOS path text: drive letter, separators ('\' or '/'), empty components, "." and "..".

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"

namespace dos {

struct DosPath {
    int drive = -1;                       // 0 = A: ... 25 = Z:, -1 when the text names none
    bool absolute = false;                // starts at the drive's root
    std::vector<std::string> components;  // as meant (see below), empty ones and "." dropped
};

// The name a path component means: DOS pads a name and its extension with blanks, so blanks at
// the end of either do not count, nor does a dot before an empty extension ("AD .TXT" and
// "AD.TXT " are AD.TXT, "X." is X). Blanks inside a name stay; a component that is all blanks,
// or has nothing but blanks before its first dot, stays as written.
std::string drop_name_padding(std::string_view component);

// Splits a DOS path, each component as drop_name_padding reads it. Errors: 3 for an empty path
// or one holding a NUL byte, 15 for a drive "letter" that is not a letter.
Error parse_dos_path(std::string_view text, DosPath& out);

// Joins `base` (a folder's components) and the path's components and folds "." and "..";
// error 3 when ".." would climb above the root.
Error fold_dos_path(const std::vector<std::string>& base, const DosPath& path,
                    std::vector<std::string>& out);

// The text after the last separator or drive colon ("NUL" of "C:\\DIR\\NUL").
std::string_view last_path_component(std::string_view path);

}  // namespace dos
