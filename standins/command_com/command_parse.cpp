/*
 * Splits a line in one pass from left to right, collecting words and taking out redirections
 * wherever they stand.
 */
#include "standins/command_com/command_parse.h"

namespace command_com {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t';
}
bool redirection(char c) {
    return c == '<' || c == '>';
}

// The word at `at`, which ends at a blank or a redirection sign.
std::string take_word(std::string_view line, std::size_t& at) {
    const std::size_t start = at;
    while (at < line.size() && !blank(line[at]) && !redirection(line[at])) ++at;
    return std::string(line.substr(start, at - start));
}

}  // namespace

ParsedCommand parse_command(std::string_view line) {
    ParsedCommand out;
    std::size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (blank(c)) {
            ++at;
            continue;
        }
        if (!redirection(c)) {
            // A sign ends a word without a blank: "A>B" gives the word "A" and the output "B".
            out.words.push_back(take_word(line, at));
            continue;
        }
        ++at;
        bool append = false;
        // The two signs must touch; in "> >" the first one finds no name and is a syntax error.
        if (c == '>' && at < line.size() && line[at] == '>') {
            append = true;
            ++at;
        }
        while (at < line.size() && blank(line[at])) ++at;
        std::string target = take_word(line, at);
        if (target.empty()) {
            out.syntax_error = true;
            return out;
        }
        // A later redirection of the same direction replaces the earlier one, so "A >X >>Y"
        // appends to Y and never mentions X.
        if (c == '<') {
            out.input = std::move(target);
        } else {
            out.output = std::move(target);
            out.append = append;
        }
    }
    return out;
}

}  // namespace command_com
