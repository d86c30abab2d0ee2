/*
 * Runs the keyboard loop for one field of fixed length. It works on a copy of the value, redraws
 * it before each key, and ends on a key that leaves the field, which it returns for the caller to
 * act on. The text keeps its length throughout, since each insertion drops a cell and each
 * deletion adds a blank. The copy and the cursor place are handed back at the end, whichever key
 * ended the loop.
 */
#include <algorithm>
#include <string_view>

#include "editor/field_input.h"
#include "editor/screen_cells.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_text.h"
#include "platform/machine.h"

namespace editor {

namespace {

constexpr std::string_view numeric_characters = "0123456789+-.Ee";
constexpr int tall_cursor_lines = 4;

struct CursorShape {
    int start = 0;
    int end = 0;
};

// Insert shows a half-cell block, overwrite an underline; the monochrome cards' cells are 14
// scan lines high, the others' 8.
CursorShape mode_shape(AdapterKind adapter, bool insert) {
    const bool mono_card = adapter == AdapterKind::Monochrome || adapter == AdapterKind::Hercules;
    if (mono_card) return insert ? CursorShape{6, 13} : CursorShape{12, 13};
    return insert ? CursorShape{3, 7} : CursorShape{6, 7};
}

std::uint8_t fitted_character(int key, bool upper) {
    const auto character = char(std::uint8_t(key));
    return std::uint8_t(upper ? dos::upper_dos(character) : character);
}

// The cells after `at` move one place left; a blank enters the last one.
void delete_at(std::string& text, int at) {
    text.erase(std::size_t(at), 1);
    text.push_back(' ');
}

// The cursor's place for End: just after the last non-blank cell, kept inside the field.
int end_position(const std::string& text) {
    const int used = int(dos::trim_trailing_blanks(text, dos::blanks_only).size());
    if (used == 0) return 0;
    return std::min(used, int(text.size()) - 1);
}

}  // namespace

int edit_line(Editor& editor, LineInput& input, std::string& value) {
    bios::Video& video = editor.machine.video();
    std::string text = input.upper ? dos::upper_dos(value) : value;
    const int length = int(text.size());
    const int last = length - 1;

    const CursorShape entry_shape{video.cursor_start_line(), video.cursor_end_line()};
    bool insert = (entry_shape.end & 0x1F) - (entry_shape.start & 0x1F) + 1 >= tall_cursor_lines;
    auto show_mode = [&] {
        const CursorShape shape = mode_shape(editor.adapter, insert);
        video.set_cursor_shape(shape.start, shape.end);
    };
    show_mode();

    // An empty field has last = -1; the inner max keeps the clamp's bounds in order and the cursor
    // at 0.
    int at = std::clamp(input.cursor, 0, std::max(last, 0));
    int exit_key = 0;
    while (exit_key == 0) {
        write_text(video, input.row, input.column, text, editor.attrs.edit_attr);
        // Row and column count from 1 in LineInput but from 0 for the cursor call.
        video.set_cursor(input.row - 1, input.column - 1 + at);
        const int key = read_editor_key(editor.machine);
        if (key >= ' ') {
            // A character that does not fit a number is dropped, and the field stays active.
            if (input.numeric && numeric_characters.find(char(key)) == std::string_view::npos) {
                continue;
            }
            // With no cell to write to, the character itself ends the field.
            if (length == 0) {
                exit_key = key;
                continue;
            }
            if (insert) {
                // Opens a gap and drops the last cell: typing X at place 1 of "ABC" goes through
                // "A B" to "AXB".
                text.insert(std::size_t(at), 1, ' ');
                text.pop_back();
            }
            text[std::size_t(at)] = char(fitted_character(key, input.upper));
            // Filling the last cell ends the field, with the typed character as the returned key.
            if (at == last) {
                exit_key = key;
            } else {
                ++at;
            }
            continue;
        }
        switch (key) {
            case key_code::backspace:
                // Backspace and Left in the first cell leave the field instead of being ignored,
                // as Right does in the last.
                if (at == 0) {
                    exit_key = key;
                } else {
                    --at;
                    delete_at(text, at);
                }
                break;
            case key_code::del:
                if (length > 0) delete_at(text, at);
                break;
            case key_code::left:
                if (at == 0) {
                    exit_key = key;
                } else {
                    --at;
                }
                break;
            case key_code::right:
                // The comparison also covers the empty field, where at is 0 and last is -1.
                if (at >= last) {
                    exit_key = key;
                } else {
                    ++at;
                }
                break;
            case key_code::home:
                at = 0;
                break;
            case key_code::end:
                at = end_position(text);
                break;
            case key_code::insert:
                insert = !insert;
                show_mode();
                break;
            case key_code::alt_c:
                text.assign(std::size_t(length), ' ');
                at = 0;
                break;
            case key_code::alt_r: {
                std::string original =
                    input.upper ? dos::upper_dos(input.original) : input.original;
                // The restored text must have the field's length, because `last` and the cursor
                // place are not worked out again.
                original.resize(std::size_t(length), ' ');
                text = original;
                break;
            }
            default:
                // Every other control character and extended key ends the field.
                exit_key = key;
                break;
        }
    }

    // Stored on every exit, Escape included, so a caller wanting to undo needs its own copy.
    value = text;
    input.cursor = at;
    write_text(video, input.row, input.column, text, editor.attrs.field_attr);
    // Putting the entry shape back means that a switch of insert mode lasts for this call only.
    video.set_cursor_shape(entry_shape.start, entry_shape.end);
    return exit_key;
}

}  // namespace editor
