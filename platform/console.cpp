// The console driver behind DOS standard output. It understands what ANSI.SYS understands:
//
//   ESC[r;cH  ESC[r;cf   cursor position (1-based; missing or 0 means 1)
//   ESC[nA ESC[nB        cursor up / down n rows, stopping at the edge
//   ESC[nC ESC[nD        cursor forward / back n columns, stopping at the edge
//   ESC[s  ESC[u         save / restore the cursor position
//   ESC[2J               erase the screen in the current colours and home the cursor
//                        (0J and 1J erase from / up to the cursor)
//   ESC[K                erase to the end of the line (1K from its start, 2K all of it)
//   ESC[...m             colours: 0 reset, 1 bright, 4 underline (monochrome), 5 blink,
//                        7 reverse, 8 hidden, 22/24/25/27/28 undo them, 30-37 foreground,
//                        40-47 background, 39/49 their defaults
//   ESC[=nh ESC[=nl      screen modes: accepted and ignored
//   ESC[6n               cursor position report: "ESC[rr;ccR" and CR typed into the keyboard
//                        buffer, as far as it has room
//   ESC[...p             key reassignment: ignored, output must never redefine the keyboard
//   CR LF BS TAB BEL     carriage return, line feed, back space, tab stops every 8 columns,
//                        a beep; every other byte is drawn as its CP437 glyph.
//
// Writing into the last column wraps to the next row; a line feed on the bottom row scrolls
// the screen up one row, the new row blank in the current colours.

#include "platform/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ansi_parser.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/speaker.h"
#include "platform/bios/video.h"
#include "platform/host/output.h"
#include "platform/host/presenter.h"
#include "platform/machine.h"

namespace pc {

namespace {

constexpr int last_row = bios::screen_rows - 1;
constexpr int last_column = bios::screen_columns - 1;
// ANSI colour number -> PC colour number.
constexpr std::uint8_t pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rendition {
    int foreground = 7;
    int background = 0;
    bool bright = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool hidden = false;
};

// The executor: one small operation per sequence, over the text memory as cell model.
class ConsoleExecutor : public AnsiExecutor {
public:
    explicit ConsoleExecutor(Machine& machine) : machine_(machine) {}

    void print(std::uint8_t character) override {
        bios::Video& video = machine_.video();
        const int row = video.cursor_row();
        const int column = video.cursor_column();
        put_cell(row, column, character);
        if (column == last_column) {
            video.set_cursor(row, 0);
            line_feed();
        } else {
            video.set_cursor(row, column + 1);
        }
    }

    void control(std::uint8_t character) override {
        bios::Video& video = machine_.video();
        switch (character) {
            case '\r':
                video.set_cursor(video.cursor_row(), 0);
                break;
            case '\n':
                line_feed();
                break;
            case '\b':
                video.set_cursor(video.cursor_row(), std::max(0, video.cursor_column() - 1));
                break;
            case '\t':
                do print(' ');
                while (video.cursor_column() % 8 != 0);
                break;
            case '\a':
                machine_.speaker().beep();
                break;
            default:
                break;
        }
    }

    void sequence(const AnsiSequence& s) override {
        if (s.private_mark) return;  // screen modes and the like
        switch (s.final) {
            case 'H':
            case 'f':
                cursor_position(s.param(0, 1), s.param(1, 1));
                break;
            case 'A':
                cursor_move(-s.param(0, 1), 0);
                break;
            case 'B':
                cursor_move(s.param(0, 1), 0);
                break;
            case 'C':
                cursor_move(0, s.param(0, 1));
                break;
            case 'D':
                cursor_move(0, -s.param(0, 1));
                break;
            case 's':
                save_cursor();
                break;
            case 'u':
                restore_cursor();
                break;
            case 'J':
                erase_in_display(s.param(0, 0));
                break;
            case 'K':
                erase_in_line(s.param(0, 0));
                break;
            case 'm':
                select_graphic_rendition(s);
                break;
            case 'n':
                if (s.param(0, 0) == 6) device_status_report();
                break;
            default:
                break;
        }
    }

private:
    std::uint8_t attribute() const {
        int foreground = rendition_.foreground;
        int background = rendition_.background;
        if (rendition_.reverse) std::swap(foreground, background);
        if (rendition_.hidden) foreground = background;
        if (rendition_.underline && machine_.video().monochrome() && !rendition_.reverse) {
            foreground = 1;
        }
        return std::uint8_t((rendition_.blink ? 0x80 : 0) | (background << 4) |
                            (rendition_.bright ? 0x08 : 0) | foreground);
    }

    std::uint8_t* cell(int row, int column) {
        return machine_.video().text() + (row * bios::screen_columns + column) * 2;
    }

    void put_cell(int row, int column, std::uint8_t character) {
        std::uint8_t* c = cell(row, column);
        c[0] = character;
        c[1] = attribute();
    }

