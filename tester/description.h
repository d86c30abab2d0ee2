#pragma once
// The caller's description of the upload: replaced by the FILE_ID.DIZ or DESC.SDI packed in
// the archive, or written out as a FILE_ID.DIZ that is added to the archive.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tester {

struct RunContext;

// Most continuation lines a replaced description gets.
constexpr int description_continuation_limit = 25;

// Bytes read at most of a description file packed in the archive: a line longer than that is
// cut there (a listing line is some dozens of characters).
constexpr std::size_t description_read_limit = 64 * 1024;

// The lines of a text file, at most `max_lines` of them; CR LF, a lone LF and a lone CR each
// end a line, and a last line without an end counts too.
std::vector<std::string> split_description_lines(std::string_view text,
                                                 std::size_t max_lines = SIZE_MAX);

// The caller's description rewritten from the lines of a description file: the first 33
// characters of the old header line, then the first description line (behind a slash when
// the old description text begins with one that is not "/HELP ME"), then up to 25 more lines
// as continuation lines. Those lines come from the upload and reach every caller's terminal:
// a tab becomes a blank, other control bytes and DEL are dropped. Sets `slash` when the slash
// rule applied.
std::string replaced_description(std::string_view header_line,
                                 const std::vector<std::string>& lines, bool& slash);

// Rewrites the caller's description file from `description_name` in the work directory.
void replace_description(RunContext& run);

// Scans the caller's description for a slash in column 34; with "Create a FILE_ID.DIZ" on,
// writes each line's text from column 34 as a line of FILE_ID.DIZ in the work directory and
// adds that file to the upload archive. Returns whether it was asked to create the file.
bool build_file_id(RunContext& run);

// Pipeline step: the description file found in the archive replaces the caller's; without
// one, a FILE_ID.DIZ is built from a caller's description of more than 40 bytes and then
// replaces it in a second pass.
void handle_description(RunContext& run);

}  // namespace tester
