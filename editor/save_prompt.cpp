/*
 * Asks what to do with the edited lines and writes them to the file. save_prompt only returns the
 * answer; run_editor acts on it, calling save_config or going back to the pages. The prompt draws
 * over the page without saving it, so going on relies on edit_pages drawing the page again.
 */
#include "common/config_file.h"
#include "editor/editor_driver.h"
#include "editor/screen_cells.h"
#include "editor/screen_images.h"
#include "editor/stored_image.h"
#include "platform/bios/video.h"
#include "platform/console.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"

namespace editor {

namespace {

constexpr std::uint8_t cleared_attr = 0x0F;
constexpr std::uint8_t default_answer_colour = 0x4E;  // yellow on red
constexpr std::uint8_t default_answer_mono = 0x74;    // red on light gray
// Keys 1 to 12 (and every extended key) are no answer.
constexpr int lowest_answer = 13;

}  // namespace

PromptAnswer save_prompt(Editor& editor) {
    bios::Video& video = editor.machine.video();
    clear_rows(video, 1, 25, cleared_attr);
    draw_image(editor.machine, screen_image(ScreenImage::HelpFrame, editor.state.mono));
    // Must follow the image, since it blanks whatever that put in the last two rows.
    clear_rows(video, 24, 25, cleared_attr);

    video.set_cursor(11, 6);
    editor.machine.console().write(
        "\x1b[0;1;33;40m(S)ave the Configuration, (C)ontinue Editing or (A)bort (S/c/a)? ");
    // Shows the default answer where the cursor stands after the question; the cursor counts from
    // 0, put_cell from 1.
    put_cell(video, video.cursor_row() + 1, video.cursor_column() + 1, 'S',
             editor.state.mono ? default_answer_mono : default_answer_colour);

    int key = 0;
    do {
        // Extended keys are negative codes, so this one comparison rejects them too.
        key = read_editor_key(editor.machine);
    } while (key < lowest_answer);
    if (key == 'c' || key == 'C') return PromptAnswer::Continue;
    if (key == 'a' || key == 'A') return PromptAnswer::Abort;
    // Any other accepted key saves, Enter (13) and Esc (27) included.
    return PromptAnswer::Save;
}

dos::Error save_config(Editor& editor) {
    return cfg::write_config_lines(editor.machine.files(), editor.state.config_path,
                                   editor.state.lines);
}

}  // namespace editor
