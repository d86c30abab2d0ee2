/*
 * Formats the text added to a caller's description: make_notice builds continuation lines, and
 * description_with_notice writes the size into its columns and appends the finished notice.
 */
#include "tester/notice.h"

#include <algorithm>
#include <cstddef>

namespace tester {

namespace {

constexpr std::size_t continuation_indent = 31;
constexpr std::size_t size_column = 15;  // 1-based first column of the size field
constexpr std::size_t size_width = 7;

}  // namespace

std::string continuation_line(std::string_view text) {
    std::string line(continuation_indent, ' ');
    line += "| ";
    line += text;
    return line;
}

std::string make_notice(std::initializer_list<std::string_view> texts, const PcbDatInfo& dat,
                        const PcbSysInfo& sys) {
    std::string notice;
    for (const std::string_view text : texts) {
        if (!notice.empty()) notice += "\r\n";
        notice += continuation_line(text);
    }
    if (dat.name_in_notices != 0) {
        notice += "\r\n";
        notice += continuation_line("Uploaded By:" + sys.caller_name);
    }
    return notice;
}

std::string description_with_notice(std::string text, std::uint32_t size_bytes,
                                    std::string_view notice) {
    std::string digits = std::to_string(size_bytes);
    // Drops the leading digits: 12345678 becomes 2345678.
    if (digits.size() > size_width) digits.erase(0, digits.size() - size_width);
    const std::string field = std::string(size_width - digits.size(), ' ') + digits;
    const std::size_t start = size_column - 1;
    // A text ending inside the field takes only the field's left part and does not grow. With 17
    // characters and size 1234, the count is 3 and three padding blanks are written.
    if (text.size() >= size_column) {
        const std::size_t count = std::min(size_width, text.size() - start);
        text.replace(start, count, field.substr(0, count));
    }
    // Nothing separates text and notice here, so the text has to bring its own line end.
    if (!notice.empty()) {
        text += notice;
        text += "\r\n";
    }
    return text;
}

}  // namespace tester
