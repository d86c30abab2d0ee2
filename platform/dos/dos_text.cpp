/*
 * Upper-cases, compares and trims DOS text byte by byte, independent of the locale. The trims copy
 * nothing: they return views into the caller's text, which must outlive them.
 */
#include "platform/dos/dos_text.h"

#include <cstddef>

namespace dos {

char upper_dos(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string upper_dos(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper_dos(c);
    return out;
}

bool equals_upper_dos(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only `text` is folded, so `upper` must already be upper-case: "a" against "a" is false.
        if (upper_dos(text[i]) != upper[i]) return false;
    }
    return true;
}

std::string_view trim_leading_blanks(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    // Text made up of blanks gives npos, which substr would answer with an exception.
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view trim_trailing_blanks(std::string_view text, std::string_view blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trim_blanks(std::string_view text, std::string_view blanks) {
    return trim_trailing_blanks(trim_leading_blanks(text, blanks), blanks);
}

}  // namespace dos
