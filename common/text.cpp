/*
 * Byte-wise helpers for blanks, letter case and lines in CP437 text. Each returns new strings and
 * leaves its input alone; trim_blanks cuts the front itself and hands the rest to
 * trim_trailing_blanks.
 */
#include "common/text.h"

#include <cstddef>

namespace cfg {

std::string upper_cased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::string trim_trailing_blanks(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    return trim_trailing_blanks(text.substr(first));
}

std::vector<std::string> split_text_lines(std::string_view bytes, int count) {
    std::vector<std::string> lines(count > 0 ? static_cast<std::size_t>(count) : 0);
    std::size_t at = 0;
    for (std::string& line : lines) {
        if (at >= bytes.size()) break;
        std::size_t end = bytes.find('\r', at);
        if (end == std::string_view::npos) end = bytes.size();
        line.assign(bytes.substr(at, end - at));
        // When no CR was found, end is the text's size, so this lands past it and the next pass
        // stops, leaving the remaining lines empty.
        at = end + 1;
        if (at < bytes.size() && bytes[at] == '\n') ++at;
    }
    return lines;
}

}  // namespace cfg
