#pragma once
// The 17 rows of the status frame, as ANSI text lines, for a colour caller and for a caller
// without colour (whose logo is changed so that the outer frame's top line runs through).

#include <array>
#include <string>

namespace screen {

constexpr int frame_rows = 17;
constexpr const char* version_text = "SIEVER v1.43a";

// Each line draws its row on an ANSI screen that was just cleared; none ends in CR LF.
// Lines 1 and 2 start with "ESC [30C" and leave column 80 alone, line 3 starts in column 1,
// every later line starts with "ESC [A ESC [79C" and the cell in column 80 of the row above.
std::array<std::string, frame_rows> frame_lines(bool colour);

}  // namespace screen
