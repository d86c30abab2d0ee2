// The live presenter: keeps the terminal showing the text memory. Only the cells that changed
// since the last refresh are sent; the terminal's autowrap is off so that the last cell of the
// screen never scrolls it.

#include <signal.h>
#include <sys/ioctl.h>

#include <string>

#include "platform/host/cp437.h"
#include "platform/host/presenter.h"
#include "platform/host/terminal_guard.h"

namespace host {

namespace {

// PC colour number -> ANSI colour number (the PC counts blue, green, red; ANSI red, green, blue).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int value) {
    out += std::to_string(value);
}

// The SGR sequence for a PC attribute.
std::string attribute_sgr(std::uint8_t attribute, bool monochrome) {
    std::string sgr = "\x1b[0;";
    const bool blink = attribute & 0x80;
    if (!monochrome) {
        const int foreground = attribute & 0x0F;
        const int background = (attribute >> 4) & 0x07;
        append_number(
            sgr, foreground < 8 ? 30 + ansi_colour[foreground] : 90 + ansi_colour[foreground - 8]);
        sgr += ';';
        append_number(sgr, 40 + ansi_colour[background]);
    } else if ((attribute & 0x77) == 0x70) {
        sgr += "30;47";  // reverse video
    } else if ((attribute & 0x77) == 0x00) {
        sgr += "30;40";  // invisible
    } else {
        sgr += (attribute & 0x08) ? "97;40" : "37;40";
        if ((attribute & 0x07) == 0x01) sgr += ";4";  // underline
    }
    if (blink) sgr += ";5";
    sgr += 'm';
    return sgr;
}

// Set by SIGWINCH: the terminal's size is looked at again at the next refresh.
volatile sig_atomic_t terminal_resized = 1;

void note_resize(int) {
    terminal_resized = 1;
}

void watch_resizes() {
    struct sigaction action {};
    action.sa_handler = note_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, nullptr);
}

// What a terminal too small for the screen shows instead, until it is made larger.
std::string too_small_text(const winsize& size) {
    return "\x1b[0m\x1b[2J\x1b[H\x1b[?25lThis program needs a terminal of " +
           std::to_string(bios::screen_columns) + " x " + std::to_string(bios::screen_rows) +
           "; this one is " + std::to_string(size.ws_col) + " x " + std::to_string(size.ws_row) +
           ".\r\nMake it larger to go on.";
}

void append_position(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, column + 1);
    out += 'H';
}

class TerminalPresenter : public Presenter {
public:
    TerminalPresenter(bios::Video& video, int fd) : video_(video), fd_(fd) { watch_resizes(); }
    ~TerminalPresenter() override {
        if (guarded_) unguard_screen();
    }

    void refresh() override {
        if (broken_ || !check_size()) return;
        const ScreenState state = capture_screen(video_);
        if (!full_ && state == shown_) return;
        std::string out;
        if (!guarded_) {
            guard_screen(fd_);
            guarded_ = true;
        }
        if (full_) out += "\x1b[?7l\x1b[0m\x1b[2J";
        out += "\x1b[?25l";
        draw_cells(state, out);
        draw_cursor(state, out);
        full_ = false;
        shown_ = state;
        if (!write_all(fd_, out)) broken_ = true;
    }

    void repaint() override {
        full_ = true;
        refresh();
    }

    void finish() override {
        refresh();
        if (broken_) return;
        // Give the terminal back as it was: wrapping on, cursor shown in its usual shape, left
        // where the program placed it. A line feed there would scroll the top row away on a
        // terminal of 25 rows.
        write_all(fd_, "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h");
        if (guarded_) unguard_screen();
        broken_ = true;
    }

    void ring() override {
        if (!broken_) write_all(fd_, "\a");
    }

    bool showing() override { return broken_ || check_size(); }

private:
    // Whether the terminal can show the whole screen. A size change draws everything anew;
    // a terminal too small gets a line saying so instead (a terminal that tells no size is
    // taken to be large enough).
    bool check_size() {
        if (!terminal_resized) return !too_small_;
        terminal_resized = 0;
        winsize size{};
        const bool known = ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0;
        const bool too_small =
            known && (size.ws_col < bios::screen_columns || size.ws_row < bios::screen_rows);
        if (too_small) {
            if (!guarded_) {
                guard_screen(fd_);
                guarded_ = true;
            }
            if (!write_all(fd_, too_small_text(size))) broken_ = true;
        }
        too_small_ = too_small;
        full_ = true;
        return !too_small_;
    }

    void draw_cells(const ScreenState& state, std::string& out) {
        int attribute = -1;
        for (int row = 0; row < bios::screen_rows; ++row) {
            int next_column = -1;  // column the terminal's cursor stands at, -1 unknown
            for (int column = 0; column < bios::screen_columns; ++column) {
                const int at = (row * bios::screen_columns + column) * 2;
                const bool changed = full_ || state.monochrome != shown_.monochrome ||
                                     state.cells[at] != shown_.cells[at] ||
                                     state.cells[at + 1] != shown_.cells[at + 1];
                if (!changed) continue;
                if (next_column != column) append_position(out, row, column);
                if (state.cells[at + 1] != attribute) {
                    attribute = state.cells[at + 1];
                    out += attribute_sgr(std::uint8_t(attribute), state.monochrome);
                }
                out += cp437_to_utf8(state.cells[at]);
                next_column = column + 1;
            }
        }
    }

    void draw_cursor(const ScreenState& state, std::string& out) {
        if (!state.cursor_visible) return;
        append_position(out, state.cursor_row, state.cursor_column);
        // Blinking block or blinking underline, as the PC's cursor blinks.
        if (full_ || state.cursor_block != shown_.cursor_block || !shown_.cursor_visible) {
            out += state.cursor_block ? "\x1b[1 q" : "\x1b[3 q";
        }
        out += "\x1b[?25h";
    }

    bios::Video& video_;
    int fd_;
    ScreenState shown_;
    bool full_ = true;
    bool broken_ = false;
    bool guarded_ = false;
    bool too_small_ = false;
};

}  // namespace

std::unique_ptr<Presenter> make_terminal_presenter(bios::Video& video, int fd) {
    return std::make_unique<TerminalPresenter>(video, fd);
}

}  // namespace host
