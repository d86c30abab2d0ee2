/*
 * Keeps one copy of the screen for messages that cover it for a while, and provides the key prompt
 * and tone they use. A second save_screen replaces the first copy, so each save needs its restore
 * before the next one.
 */
#include "editor/screen_services.h"

#include <algorithm>

#include "editor/screen_cells.h"
#include "platform/bios/speaker.h"
#include "platform/bios/video.h"
#include "platform/console.h"
#include "platform/machine.h"

namespace editor {

namespace {

constexpr int prompt_row_offset = 2;
constexpr int prompt_column = 33;
constexpr std::uint8_t cleared_attr = 0x0F;

}  // namespace

void save_screen(Editor& editor) {
    bios::Video& video = editor.machine.video();
    std::copy_n(video.text(), editor.saved.cells.size(), editor.saved.cells.begin());
    // The cursor's shape is kept but not its position, so code that needs the old position must
    // set it again.
    editor.saved.cursor_start_line = video.cursor_start_line();
    editor.saved.cursor_end_line = video.cursor_end_line();
}

void restore_screen(Editor& editor) {
    bios::Video& video = editor.machine.video();
    std::copy(editor.saved.cells.begin(), editor.saved.cells.end(), video.text());
    video.set_cursor_shape(editor.saved.cursor_start_line, editor.saved.cursor_end_line);
    video.touch();
}

void press_a_key(Editor& editor) {
    bios::Video& video = editor.machine.video();
    // Rows count from 0 here: from row 12 the prompt goes to 14, and near the bottom it stops at
    // the last row.
    video.set_cursor(std::min(video.cursor_row() + prompt_row_offset, bios::screen_rows - 1),
                     prompt_column - 1);
    editor.machine.console().write("\x1b[1;31mPress a Key...");
    read_editor_key(editor.machine);
    // This wipes the message along with the prompt; callers that want the old screen back must
    // restore it.
    clear_rows(video, 5, 24, cleared_attr);
}

void sound(Editor& editor, int hz, int ticks) {
    editor.machine.speaker().tone(hz, ticks);
}

}  // namespace editor
