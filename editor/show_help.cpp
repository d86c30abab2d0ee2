/*
 * Shows one help entry over the frame image, with the cursor hidden until a key comes. The cursor
 * shape is held in local variables, apart from the screen copy the caller keeps.
 */
#include "editor/help.h"
#include "platform/bios/video.h"
#include "platform/machine.h"

namespace editor {

namespace {

constexpr int hidden_cursor_start = 0x20;  // start line bit 5: no cursor

}  // namespace

void show_help(pc::Machine& machine, const HelpDisplay& display, std::string_view help_text,
               int item, const std::function<void()>& wait_for_key) {
    bios::Video& video = machine.video();
    draw_image(machine, display.frame);
    const int start_line = video.cursor_start_line();
    const int end_line = video.cursor_end_line();
    video.set_cursor_shape(hidden_cursor_start, 0);

    const HelpEntry entry = find_help_entry(help_text, item);
    if (entry.found) {
        paint_help_entry(video.text(), entry, display.field_attr, display.help_attr);
        video.touch();
        wait_for_key();
    }
    // Reached with or without an entry, so the cursor comes back in both cases.
    video.set_cursor_shape(start_line, end_line);
}

}  // namespace editor
