#pragma once
// A child's output on its way to the local screen. Host programs end their lines with LF
// alone; on the console a line ends with CR LF. And what they print holds names taken from the
// upload (arj and clamscan print them as stored): every control byte but the line ends, the tab
// and the back space (progress counters) is shown in caret form, so that no name can drive the
// console's ANSI sequences, its cursor report or its bell.

#include <string>
#include <string_view>

namespace exec {

class ChildOutput {
public:
    // The console text of the next piece of output; a CR LF split between pieces stays one.
    std::string console_text(std::string_view bytes);

private:
    bool after_cr_ = false;
};

}  // namespace exec
