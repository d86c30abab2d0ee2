#pragma once
// Helpers shared by the screen tests: texts written as in the program's documentation
// (\e ESC, \r CR, \n LF, \a BEL, \t TAB, \b BS, \f FF) and reading cells back as text.

#include <cstdint>
#include <string>
#include <string_view>

#include "tester/screen/text_cells.h"

namespace screen::testing {

inline std::string ansi_text(std::string_view notation) {
    std::string out;
    for (std::size_t i = 0; i < notation.size(); ++i) {
        if (notation[i] != '\\' || i + 1 == notation.size()) {
            out += notation[i];
            continue;
        }
        switch (notation[++i]) {
            case 'e':
                out += '\x1b';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 'a':
                out += '\a';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                out += '\\';
                out += notation[i];
                break;
        }
    }
    return out;
}

// Characters of one row, columns first..last (1-based).
inline std::string row_text(const BufferCells& cells, int row, int first = 1, int last = 80) {
    std::string out;
    for (int c = first; c <= last; ++c) out += char(cells.character(row, c));
    return out;
}

}  // namespace screen::testing
