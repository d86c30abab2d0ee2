/*
 * Ends the editor's run: it clears the lower screen, returns DOS to the starting drive and
 * directory, draws a red box with the outcome and the file's path, and yields the exit code. Each
 * message is shortened by fitted if need be and centred by write_inside, which keeps it within the
 * frame.
 */
#include <string>

#include "editor/editor_driver.h"
#include "editor/screen_cells.h"
#include "platform/bios/video.h"
#include "platform/console.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"

namespace editor {

namespace {

constexpr std::uint8_t cleared_attr = 0x07;
constexpr std::uint8_t frame_attr = 0x40;      // black on red
constexpr std::uint8_t highlight_attr = 0x4C;  // light red on red: the lit top and left edges
constexpr std::uint8_t message_attr = 0x4F;    // white on red
constexpr std::uint8_t alarm_attr = 0x4E;      // yellow on red

constexpr int frame_top = 9;
constexpr int frame_bottom = 13;
constexpr int frame_left = 24;
constexpr int frame_right = 55;
constexpr int inside_left = frame_left + 1;
// Columns 25 to 54: 55 - 24 - 1 = 30 characters.
constexpr int inside_width = frame_right - frame_left - 1;

void restore_start_directory(Editor& editor) {
    const std::string& start = editor.state.start_dir;
    if (start.empty()) return;
    dos::DosFiles& files = editor.machine.files();
    // Drives count from 0 for A, so C gives 2; the letter must be upper case for the subtraction
    // to hold.
    files.set_current_drive(start[0] - 'A');
    files.change_directory(start);
}

// A path that does not fit the frame keeps its end, where the file name is.
std::string fitted(const std::string& text) {
    if (int(text.size()) <= inside_width) return text;
    // Three dots and the last 27 characters fill the 30 exactly.
    return "..." + text.substr(text.size() - std::size_t(inside_width - 3));
}

void write_inside(bios::Video& video, int row, const std::string& text, std::uint8_t attribute) {
    const std::string shown = fitted(text);
    // An odd remainder goes to the right: 13 characters leave 17, so 8 blanks stand before the
    // text and 9 after it, and it starts at column 33.
    write_text(video, row, inside_left + (inside_width - int(shown.size())) / 2, shown, attribute);
}

}  // namespace

int closing_screen(Editor& editor, ClosingOutcome outcome) {
    bios::Video& video = editor.machine.video();
    clear_rows(video, 5, 24, cleared_attr);
    restore_start_directory(editor);

    draw_frame(video, frame_top, frame_left, frame_bottom, frame_right, frame_attr);
    for (int row = frame_top; row <= frame_bottom; ++row) {
        paint_cells(video, row, frame_left - 1, 1, frame_attr);
        paint_cells(video, row, frame_right + 1, 1, frame_attr);
        paint_cells(video, row, frame_left, 1, highlight_attr);
    }
    // 31 cells, columns 24 to 54, so the top right corner keeps frame_attr.
    paint_cells(video, frame_top, frame_left, frame_right - frame_left, highlight_attr);

    for (int row = frame_top + 1; row < frame_bottom; ++row) {
        write_text(video, row, inside_left, std::string(std::size_t(inside_width), ' '),
                   message_attr);
    }
    write_inside(video, frame_top + 1,
                 std::string(program_name) + " " + std::string(program_version), message_attr);
    switch (outcome) {
        case ClosingOutcome::Saved:
            write_inside(video, frame_top + 2, "Configuration saved:", message_attr);
            write_inside(video, frame_top + 3, editor.state.config_path, message_attr);
            break;
        case ClosingOutcome::NotSaved:
            write_inside(video, frame_top + 2, "Aborted: nothing was saved.", message_attr);
            write_inside(video, frame_top + 3, editor.state.config_path, message_attr);
            break;
        case ClosingOutcome::SaveFailed:
            // Exactly 30 characters, the inside width; a longer text would lose its beginning to
            // the dots.
            write_inside(video, frame_top + 2, "ERROR: NOT saved! Cannot write", alarm_attr);
            write_inside(video, frame_top + 3, editor.state.config_path, alarm_attr);
            break;
    }

    // Row 13 is the frame's bottom, so the line feed puts the cursor on row 14; the attributes are
    // reset before it.
    editor.machine.console().write("\x1b[13H\x1b[0m\r\n");
    return outcome == ClosingOutcome::SaveFailed ? 1 : 0;
}

}  // namespace editor
