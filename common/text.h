#pragma once
// Small operations on CP437 byte texts shared by both programs. Upper-casing and trimming are
// the platform's (platform/dos/dos_text.h).

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_text.h"

namespace cfg {

// dos::upper_dos under the name some of the tester's stages still call it by.
inline std::string upper_cased(std::string_view text) {
    return dos::upper_dos(text);
}

// The first `count` lines of a text file: each line runs up to its CR, and one LF after the CR
// is skipped. Lines past the end of the text are empty.
std::vector<std::string> split_text_lines(std::string_view bytes, int count);

}  // namespace cfg
