#pragma once
// Input of one field in place on the page: the line editor and the field around it (help,
// trailing backslash, checks).

#include <string>

#include "editor/editor_state.h"
#include "editor/field_tables.h"

namespace editor {

struct LineInput {
    int row = 0;
    int column = field_column;
    bool numeric = false;  // only 0-9, +, -, ., E and e are taken
    bool upper = true;     // a-z become upper case, on the screen and in the value
    // What Alt-R brings back: the value when editing of the field began.
    std::string original;
    // The cell the cursor starts on; where it was when the field was left.
    int cursor = 0;
};

// Edits `value` in its cells (one per character) until a key ends the field, and returns that
// key. The value gets what the cells hold, and the cells are repainted in field_attr.
int edit_line(Editor& editor, LineInput& input, std::string& value);

// Edits the field of `spec` on the current page: input with help on F1, then (unless left with
// Esc) the trailing backslash and the field's check, again while a directory is refused.
// Returns the key the field was left with.
int edit_field(Editor& editor, const FieldSpec& spec);

}  // namespace editor
