/*
 * Holds the fixed layout of both pages and looks fields up in it. The order of the rows in a table
 * is the order in which the cursor visits the fields, so it need not follow the configuration
 * lines. An index from field_index is a position in the span that page_fields returns for the same
 * page.
 */
#include "editor/field_tables.h"

namespace editor {

namespace {

using K = FieldKind;

// page, row, line, width, help item, kind, trailing backslash, numeric, upper
constexpr FieldSpec page1[] = {
    {1, 4, 1, 30, 2, K::Directory, false, false, true},
    {1, 5, 2, 30, 3, K::Directory, false, false, true},
    {1, 6, 4, 30, 5, K::Directory, false, false, true},
    {1, 7, 5, 30, 6, K::ProgramDirectory, true, false, true},
    {1, 8, 6, 1, 7, K::Plain, false, false, true},
    {1, 9, 7, 30, 8, K::ProgramDirectory, true, false, true},
    {1, 10, 8, 1, 9, K::Plain, false, false, true},
    {1, 11, 9, 30, 10, K::ProgramDirectory, true, false, true},
    {1, 12, 10, 1, 11, K::Plain, false, false, true},
    {1, 13, 12, 1, 13, K::Plain, false, false, true},
    {1, 14, 14, 31, 15, K::ProgramFile, false, false, true},
    {1, 15, 15, 1, 16, K::Plain, false, false, true},
    {1, 16, 16, 31, 17, K::ProgramFile, false, false, true},
    {1, 17, 17, 31, 18, K::Plain, false, false, true},
    {1, 18, 18, 1, 19, K::Plain, false, false, true},
    {1, 19, 19, 4, 20, K::Plain, false, true, true},
    {1, 20, 26, 3, 21, K::Plain, false, false, true},
    {1, 21, 20, 1, 22, K::Plain, false, false, true},
    {1, 22, 21, 31, 23, K::Plain, false, false, true},
};

constexpr FieldSpec page2[] = {
    {2, 3, 22, 31, 24, K::Plain, false, false, true},
    {2, 5, 36, 1, 36, K::Plain, false, false, true},
    {2, 6, 24, 6, 26, K::Plain, false, false, true},
    {2, 7, 25, 2, 27, K::Plain, false, false, true},
    {2, 9, 27, 1, 28, K::Plain, false, false, true},
    {2, 11, 28, 4, 29, K::Plain, false, false, true},
    {2, 12, 29, 1, 30, K::Plain, false, false, true},
    {2, 14, 30, 31, 31, K::Plain, false, false, true},
    {2, 15, 31, 31, 32, K::Plain, false, false, true},
    {2, 18, 34, 1, 34, K::Plain, false, false, true},
    {2, 20, 35, 16, 35, K::Plain, false, false, false},
};

}  // namespace

std::span<const FieldSpec> page_fields(int page) {
    // A page number other than 2 gets the page 1 table. The span points at static data and stays
    // valid.
    if (page == 2) return page2;
    return page1;
}

// field_index(2, 30) gives 7 and field_index(1, 30) gives -1, which must be ruled out before the
// result is used as an index.
int field_index(int page, int line) {
    const std::span<const FieldSpec> fields = page_fields(page);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].line == line) return int(i);
    }
    return -1;
}

}  // namespace editor
