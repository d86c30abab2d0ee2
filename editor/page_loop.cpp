/*
 * Draws a page and moves the user through its fields. edit_pages runs edit_field on one field at a
 * time and uses the key it returns to leave, switch pages or pick the next index. The field values
 * live in the editor state's lines, so an edit shows at once in what save_config writes. The index
 * counts within the current page's table and has no meaning on the other page.
 */
#include <algorithm>

#include "editor/editor_driver.h"
#include "editor/field_input.h"
#include "editor/field_tables.h"
#include "editor/screen_cells.h"
#include "editor/screen_images.h"
#include "editor/stored_image.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/speaker.h"
#include "platform/machine.h"

namespace editor {

namespace {

constexpr std::string_view no_conversion = "NONE";

// Other keys that end a field move forward, apart from Esc and F2, which edit_pages handles first.
bool goes_back(int key) {
    return key == key_code::up || key == key_code::page_up || key == key_code::shift_tab;
}

std::string& line_value(Editor& editor, int line) {
    return cfg::line_text(editor.state.lines, line);
}

// The GIF resolution needs width, height and colours: three tones, then its help at once.
void refuse_gif_resolution(Editor& editor) {
    bios::Speaker& speaker = editor.machine.speaker();
    speaker.tone(450, 3);
    speaker.tone(250, 2);
    speaker.tone(80, 2);
    // The caller edits the same field again, and that input finds F1 waiting and opens the help
    // without a key press.
    editor.machine.keyboard().push_key(bios::keys::f1);
}

// The field after `index`; with no conversion format, the switch for converting other files is
// set to N and passed over.
int next_field(Editor& editor, int index) {
    const std::span<const FieldSpec> fields = page_fields(editor.state.page);
    if (fields[std::size_t(index)].line == cfg::line::convert_format &&
        line_value(editor, cfg::line::convert_format) == no_conversion) {
        // With NONE on page 2 the step goes from index 5 to 7, past convert_others at 6.
        const int skipped = field_index(editor.state.page, cfg::line::convert_others);
        const FieldSpec& others = fields[std::size_t(skipped)];
        std::string& value = line_value(editor, others.line);
        value.assign(1, 'N');
        write_text(editor.machine.video(), others.row, field_column, value,
                   editor.attrs.field_attr);
        return field_index(editor.state.page, cfg::line::comment_file);
    }
    // The last field leads back to the first: on page 1, index 18 gives 19 % 19 = 0.
    return (index + 1) % int(fields.size());
}

int previous_field(Editor& editor, int index) {
    const std::span<const FieldSpec> fields = page_fields(editor.state.page);
    // Mirrors the skip in next_field, so convert_others cannot be reached from either side while
    // the format is NONE.
    if (fields[std::size_t(index)].line == cfg::line::comment_file) {
        const bool skip = line_value(editor, cfg::line::convert_format) == no_conversion;
        return field_index(editor.state.page,
                           skip ? cfg::line::convert_format : cfg::line::convert_others);
    }
    // Adding the size first keeps the sum from going negative: on page 1, index 0 gives 18.
    return (index + int(fields.size()) - 1) % int(fields.size());
}

}  // namespace

bool gif_resolution_ok(std::string_view value) {
    if (value.empty()) return true;
    // 640x480 has one x and is refused; 640x480x256 has two and passes.
    return std::count_if(value.begin(), value.end(), [](char c) { return c == 'x' || c == 'X'; }) ==
           2;
}

void display_page(Editor& editor) {
    const ScreenImage image = editor.state.page == 1 ? ScreenImage::Page1 : ScreenImage::Page2;
    // The image must come before the values, which are written over it.
    draw_image(editor.machine, screen_image(image, editor.state.mono));
    for (const FieldSpec& spec : page_fields(editor.state.page)) {
        write_text(editor.machine.video(), spec.row, field_column, line_value(editor, spec.line),
                   editor.attrs.field_attr);
    }
}

void edit_pages(Editor& editor) {
    display_page(editor);
    int index = 0;
    for (;;) {
        const FieldSpec& spec = page_fields(editor.state.page)[std::size_t(index)];
        const int key = edit_field(editor, spec);
        // Esc is tested before the resolution, so it leaves even with a value that would be
        // refused.
        if (key == key_code::escape) return;
        // Stands before the F2 test, so a refused resolution also blocks the change of page.
        if (spec.line == cfg::line::gif_minimum &&
            !gif_resolution_ok(line_value(editor, spec.line))) {
            refuse_gif_resolution(editor);
            continue;
        }
        if (key == key_code::f2) {
            editor.state.page = editor.state.page == 1 ? 2 : 1;
            display_page(editor);
            // Needed because the pages differ in length: index 15 exists on page 1 but lies past
            // the 11 fields of page 2.
            index = 0;
        } else if (goes_back(key)) {
            index = previous_field(editor, index);
        } else {
            index = next_field(editor, index);
        }
    }
}

}  // namespace editor
