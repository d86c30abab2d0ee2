#pragma once
// Small operations on CP437 byte texts shared by both programs. Upper-casing and trimming are
// the platform's (platform/dos/dos_text.h).

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_text.h"

namespace cfg {

// The first `count` lines of a text file: each line runs up to its CR, and one LF after the CR
// is skipped. Lines past the end of the text are empty.
std::vector<std::string> split_text_lines(std::string_view bytes, int count);

}  // namespace cfg
