#pragma once
// Byte texts in code page 437 as DOS treats them, for every layer above: upper-casing changes a
// to z only, and a trim removes the blanks its caller names.

#include <string>
#include <string_view>

namespace dos {

// a to z become A to Z; every other byte, 80h and above included, stays.
char upper_dos(char c);
std::string upper_dos(std::string_view text);
// upper_dos(text) == upper, without making the upper-cased copy.
bool equals_upper_dos(std::string_view text, std::string_view upper);

// The blanks between the words of a command line or a setting.
constexpr std::string_view blanks_and_tabs = " \t";
// Blanks (20h) alone: in a record, a field or a file name a tab is data.
constexpr std::string_view blanks_only = " ";

// `text` without the bytes of `blanks` at its start, at its end, or at both ends.
std::string_view trim_leading_blanks(std::string_view text,
                                     std::string_view blanks = blanks_and_tabs);
std::string_view trim_trailing_blanks(std::string_view text,
                                      std::string_view blanks = blanks_and_tabs);
std::string_view trim_blanks(std::string_view text, std::string_view blanks = blanks_and_tabs);

}  // namespace dos
