/*
 * Edits one configuration line in place on the screen. The value is padded to its field, handed to
 * edit_line, then trimmed, given its backslash form and checked, and the loop repeats until the
 * check accepts it or Escape leaves. The text lives in the editor's shared lines, so changes take
 * effect there at once.
 */
#include "editor/field_check.h"
#include "editor/field_input.h"
#include "editor/help.h"
#include "editor/screen_cells.h"
#include "editor/screen_images.h"
#include "editor/screen_services.h"
#include "platform/dos/dos_text.h"
#include "platform/machine.h"

namespace editor {

namespace {

constexpr std::uint8_t help_background = 0x07;

// Help takes over the whole screen, so the picture is saved first and put back once show_help
// returns.
void show_field_help(Editor& editor, int item) {
    save_screen(editor);
    clear_rows(editor.machine.video(), 1, 25, help_background);
    HelpDisplay display;
    display.frame = screen_image(ScreenImage::HelpFrame, editor.state.mono);
    display.field_attr = editor.attrs.field_attr;
    display.help_attr = editor.attrs.help_attr;
    show_help(editor.machine, display, editor.state.help_text, item,
              [&editor] { read_editor_key(editor.machine); });
    restore_screen(editor);
}

// Directories are kept without a trailing backslash, program locations with one.
void fit_backslash(std::string& value, bool trailing_backslash) {
    if (value.empty()) return;
    const bool ends_in_backslash = value.back() == '\\';
    if (trailing_backslash && !ends_in_backslash) value.push_back('\\');
    // "C:\UP\" becomes "C:\UP".
    if (!trailing_backslash && ends_in_backslash) value.pop_back();
}

}  // namespace

int edit_field(Editor& editor, const FieldSpec& spec) {
    std::string& value = cfg::line_text(editor.state.lines, spec.line);
    for (;;) {
        value = dos::trim_trailing_blanks(value, dos::blanks_only);
        // edit_line takes the field's length from the text, so without this padding a short value
        // could not grow.
        if (int(value.size()) < spec.width) value.resize(std::size_t(spec.width), ' ');

        LineInput input;
        input.row = spec.row;
        input.numeric = spec.numeric;
        input.upper = spec.upper;
        input.original = value;
        int key = edit_line(editor, input, value);
        // The same LineInput is used again, so after help the cursor is where it was and Alt-R
        // still brings back the text from before the edit.
        while (key == key_code::f1) {
            show_field_help(editor, spec.help_item);
            key = edit_line(editor, input, value);
        }

        value = dos::trim_trailing_blanks(value, dos::blanks_only);
        // Escape skips the backslash rule and the check, but what was typed stays in the line.
        if (key == key_code::escape) return key;
        fit_backslash(value, spec.trailing_backslash);
        // A true result means refused: the next round takes the text as it now stands as its new
        // original.
        if (!check_field(editor, spec.kind, value)) return key;
    }
}

}  // namespace editor
