#pragma once
// The pieces a direct start of a child is built from: the command line split into program
// path and argument tail, the DOS command tail with its count byte and CR, and the two default
// FCBs parsed from the tail's first two words.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace exec {

struct SplitCommand {
    std::string program_path;
    std::string argument_tail;
};

// Splits at the first ".EXE" (upper case, anywhere in the line), else the first ".COM": the
// program path runs up to and including the extension, the tail is the rest without its
// leading blanks. With neither, the first three characters are taken as the program path.
SplitCommand split_command_line(std::string_view line);

// The DOS command tail: a count byte, up to 127 characters (a longer tail is cut) and a CR.
struct CommandTail {
    static constexpr int max_length = 127;
    std::array<std::uint8_t, max_length + 2> bytes{0, 0x0D};

    int length() const { return bytes[0]; }
    std::string text() const {
        return std::string(bytes.begin() + 1, bytes.begin() + 1 + length());
    }
};

CommandTail make_command_tail(std::string_view tail);

// An unopened FCB as DOS's parse-file-name service (29h, no options) leaves it.
struct Fcb {
    std::uint8_t drive = 0;  // 0 the current drive, 1 A:, 2 B:, ...
    std::array<char, 8> name{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    std::array<char, 3> extension{' ', ' ', ' '};

    std::string name_text() const { return std::string(name.begin(), name.end()); }
    std::string extension_text() const { return std::string(extension.begin(), extension.end()); }
    // The 16 bytes of a default FCB in the program segment prefix (5Ch and 6Ch).
    std::array<std::uint8_t, 16> bytes() const;
};

// Parses one word: an optional drive letter and colon, a name of up to 8 characters and an
// extension of up to 3, upper-cased, '*' filling the rest of its field with '?'. A separator
// ('\', '/', ':', ...) ends the parse, so a path leaves the name blank.
Fcb parse_fcb(std::string_view word);

struct DefaultFcbs {
    Fcb first;
    Fcb second;
};

// The FCBs of the first and second blank-separated word of a command tail.
DefaultFcbs parse_default_fcbs(std::string_view tail);

}  // namespace exec
