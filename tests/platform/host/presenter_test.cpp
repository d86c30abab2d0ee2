/*
 * Checks how the emulated text screen reaches the outside: as plain text written once at shutdown,
 * or as a live stream of escape sequences for a terminal. The tests put characters and attributes
 * straight into video memory, let a presenter or a whole machine write to a file, pipe or
 * pseudo-terminal, and read back what arrived. Where libvterm is available, the bytes are fed to
 * an emulated 25 by 80 terminal, so the expectations concern what a user would see and not the
 * exact sequences. The character table from code page 437 to UTF-8 is checked first, as the screen
 * expectations rest on it.
 */
#include "platform/host/presenter.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/bios/video.h"
#include "platform/host/cp437.h"
#include "tests/platform/bios/bios_machine.h"

#if SIEVER_HAVE_VTERM
#include <vterm.h>

#include "tests/support/utf8.h"
#endif

namespace {

using testing_bios::make_machine;
using testing_bios::read_file;
using testing_bios::settings_for;
using testing_bios::TempFolder;

// Writes around the Video interface, directly into text memory: two bytes a cell, the character
// and then its attribute, 80 cells a row. Row 1, column 0 is thus byte 160. Nothing checks bounds
// or wraps, so the caller keeps the text on the screen.
void put_text(bios::Video& video, int row, int column, const std::string& text,
              std::uint8_t attribute = 0x07) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t* cell = video.text() + (row * 80 + column + int(i)) * 2;
        cell[0] = std::uint8_t(text[i]);
        cell[1] = attribute;
    }
}

// Everything written to the read end of a pipe so far.
std::string drain(int fd) {
    std::string out;
    char buffer[4096];
    for (;;) {
        // The descriptor has to be non-blocking: an empty pipe then gives -1 and ends the loop,
        // where a blocking one would wait for ever while its writer stays open.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, std::size_t(n));
    }
    return out;
}

// Owns both ends for the length of a test. Declare it before the presenter that writes to it, so
// that the presenter is destroyed while its descriptor is still open.
struct Pipe {
    int read_end = -1, write_end = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        read_end = fds[0];
        write_end = fds[1];
    }
    ~Pipe() {
        ::close(read_end);
        ::close(write_end);
    }
};

TEST(Cp437, EveryCharacterIsOneCodePointOfItsOwn) {
    std::set<std::string> seen;
    for (int c = 0; c < 256; ++c) {
        const std::string_view glyph = host::cp437_to_utf8(std::uint8_t(c));
        ASSERT_FALSE(glyph.empty()) << c;
        // One UTF-8 sequence: a lead byte and as many continuation bytes as it announces.
        const unsigned char lead = std::uint8_t(glyph[0]);
        // The box character at BAh, for example, is E2 95 91 in UTF-8: the lead byte E2h lies
        // between E0h and F0h and announces three bytes.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        EXPECT_EQ(glyph.size(), length) << c;
        // Code 0 shows as a blank, just as 20h does, so it would be reported as a duplicate.
        if (c != 0x00) {
            EXPECT_TRUE(seen.insert(std::string(glyph)).second) << "twice: " << c;
        }
    }
    EXPECT_EQ(host::cp437_to_utf8(0x00), " ");
}

