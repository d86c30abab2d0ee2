#pragma once
// The command texts a stand-in accepts, as a table: an optional command word, the exact set of
// switches, then operands. Switches are the words before the first operand that begin with '-'
// or '/', compared without regard to case; every word after the first operand is an operand, so
// a member named "-X.TXT" stays a name.

#include <string>
#include <vector>

namespace standin {

struct CommandForm {
    std::string word;                   // "x" for ARJ; empty when the text has none
    std::vector<std::string> switches;  // "-o", "-d"; "-z*" takes a value glued to it
    int min_operands = 1;
    int max_operands = 1;  // -1: no upper bound
};

struct ParsedCommand {
    int form = -1;  // index into the table
    std::vector<std::string> operands;
    std::string glued;  // the value of a "*" switch ("-zC:\CMT.TXT" gives "C:\CMT.TXT")
};

// False with `problem` filled when the words fit no form of the table.
bool parse_command(const std::vector<std::string>& words, const std::vector<CommandForm>& forms,
                   ParsedCommand& out, std::string& problem);

}  // namespace standin
