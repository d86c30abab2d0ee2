/*
 * Turns a command line into what a DOS program start needs. The line is split into program path
 * and tail, the tail is packed behind a count byte, and its first two words become FCBs. All of it
 * is plain computation without file access, and overlong input is cut, not rejected.
 */
#include "tester/exec/command_line.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_text.h"

namespace exec {

namespace {

// Characters that end a name or extension for the parse-file-name service.
bool fcb_terminator(char c) {
    // Unsigned, so that characters above 127 count as part of a name; as negative values they
    // would pass the test for control characters and blanks.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || std::strchr(".\"/\\[]:|<>+=;,", c) != nullptr;
}

// Fills `field` from `text` at `at` up to a terminator; characters past the field are skipped.
template <std::size_t N>
void parse_field(std::string_view text, std::size_t& at, std::array<char, N>& field) {
    std::size_t filled = 0;
    while (at < text.size() && !fcb_terminator(text[at])) {
        const char c = text[at++];
        if (c == '*') {
            while (filled < N) field[filled++] = '?';
        } else if (filled < N) {
            field[filled++] = dos::upper_dos(c);
        }
    }
}

}  // namespace

SplitCommand split_command_line(std::string_view line) {
    std::size_t p = line.find(".EXE");
    if (p == std::string_view::npos) p = line.find(".COM");
    // Counted from 1 and 0 when neither occurs: the path is the first p + 3 characters.
    const std::size_t position = p == std::string_view::npos ? 0 : p + 1;
    // In "C:\PKZIP.EXE -a X" the match is at index 8, so position is 9 and the path takes 12
    // characters. The limit matters for a line under three characters, where substr would throw.
    const std::size_t path_length = std::min(position + 3, line.size());
    SplitCommand out;
    out.program_path = std::string(line.substr(0, path_length));
    std::string_view tail = line.substr(path_length);
    while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
    out.argument_tail = std::string(tail);
    return out;
}

CommandTail make_command_tail(std::string_view tail) {
    CommandTail out;
    const std::size_t length = std::min<std::size_t>(tail.size(), CommandTail::max_length);
    out.bytes.fill(0);
    out.bytes[0] = std::uint8_t(length);
    std::copy_n(tail.begin(), length, out.bytes.begin() + 1);
    // The CR is not in the count; with the full 127 characters it takes index 128, the last of the
    // array.
    out.bytes[length + 1] = 0x0D;
    return out;
}

std::array<std::uint8_t, 16> Fcb::bytes() const {
    std::array<std::uint8_t, 16> out{};
    out[0] = drive;
    std::copy(name.begin(), name.end(), out.begin() + 1);
    std::copy(extension.begin(), extension.end(), out.begin() + 9);
    return out;
}

Fcb parse_fcb(std::string_view word) {
    Fcb out;
    std::size_t at = 0;
    if (word.size() >= 2 && word[1] == ':') {
        const char letter = dos::upper_dos(word[0]);
        // Without a letter before the colon the drive stays 0 and parsing starts at the first
        // character, ending at the colon.
        if (letter >= 'A' && letter <= 'Z') {
            out.drive = std::uint8_t(letter - 'A' + 1);
            at = 2;
        }
    }
    parse_field(word, at, out.name);
    if (at < word.size() && word[at] == '.') {
        ++at;
        parse_field(word, at, out.extension);
    }
    return out;
}

DefaultFcbs parse_default_fcbs(std::string_view tail) {
    std::string_view words[2];
    std::size_t at = 0;
    for (std::string_view& word : words) {
        while (at < tail.size() && tail[at] == ' ') ++at;
        // The last word has no blank behind it, so its end is the tail's end; a missing word comes
        // out empty and gives a blank FCB.
        const std::size_t end = std::min(tail.find(' ', at), tail.size());
        word = tail.substr(at, end - at);
        at = end;
    }
    return {parse_fcb(words[0]), parse_fcb(words[1])};
}

}  // namespace exec
