#pragma once
// One command line of the interpreter taken apart: the words, and the interpreter's own
// redirections "<", ">" and ">>". No other character means anything: "|", "&", ";", quotes,
// "$", backquotes and the rest are plain parts of the words.

#include <string>
#include <string_view>
#include <vector>

namespace command_com {

struct ParsedCommand {
    std::vector<std::string> words;  // the program, then its arguments
    std::string input;               // the file "<" names; empty: none
    std::string output;              // the file ">" or ">>" names; empty: none
    bool append = false;             // ">>"
    bool syntax_error = false;       // a redirection sign without a file name
};

ParsedCommand parse_command(std::string_view line);

}  // namespace command_com
