#pragma once
// Runs the real sievecfg on a temporary drive tree with keys piped into it: C: writable, D:
// read-only, Z: the built dos/ folder with the help file. The final screen comes back as text.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_drive.h"

namespace editor_e2e {

// Keys as a terminal sends them.
namespace key {
const std::string enter = "\r";
const std::string tab = "\t";
const std::string backspace = "\x7f";
const std::string f1 = "\x1bOP";
const std::string f2 = "\x1bOQ";
const std::string up = "\x1b[A";
const std::string down = "\x1b[B";
const std::string right = "\x1b[C";
const std::string left = "\x1b[D";
const std::string home = "\x1b[H";
const std::string end = "\x1b[F";
const std::string ins = "\x1b[2~";
const std::string del = "\x1b[3~";
const std::string page_up = "\x1b[5~";
const std::string page_down = "\x1b[6~";
const std::string shift_tab = "\x1b[Z";
const std::string alt_c =
    "\x1b"
    "c";
const std::string alt_r = "\x1br";
// Esc alone must not be followed by a letter (that would be an Alt key): Esc, then Ctrl-A,
// which the save prompt ignores.
const std::string esc_to_prompt = "\x1b\x01";
// Any key for the introduction's "Press a Key...".
const std::string intro = " ";
}  // namespace key

inline std::string repeated(const std::string& keys, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += keys;
    return out;
}

struct EditorRun {
    int exit_code = -1;
    std::vector<std::string> screen;  // the final 25 rows, trailing blanks removed
    std::string output;

    // Row 1-25 of the final screen ("" past the end).
    const std::string& row(int number) const {
        static const std::string none;
        return number >= 1 && number <= int(screen.size()) ? screen[number - 1] : none;
    }
    bool shows(const std::string& text) const { return output.find(text) != std::string::npos; }
    // Row 1-25 with one character a cell: every non-ASCII character (a box line) becomes "?".
    std::string cells(int number) const {
        std::string out;
        for (const char c : row(number)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) out += c;
            if (byte >= 0xC0) out += '?';
        }
        return out;
    }
};

// The file text the editor writes for `lines` (line 1 first; missing lines empty).
inline std::string config_text(std::vector<std::string> lines, bool as_written = true) {
    lines.resize(36);
    std::string text;
    for (int n = 1; n <= 36; ++n) {
        text += as_written && (n == 11 || n == 13) ? std::string(" ") : lines[n - 1];
        text += "\r\n";
    }
    return text;
}

class EditorTree : public ::testing::Test {
protected:
    EditorTree() {
        environment["DOS_DRIVES"] = "C=" + tree.host("") + ";D=" + tree.host("", 'D') + ":ro";
        environment["DOS_CWD"] = "C:\\";
        environment["DOS_TIMER_SPEED"] = "2000";
        environment["DOS_SPEAKER_LOG"] = tree.root() + "/speaker.log";
    }

    EditorRun run(const std::string& keys, const std::vector<std::string>& arguments = {}) {
        const test_support::ProgramResult ran = test_support::run_program_with_input(
            SIEVER_BIN_DIR "/sievecfg", arguments, environment, keys, 20);
        EditorRun result;
        result.exit_code = ran.exit_code;
        result.output = ran.output;
        std::size_t at = 0;
        while (at < ran.output.size()) {
            const std::size_t end = std::min(ran.output.find('\n', at), ran.output.size());
            result.screen.push_back(ran.output.substr(at, end - at));
            at = end + 1;
        }
        if (result.screen.size() > 25) {
            result.screen.erase(result.screen.begin(), result.screen.end() - 25);
        }
        return result;
    }

    // Writes SIEVER.CFG at the root of C: (line 1 first) as 36 lines.
    void write_config(const std::vector<std::string>& lines,
                      const std::string& relative = "SIEVER.CFG") {
        tree.write_file(relative, config_text(lines, false));
    }
    std::string written(const std::string& relative = "SIEVER.CFG") const {
        return tree.read_file(relative);
    }
    // The speaker log: "HZ TICKS" a line.
    std::string tones() const {
        std::ifstream in(tree.root() + "/speaker.log", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test_support::TempDrive tree;
    std::map<std::string, std::string> environment;
};

// 36 lines with the given ones set (line number -> text).
inline std::vector<std::string> lines_with(const std::map<int, std::string>& set) {
    std::vector<std::string> lines(36);
    for (const auto& [number, text] : set) lines[std::size_t(number - 1)] = text;
    return lines;
}

// `text` centred on its row as the editor writes messages: (80 - length) / 2 blanks before it.
inline std::string centred_row(const std::string& text) {
    std::string row = std::string(std::size_t((80 - int(text.size())) / 2), ' ') + text;
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

}  // namespace editor_e2e
