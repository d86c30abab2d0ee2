#pragma once
// The editable fields of the two pages, in navigation order. The reserved and blank lines of the
// configuration file (cfg::reserved_lines, cfg::blank_lines) have no field.

#include <span>

#include "common/config_lines.h"

namespace editor {

enum class FieldKind {
    Plain = 0,             // no check
    Directory = 1,         // a data directory: format check, created if missing
    ProgramDirectory = 2,  // the directory holding an archiver: created if missing
    ProgramFile = 3,       // a program's path and name: warning if missing
};

struct FieldSpec {
    int page = 1;
    int row = 0;   // screen row 1-25; the input area starts at column 47
    int line = 0;  // configuration line 1-36, one of cfg::line
    int width = 0;
    int help_item = 0;
    FieldKind kind = FieldKind::Plain;
    bool trailing_backslash = false;
    bool numeric = false;
    bool upper = true;  // typed and shown text is upper-cased
};

constexpr int field_column = 47;

// The fields of page 1 or 2.
std::span<const FieldSpec> page_fields(int page);

// Index of the field for `line` on `page`, -1 when it has none there.
int field_index(int page, int line);

}  // namespace editor