    void blank_cells(int row, int from_column, int to_column) {
        for (int column = from_column; column <= to_column; ++column) put_cell(row, column, ' ');
    }

    void line_feed() {
        bios::Video& video = machine_.video();
        const int row = video.cursor_row();
        if (row < last_row) {
            video.set_cursor(row + 1, video.cursor_column());
            return;
        }
        const int row_bytes = bios::screen_columns * 2;
        std::memmove(cell(0, 0), cell(1, 0), std::size_t(last_row * row_bytes));
        blank_cells(last_row, 0, last_column);
    }

    void cursor_position(int row, int column) {
        machine_.video().set_cursor(std::min(row, bios::screen_rows) - 1,
                                    std::min(column, bios::screen_columns) - 1);
    }

    void cursor_move(int rows, int columns) {
        bios::Video& video = machine_.video();
        video.set_cursor(std::clamp(video.cursor_row() + rows, 0, last_row),
                         std::clamp(video.cursor_column() + columns, 0, last_column));
    }

    void save_cursor() {
        saved_row_ = machine_.video().cursor_row();
        saved_column_ = machine_.video().cursor_column();
    }

    void restore_cursor() { machine_.video().set_cursor(saved_row_, saved_column_); }

    void erase_in_display(int how) {
        bios::Video& video = machine_.video();
        const int row = video.cursor_row();
        const int column = video.cursor_column();
        if (how == 0) {
            blank_cells(row, column, last_column);
            for (int r = row + 1; r <= last_row; ++r) blank_cells(r, 0, last_column);
        } else if (how == 1) {
            for (int r = 0; r < row; ++r) blank_cells(r, 0, last_column);
            blank_cells(row, 0, column);
        } else if (how == 2) {
            for (int r = 0; r <= last_row; ++r) blank_cells(r, 0, last_column);
            video.set_cursor(0, 0);
        }
    }

    void erase_in_line(int how) {
        bios::Video& video = machine_.video();
        const int row = video.cursor_row();
        const int column = video.cursor_column();
        if (how == 0) blank_cells(row, column, last_column);
        if (how == 1) blank_cells(row, 0, column);
        if (how == 2) blank_cells(row, 0, last_column);
    }

    void device_status_report() {
        const bios::Video& video = machine_.video();
        char report[32];
        std::snprintf(report, sizeof report, "\x1b[%02d;%02dR\r", video.cursor_row() + 1,
                      video.cursor_column() + 1);
        for (const char* c = report; *c; ++c) {
            if (!machine_.keyboard().push_key(bios::ascii_key(std::uint8_t(*c)))) break;
        }
    }

    void select_graphic_rendition(const AnsiSequence& s) {
        if (s.count == 0) rendition_ = Rendition{};
        for (int i = 0; i < s.count; ++i) {
            const int p = s.params[std::size_t(i)];
            if (p == 0)
                rendition_ = Rendition{};
            else if (p == 1)
                rendition_.bright = true;
            else if (p == 4)
                rendition_.underline = true;
            else if (p == 5)
                rendition_.blink = true;
            else if (p == 7)
                rendition_.reverse = true;
            else if (p == 8)
                rendition_.hidden = true;
            else if (p == 22)
                rendition_.bright = false;
            else if (p == 24)
                rendition_.underline = false;
            else if (p == 25)
                rendition_.blink = false;
            else if (p == 27)
                rendition_.reverse = false;
            else if (p == 28)
                rendition_.hidden = false;
            else if (p >= 30 && p <= 37)
                rendition_.foreground = pc_colour[p - 30];
            else if (p == 39)
                rendition_.foreground = 7;
            else if (p >= 40 && p <= 47)
                rendition_.background = pc_colour[p - 40];
            else if (p == 49)
                rendition_.background = 0;
        }
    }

    Machine& machine_;
    Rendition rendition_;
    int saved_row_ = 0;
    int saved_column_ = 0;
};

}  // namespace

struct Console::State {
    explicit State(Machine& machine) : executor(machine), parser(executor) {}
    ConsoleExecutor executor;
    AnsiParser parser;
    std::string log_path;
    host::AppendFile log;
};

Console::Console(Machine& machine) : machine_(machine), state_(new State(machine)) {
    const auto& env = machine.settings().environment;
    const auto it = env.find("DOS_CONSOLE_LOG");
    if (it != env.end()) state_->log_path = it->second;
}

Console::~Console() {
    delete state_;
}

void Console::write(std::string_view bytes) {
    if (!state_->log_path.empty() && !state_->log.is_open() &&
        !state_->log.open(state_->log_path)) {
        state_->log_path.clear();  // not recorded, as without a log
    }
    state_->log.write(bytes);
    for (const char c : bytes) state_->parser.feed(std::uint8_t(c));
    machine_.video().touch();
    machine_.poll();
}

}  // namespace pc
