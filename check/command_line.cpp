/*
 * Turns the argument words into a CommandLine in two stages. A loop first reads the words from
 * left to right into fields, collecting as operands those that are no option. A chain of checks
 * then holds the operands against the mode and returns at the first mode that applies: help, init,
 * edit, sbbs, else a plain check. On failure `problem` holds the text for the user, and `line`
 * keeps what was read up to then.
 */
#include "check/command_line.h"

#include <cstdlib>

namespace check {

const char* const usage_text =
    "Usage:\n"
    "  siever-check [--settings FILE] [--json] UPLOAD [--desc TEXT] [--caller NAME]\n"
    "  siever-check [--settings FILE] [--json] FOLDER [--jobs N] [--report FILE.json|FILE.csv]\n"
    "  siever-check [--settings FILE] --sbbs UPLOAD DESCFILE      (Synchronet: --sbbs %f %s)\n"
    "  siever-check --init FOLDER [--scan-db DATABASE] [--clamd SOCKET]\n"
    "  siever-check [--settings FILE] --edit\n"
    "Exit code: 0 passed, 1 failed (moved to holding), 2 not tested (nothing changed; with\n"
    "--sbbs: moved to holding), 3 failed and not in holding (locked where it was).\n"
    "Settings: --settings FILE, else $SIEVER_CHECK_SETTINGS, else the first of\n"
    "  $XDG_CONFIG_HOME/siever/siever-check.conf (~/.config/siever/...),\n"
    "  PREFIX/etc/siever-check.conf, /etc/siever/siever-check.conf.\n";

bool parse_command_line(const std::vector<std::string>& arguments, CommandLine& line,
                        std::string& problem) {
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& word = arguments[at];
        // Takes the next word whatever it looks like, so "--desc --json" makes "--json" the
        // description. Moving `at` on keeps the loop from reading the value again as an option;
        // `word` still refers to the option itself, which the message needs.
        const auto value = [&](std::string& into) {
            if (at + 1 >= arguments.size()) {
                problem = word + " needs a value";
                return false;
            }
            into = arguments[++at];
            return true;
        };
        std::string text;
        if (word == "--settings") {
            if (!value(line.settings)) return false;
        } else if (word == "--json") {
            line.json = true;
        } else if (word == "--init") {
            if (!value(line.init)) return false;
        } else if (word == "--scan-db") {
            if (!value(line.scan_db)) return false;
        } else if (word == "--clamd") {
            if (!value(line.clamd)) return false;
        } else if (word == "--sbbs") {
            line.sbbs = true;
        } else if (word == "--edit") {
            line.edit = true;
        } else if (word == "--help" || word == "-h") {
            line.help = true;
        } else if (word == "--jobs" || word == "-j") {
            if (!value(text)) return false;
            char* end = nullptr;
            const long jobs = std::strtol(text.c_str(), &end, 10);
            // Refuses text without digits, text with a tail such as "4x", and numbers out of
            // range. A number too big for long comes back from strtol as the largest long and
            // fails the upper bound, so the conversion to int below loses nothing.
            if (end == text.c_str() || *end != '\0' || jobs < 1 || jobs > 1024) {
                problem = "--jobs needs a number from 1 to 1024, not \"" + text + "\"";
                return false;
            }
            line.jobs = int(jobs);
        } else if (word == "--report") {
            if (!value(line.report)) return false;
            // The ending is compared with regard to case: "out.JSON" is refused.
            if (!line.report.ends_with(".json") && !line.report.ends_with(".csv")) {
                problem = "--report names a file ending in .json or .csv";
                return false;
            }
        } else if (word == "--desc") {
            if (!value(text)) return false;
            line.description = text;
        } else if (word == "--caller") {
            if (!value(line.caller)) return false;
        } else if (word == "--") {
            // What follows "--" is taken as operands unread, so an upload whose name begins with a
            // dash can be named.
            line.operands.insert(line.operands.end(), arguments.begin() + long(at) + 1,
                                 arguments.end());
            // A lone "-" is no option and falls through to the operands.
            break;
        } else if (word.starts_with("-") && word.size() > 1) {
            problem = "unknown option " + word;
            return false;
        } else {
            line.operands.push_back(word);
        }
    }
    // Help skips the checks of the operands, but an unknown option or a missing value has already
    // ended the loop with false.
    if (line.help) return true;
    // An empty value for --init counts as the option not given.
    if (!line.init.empty()) {
        if (!line.operands.empty() || line.sbbs || line.edit) {
            problem = "--init takes its folder and nothing else to test";
            return false;
        }
        return true;
    }
    if (line.edit) {
        if (!line.operands.empty() || line.sbbs) {
            problem = "--edit takes no upload";
            return false;
        }
        return true;
    }
    if (line.sbbs) {
        if (line.operands.size() != 2) {
            problem = "--sbbs takes the upload and the description file: --sbbs %f %s";
            return false;
        }
        return true;
    }
    if (line.operands.size() != 1) {
        problem = line.operands.empty() ? "name an upload, or a folder of them"
                                        : "name one upload, or one folder of them";
        return false;
    }
    return true;
}

}  // namespace check
