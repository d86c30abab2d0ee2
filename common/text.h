#pragma once
// Small operations on CP437 byte texts shared by both programs.

#include <string>
#include <string_view>
#include <vector>

namespace cfg {

// Upper-cases a to z only; every other byte, 80h and above included, stays.
std::string upper_cased(std::string_view text);

// Removes blanks (20h) at the end; other bytes, NUL and tab included, stay.
std::string trim_trailing_blanks(std::string_view text);
// Removes blanks (20h) at both ends.
std::string trim_blanks(std::string_view text);

// The first `count` lines of a text file: each line runs up to its CR, and one LF after the CR
// is skipped. Lines past the end of the text are empty.
std::vector<std::string> split_text_lines(std::string_view bytes, int count);

}  // namespace cfg