TEST(Cp437, KnownGlyphs) {
    const struct {
        std::uint8_t code;
        const char* utf8;
    } cases[] = {
        {0x01, "☺"}, {0x03, "♥"}, {0x10, "►"}, {0x1A, "→"},      {0x41, "A"}, {0x7F, "⌂"},
        {0x80, "Ç"}, {0x9B, "¢"}, {0xB0, "░"}, {0xB3, "│"},      {0xBA, "║"}, {0xBB, "╗"},
        {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"}, {0xD3, "╙"},      {0xD6, "╓"}, {0xB7, "╖"},
        {0xBD, "╜"}, {0xDB, "█"}, {0xDC, "▄"}, {0xDF, "▀"},      {0xE1, "ß"}, {0xE6, "µ"},
        {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    // The cast prints the code as a number; a std::uint8_t would be printed as a character.
    for (const auto& c : cases) EXPECT_EQ(host::cp437_to_utf8(c.code), c.utf8) << int(c.code);
    EXPECT_EQ(host::cp437_string_to_utf8("\xc9\xcd\xbb"), "╔═╗");
}

TEST(Presenter, FinalScreenIsTwentyFiveLinesWithoutTrailingBlanks) {
    TempFolder folder;
    const std::string screen = folder.file("screen.txt");
    // An ordinary file is no terminal, which makes this the case where the screen is written once
    // as text.
    const int fd = ::open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    pc::MachineSettings settings = settings_for(folder);
    settings.screen_fd = fd;
    auto machine = make_machine(settings);
    bios::Video& video = machine->video();
    put_text(video, 0, 0, "\xc9\xcd\xcd\xbb", 0x1F);
    put_text(video, 1, 0,
             "\xba"
             "Hi\xba   ");
    put_text(video, 2, 0, "\xc8\xcd\xcd\xbc");
    // The explicit length keeps the embedded NULs, where a plain literal would end at the first
    // one. All four cells after the x are trimmed, leaving two blanks and the x.
    put_text(video, 3, 2, std::string("x\0\0\xff ", 5));  // NUL and FFh are blanks too
    put_text(video, 24, 76, "end");
    machine->video().touch();
    machine->poll();
    // The screen has been changed and polled by now, so live output would already be in the file.
    EXPECT_EQ(read_file(screen), "") << "the text presenter writes only at the end";
    machine->shut_down();
    machine->shut_down();  // once only
    ::close(fd);
    std::string expected = "╔══╗\n║Hi║\n╚══╝\n  x\n";
    // Rows 4 to 23 give 20 empty lines; with the four above and the last row that makes 25.
    for (int row = 4; row < 24; ++row) expected += "\n";
    expected += std::string(76, ' ') + "end\n";
    EXPECT_EQ(read_file(screen), expected);
}

TEST(Presenter, AScreenFullOfBlanksIsTwentyFiveEmptyLines) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    // Calls the text conversion directly on a fresh machine's screen: the blank rows keep their
    // line ends, even at the bottom.
    EXPECT_EQ(host::final_screen_text(machine->video().text()), std::string(25, '\n'));
}

TEST(Presenter, ATerminalGetsTheScreenLive) {
    // The slave end of a pseudo-terminal counts as a terminal, so the machine presents live. What
    // it writes is read from the master, set non-blocking because drain() relies on that.
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    TempFolder folder;
    pc::MachineSettings settings = settings_for(folder);
    settings.screen_fd = slave;
    auto machine = make_machine(settings);
    put_text(machine->video(), 0, 0, "Live");
    machine->poll();
    // Read before shut_down(), so the text can only have come from the live output and not from a
    // final screen.
    const std::string shown = drain(master);
    EXPECT_NE(shown.find("Live"), std::string::npos);
    machine->shut_down();
    ::close(slave);
    ::close(master);
}

#if SIEVER_HAVE_VTERM

// A terminal emulator fed with what the presenter writes.
class Terminal {
public:
    // UTF-8 has to be on before any bytes are fed, or multi-byte glyphs would be taken apart. The
    // screen object belongs to the VTerm and goes with vterm_free, so the destructor frees nothing
    // else.
    Terminal() : vt_(vterm_new(25, 80)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_reset(screen_, 1);
    }
    ~Terminal() { vterm_free(vt_); }
    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }
    // The UTF-8 text of one cell.
    std::string text(int row, int column) const {
        const VTermScreenCell c = cell(row, column);
        // A cell never written to holds 0 as its first character and is read as a blank.
        return test_support::utf8_of(c.chars[0] ? c.chars[0] : ' ');
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }

private:
    VTerm* vt_;
    VTermScreen* screen_;
};

// Gives -1 for a colour stored as RGB, which can match no expected palette number.
int colour_index(const VTermColor& colour) {
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

TEST(Presenter, TheTerminalShowsEveryCellAndOnlyChangesAfterwards) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    bios::Video& video = machine->video();
    // Every character once, in every attribute's foreground and background.
    for (int i = 0; i < 256; ++i) {
        // The 256 cells start at row 2 and fill three rows and 16 columns of a fourth, leaving the
        // corners free for the later steps.
        std::uint8_t* cell = video.text() + (2 * 80 + i) * 2;
        cell[0] = std::uint8_t(i);
        // The background takes three bits only, because bit 7 means blinking. For i = 9Bh the
        // foreground is 11 and the background 9 % 8 = 1, giving attribute 1Bh.
        cell[1] = std::uint8_t((i % 16) | ((i / 16 % 8) << 4));
    }
    video.set_cursor(20, 33);
    Pipe pipe;
    auto presenter = host::make_terminal_presenter(video, pipe.write_end);
    Terminal terminal;
    presenter->refresh();
    terminal.feed(drain(pipe.read_end));
    // PC colour -> ANSI colour number.
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int i = 0; i < 256; ++i) {
        const int row = 2 + i / 80, column = i % 80;
        SCOPED_TRACE(i);
        EXPECT_EQ(terminal.text(row, column), host::cp437_to_utf8(std::uint8_t(i)));
        const VTermScreenCell c = terminal.cell(row, column);
        EXPECT_EQ(colour_index(c.fg), ansi[i % 16]);
        EXPECT_EQ(colour_index(c.bg), ansi[i / 16 % 8]);
    }
    EXPECT_EQ(terminal.cursor().row, 20);
    EXPECT_EQ(terminal.cursor().col, 33);

    // Nothing changed: nothing is sent.
    presenter->refresh();
    EXPECT_EQ(drain(pipe.read_end), "");

    // One cell and the cursor changed: a short update.
    put_text(video, 24, 79, "\xdb", 0x8E);
    video.set_cursor(0, 0);
    presenter->refresh();
    const std::string update = drain(pipe.read_end);
    // The bound leaves room for a few sequences and one glyph, far less than sending 2000 cells
    // again.
    EXPECT_LT(update.size(), 60u) << update;
    terminal.feed(update);
    EXPECT_EQ(terminal.text(24, 79), "█");
    EXPECT_EQ(colour_index(terminal.cell(24, 79).fg), 11);  // bright yellow
    EXPECT_TRUE(terminal.cell(24, 79).attrs.blink);
    // The character 41h is number 65 in the run that began at row 2, hence column 65.
    EXPECT_EQ(terminal.text(2, 65), "A");  // the rest stays, nothing scrolled
    EXPECT_EQ(terminal.cursor().row, 0);

    // A full repaint draws everything again, over whatever a child left there.
    terminal.feed("\x1b[2J");
    presenter->repaint();
    terminal.feed(drain(pipe.read_end));
    EXPECT_EQ(terminal.text(2, 65), "A");
    EXPECT_EQ(terminal.text(24, 79), "█");
}

