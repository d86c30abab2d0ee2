// A child's output on its way to the console: host line ends become CR LF, and control bytes
// taken from an upload's names show in caret form instead of acting on the console.
#include "tester/exec/child_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/visible_text.h"

namespace {

TEST(ChildOutput, EachByteOnTheConsole) {
    struct Case {
        std::string bytes;
        std::string shown;
    } const cases[] = {
        {"plain text", "plain text"},
        {"line\n", "line\r\n"},
        {"dos line\r\n", "dos line\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"cr alone\rover", "cr alone\rover"},
        {"tab\there", "tab\there"},
        // arj's progress counter: back spaces over the percentage.
        {"Testing A.TXT  \b\b\b\b\b  0%\b\b\b\b\b100%\b\b\b\b\bOK\n",
         "Testing A.TXT  \b\b\b\b\b  0%\b\b\b\b\b100%\b\b\b\b\bOK\r\n"},
        {"\x1b[2J", "^[[2J"},
        {"\x1b]0;title\x07", "^[]0;title^G"},
        {"\x1b[6n", "^[[6n"},
        {"\x1b[\"quoted", "^[[\"quoted"},
        {"\x07\x07", "^G^G"},
        {std::string("nul\0", 4), "nul^@"},
        {"\x0c", "^L"},
        {"\x1a", "^Z"},
        {"\x1f", "^_"},
        {"\x7f", "^?"},
        // Code page 437 letters and glyphs: 9Bh is the cent sign, not a CSI.
        {"\x9b"
         "2J",
         "\x9b"
         "2J"},
        {"\x80\x81\xc4\xdb\xff", "\x80\x81\xc4\xdb\xff"},
        {"\xc2\x9b", "\xc2\x9b"},
    };
    for (const Case& c : cases) {
        exec::ChildOutput output;
        EXPECT_EQ(output.console_text(c.bytes), c.shown) << c.shown;
    }
}

// No byte at all comes through as a control the console acts on, but the four it must keep.
TEST(ChildOutput, NoOtherControlByteEverReachesTheConsole) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = char(byte);
        exec::ChildOutput output;
        const std::string shown = output.console_text(std::string(1, c));
        const bool kept = c == '\r' || c == '\t' || c == '\b' || !pc::is_control_byte(byte);
        if (kept) {
            EXPECT_EQ(shown, std::string(1, c)) << byte;
        } else if (c == '\n') {
            EXPECT_EQ(shown, "\r\n");
        } else {
            ASSERT_EQ(shown.size(), 2u) << byte;
            EXPECT_EQ(shown[0], '^') << byte;
            EXPECT_FALSE(pc::is_control_byte(static_cast<unsigned char>(shown[1]))) << byte;
        }
    }
}

// Output comes in pieces as the pipe delivers it: a CR LF cut between two stays one line end.
TEST(ChildOutput, LineEndsAcrossPieces) {
    struct Case {
        std::vector<std::string> pieces;
        std::string shown;
    } const cases[] = {
        {{"one\r", "\ntwo\n"}, "one\r\ntwo\r\n"},
        {{"one\n", "\n"}, "one\r\n\r\n"},
        {{"one\r", "two\n"}, "one\rtwo\r\n"},
        {{"\x1b", "[2J\n"}, "^[[2J\r\n"},
    };
    for (const Case& c : cases) {
        exec::ChildOutput output;
        std::string shown;
        for (const std::string& piece : c.pieces) shown += output.console_text(piece);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(VisibleText, KeepsOnlyTheControlsAskedFor) {
    EXPECT_EQ(pc::visible_text("a\rb\nc\x1b"), "a^Mb^Jc^[");
    EXPECT_EQ(pc::visible_text("a\rb\nc\x1b", "\n"), "a^Mb\nc^[");
    EXPECT_EQ(pc::visible_text(""), "");
}

}  // namespace
