/*
 * Holds the fields of both pages as constant tables and looks them up. The order of the entries is
 * the order in which the page loop steps through them, so moving an entry changes navigation. A
 * compile-time check ties the tables to the layout of the configuration file. page_fields hands
 * out a page's table and field_index gives a position in it, which is valid for that page only.
 */
#include "editor/field_tables.h"

namespace editor {

namespace {

namespace line = cfg::line;
using K = FieldKind;

// Members left out take the FieldSpec defaults: no check, no trailing backslash, any character,
// upper case. Each ProgramDirectory entry also sets trailing_backslash, and the two must stay
// together, because check_field cuts the last character off such a value without looking at it.
constexpr FieldSpec page1[] = {
    {.page = 1,
     .row = 4,
     .line = line::node_dir,
     .width = 30,
     .help_item = 2,
     .kind = K::Directory},
    {.page = 1,
     .row = 5,
     .line = line::work_dir,
     .width = 30,
     .help_item = 3,
     .kind = K::Directory},
    {.page = 1,
     .row = 6,
     .line = line::virus_dir,
     .width = 30,
     .help_item = 5,
     .kind = K::Directory},
    {.page = 1,
     .row = 7,
     .line = line::zip_dir,
     .width = 30,
     .help_item = 6,
     .kind = K::ProgramDirectory,
     .trailing_backslash = true},
    {.page = 1, .row = 8, .line = line::accept_zip, .width = 1, .help_item = 7},
    {.page = 1,
     .row = 9,
     .line = line::lha_dir,
     .width = 30,
     .help_item = 8,
     .kind = K::ProgramDirectory,
     .trailing_backslash = true},
    {.page = 1, .row = 10, .line = line::accept_lha, .width = 1, .help_item = 9},
    {.page = 1,
     .row = 11,
     .line = line::arj_dir,
     .width = 30,
     .help_item = 10,
     .kind = K::ProgramDirectory,
     .trailing_backslash = true},
    {.page = 1, .row = 12, .line = line::accept_arj, .width = 1, .help_item = 11},
    {.page = 1, .row = 13, .line = line::accept_gif, .width = 1, .help_item = 13},
    {.page = 1,
     .row = 14,
     .line = line::tdcheck_path,
     .width = 31,
     .help_item = 15,
     .kind = K::ProgramFile},
    {.page = 1, .row = 15, .line = line::accept_teledisk, .width = 1, .help_item = 16},
    {.page = 1,
     .row = 16,
     .line = line::scanner_path,
     .width = 31,
     .help_item = 17,
     .kind = K::ProgramFile},
    {.page = 1, .row = 17, .line = line::scanner_params, .width = 31, .help_item = 18},
    {.page = 1, .row = 18, .line = line::swap, .width = 1, .help_item = 19},
    {.page = 1,
     .row = 19,
     .line = line::max_age_days,
     .width = 4,
     .help_item = 20,
     .numeric = true},
    {.page = 1, .row = 20, .line = line::max_old_percent, .width = 3, .help_item = 21},
    {.page = 1, .row = 21, .line = line::accept_others, .width = 1, .help_item = 22},
    {.page = 1, .row = 22, .line = line::ad_file, .width = 31, .help_item = 23},
};

// The entries for convert_format, convert_others and comment_file must stay on one page:
// next_field and previous_field look them up on the current page and use the position without
// testing for -1. gif_minimum keeps the case as typed, and gif_resolution_ok takes x in either
// case.
constexpr FieldSpec page2[] = {
    {.page = 2, .row = 3, .line = line::deny_list_path, .width = 31, .help_item = 24},
    {.page = 2, .row = 5, .line = line::driver_letter, .width = 1, .help_item = 36},
    {.page = 2, .row = 6, .line = line::uart_base, .width = 6, .help_item = 26},
    {.page = 2, .row = 7, .line = line::uart_irq, .width = 2, .help_item = 27},
    {.page = 2, .row = 9, .line = line::create_file_id, .width = 1, .help_item = 28},
    {.page = 2, .row = 11, .line = line::convert_format, .width = 4, .help_item = 29},
    {.page = 2, .row = 12, .line = line::convert_others, .width = 1, .help_item = 30},
    {.page = 2, .row = 14, .line = line::comment_file, .width = 31, .help_item = 31},
    {.page = 2, .row = 15, .line = line::footer_file, .width = 31, .help_item = 32},
    {.page = 2, .row = 18, .line = line::add_summary, .width = 1, .help_item = 34},
    {.page = 2, .row = 20, .line = line::gif_minimum, .width = 16, .help_item = 35, .upper = false},
};

// Every line of the file is either a reserved or blank one, or the line of exactly one field.
constexpr bool every_line_has_its_place() {
    for (int number = 1; number <= cfg::config_line_count; ++number) {
        int places = 0;
        // A comparison adds 1 when it holds, so places ends as the number of owners of this line:
        // 0 is a forgotten line, 2 a line claimed twice.
        for (const int n : cfg::reserved_lines) places += n == number;
        for (const int n : cfg::blank_lines) places += n == number;
        for (const FieldSpec& f : page1) places += f.line == number;
        for (const FieldSpec& f : page2) places += f.line == number;
        if (places != 1) return false;
    }
    return true;
}
// Dropping a field, or giving two fields the same line, stops the build here instead of leaving a
// line that cannot be edited.
static_assert(every_line_has_its_place());

}  // namespace

std::span<const FieldSpec> page_fields(int page) {
    // Any number other than 2 gives page 1. The span refers to a constant table, so it stays valid
    // for the whole run.
    if (page == 2) return page2;
    return page1;
}

int field_index(int page, int line) {
    const std::span<const FieldSpec> fields = page_fields(page);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // On page 2 convert_format is found at 5 and comment_file at 7; on page 1 both give -1.
        if (fields[i].line == line) return int(i);
    }
    return -1;
}

}  // namespace editor