TEST(Presenter, MonochromeAttributesOnTheTerminal) {
    TempFolder folder;
    // On the monochrome adapter the attribute bits are not colours: 01h means underlined, where a
    // colour screen would show blue, and 70h means reversed.
    auto machine = make_machine(settings_for(folder, {{"DOS_VIDEO", "mda"}}));
    bios::Video& video = machine->video();
    put_text(video, 0, 0, "N", 0x07);
    put_text(video, 0, 1, "B", 0x0F);
    put_text(video, 0, 2, "U", 0x01);
    put_text(video, 0, 3, "R", 0x70);
    Pipe pipe;
    auto presenter = host::make_terminal_presenter(video, pipe.write_end);
    Terminal terminal;
    presenter->refresh();
    terminal.feed(drain(pipe.read_end));
    EXPECT_EQ(colour_index(terminal.cell(0, 0).fg), 7);
    EXPECT_EQ(colour_index(terminal.cell(0, 0).bg), 0);
    EXPECT_EQ(colour_index(terminal.cell(0, 1).fg), 15);
    EXPECT_TRUE(terminal.cell(0, 2).attrs.underline);
    // Reversed text has to arrive as colour 0 on colour 7.
    EXPECT_EQ(colour_index(terminal.cell(0, 3).fg), 0);
    EXPECT_EQ(colour_index(terminal.cell(0, 3).bg), 7);
}

TEST(Presenter, CursorShapeAndVisibility) {
    TempFolder folder;
    auto machine = make_machine(settings_for(folder));
    bios::Video& video = machine->video();
    Pipe pipe;
    auto presenter = host::make_terminal_presenter(video, pipe.write_end);
    presenter->refresh();
    // The sequence ending in "3 q" selects an underline cursor and "1 q" a block. "?25h" shows the
    // cursor and "?25l" hides it.
    EXPECT_NE(drain(pipe.read_end).find("\x1b[3 q"), std::string::npos) << "underline";
    video.set_cursor_shape(0, 7);
    presenter->refresh();
    const std::string block = drain(pipe.read_end);
    EXPECT_NE(block.find("\x1b[1 q"), std::string::npos) << "block";
    EXPECT_NE(block.find("\x1b[?25h"), std::string::npos);
    // Bit 5 of the start line hides the cursor, whatever the end line says.
    video.set_cursor_shape(0x20, 7);
    presenter->refresh();
    const std::string hidden = drain(pipe.read_end);
    EXPECT_NE(hidden.find("\x1b[?25l"), std::string::npos);
    EXPECT_EQ(hidden.find("\x1b[?25h"), std::string::npos);
    // Called while the cursor is hidden, so showing it again has to come from finish() itself.
    presenter->finish();
    const std::string end = drain(pipe.read_end);
    EXPECT_NE(end.find("\x1b[?25h"), std::string::npos) << "the cursor is given back";
    EXPECT_NE(end.find("\x1b[?7h"), std::string::npos) << "wrapping is turned on again";
}

// The programs end with the cursor where they placed it, often on the last row: giving the
// terminal back scrolls nothing away, not even on a terminal of exactly 25 rows.
TEST(Presenter, FinishingScrollsNothing) {
    // Row 24 is the critical case, since a line feed there would scroll the screen; row 12 shows
    // that the cursor also stays put elsewhere.
    for (const int cursor_row : {24, 12}) {
        SCOPED_TRACE(cursor_row);
        TempFolder folder;
        auto machine = make_machine(settings_for(folder));
        bios::Video& video = machine->video();
        put_text(video, 0, 0, "TOP ROW", 0x07);
        put_text(video, 24, 0, "BOTTOM ROW", 0x07);
        video.set_cursor(cursor_row, 0);
        Pipe pipe;
        auto presenter = host::make_terminal_presenter(video, pipe.write_end);
        Terminal terminal;
        presenter->refresh();
        presenter->finish();
        // The output of refresh() and finish() is fed in one go, so the emulator shows the state
        // the user is left with.
        terminal.feed(drain(pipe.read_end));
        EXPECT_EQ(terminal.text(0, 0) + terminal.text(0, 1) + terminal.text(0, 2), "TOP");
        EXPECT_EQ(terminal.text(24, 0), "B");
        EXPECT_EQ(terminal.cursor().row, cursor_row);
        EXPECT_EQ(terminal.cursor().col, 0);
    }
}

#endif

}  // namespace
