#pragma once
// The checks of directory and program fields, run when a field is left with a key other than
// Esc: a data directory must be written with a drive, a missing directory is created on the
// spot, and a program that cannot be found draws a warning.

#include <string>
#include <string_view>

#include "editor/editor_state.h"
#include "editor/field_tables.h"

namespace editor {

// At least 5 characters, the second one ":" (C:\PCB and C:ABCD pass, C: and PCB do not).
bool directory_format_ok(std::string_view value);

// Checks `value` (right-trimmed, its trailing backslash already dealt with) for `kind`.
// Returns true when the field must be edited again: only a Directory value of the wrong form.
bool check_field(Editor& editor, FieldKind kind, const std::string& value);

// Makes `path` the current directory of its drive, or creates it and its ancestors when it does
// not exist, saying so on the screen. Paths shorter than 4 characters are left alone.
void ensure_directory(Editor& editor, const std::string& path);

}  // namespace editor
