/*
 * Cuts text at CRs into a fixed number of strings, leaving those past its end empty.
 */
#include "common/text.h"

#include <cstddef>

namespace cfg {

std::vector<std::string> split_text_lines(std::string_view bytes, int count) {
    std::vector<std::string> lines(count > 0 ? static_cast<std::size_t>(count) : 0);
    std::size_t at = 0;
    for (std::string& line : lines) {
        if (at >= bytes.size()) break;
        std::size_t end = bytes.find('\r', at);
        if (end == std::string_view::npos) end = bytes.size();
        line.assign(bytes.substr(at, end - at));
        at = end + 1;
        // Only one LF is skipped: after CR LF LF, the second LF begins the next line.
        if (at < bytes.size() && bytes[at] == '\n') ++at;
    }
    return lines;
}

}  // namespace cfg
