#include "tester/screen/video_cells.h"

#include "platform/bios/video.h"
#include "platform/host/presenter.h"
#include "platform/machine.h"

namespace screen {

namespace {

// The cursor shapes the BIOS sets with the mode; bit 5 of the start line hides the cursor.
constexpr int colour_cursor_start = 6;
constexpr int colour_cursor_end = 7;
constexpr int mono_cursor_start = 11;
constexpr int mono_cursor_end = 12;
constexpr int hidden_cursor_start = 0x20;

// A retrace wait gives up after this many status reads (a port that never toggles).
constexpr int retrace_reads_limit = 10000;

}  // namespace

VideoCells::VideoCells(pc::Machine& machine) : machine_(machine) {}

std::uint8_t* VideoCells::cells() {
    return machine_.video().text();
}

void VideoCells::changed() {
    machine_.video().touch();
    machine_.poll();
}

int VideoCells::cursor_row() const {
    return machine_.video().cursor_row();
}

int VideoCells::cursor_column() const {
    return machine_.video().cursor_column();
}

void VideoCells::place_cursor(int row, int column) {
    machine_.video().set_cursor(row, column);
}

int VideoCells::cursor_start_line() const {
    return machine_.video().cursor_start_line();
}

int VideoCells::cursor_end_line() const {
    return machine_.video().cursor_end_line();
}

void VideoCells::set_cursor_shape(int start_line, int end_line) {
    machine_.video().set_cursor_shape(start_line, end_line);
}

void VideoCells::set_cursor_visible(bool visible) {
    bios::Video& video = machine_.video();
    if (!visible) {
        video.set_cursor_shape(hidden_cursor_start, 0);
    } else if (video.monochrome()) {
        video.set_cursor_shape(mono_cursor_start, mono_cursor_end);
    } else {
        video.set_cursor_shape(colour_cursor_start, colour_cursor_end);
    }
}

bool VideoCells::snowy() const {
    return machine_.video().adapter() == bios::Adapter::Cga;
}

// Waits out a retrace under way, then for the next one to begin: the access that follows
// falls into the retrace, when the CGA does not show snow.
void VideoCells::wait_for_retrace() {
    bios::Video& video = machine_.video();
    auto in_retrace = [&video](bool& decoded) {
        const auto status = video.read_port(bios::colour_status_port);
        decoded = status.has_value();
        return decoded && (*status & bios::status::display_disabled) != 0;
    };
    bool decoded = true;
    int reads = 0;
    while (in_retrace(decoded) && ++reads < retrace_reads_limit) {
    }
    while (decoded && !in_retrace(decoded) && ++reads < retrace_reads_limit) {
    }
}

void VideoCells::repaint() {
    machine_.video().touch();
    machine_.presenter().repaint();
}

}  // namespace screen
