#pragma once
// Pipeline step 13: the caller's description file brought up to date with the upload's final
// name and size, the summary line and the resolution of a tested GIF.

#include <cstdint>
#include <string>
#include <string_view>

namespace tester {

struct RunContext;
struct UploadJob;

// The first line of `text` (up to its CR LF) with the size right-aligned in columns 15 to 21
// and the name followed by 8 blanks over columns 1 to 12, neither beyond the line's end; the
// line then ends in CR LF and the rest follows unchanged.
std::string with_name_and_size(std::string_view text, std::string_view name,
                               std::uint32_t size_bytes);

// 31 blanks, "| Files:", the count, "   Newest:", the date, "   Oldest:", the date, CR LF.
std::string summary_line(const UploadJob& job);

// The resolution note "  Res: " + `resolution`, ending in column 78 of the first line when it
// has room, else of the last line, else on a line of its own.
std::string with_resolution(std::string_view text, std::string_view resolution);

// Makes the work directory current again and rewrites the description file.
void update_description(RunContext& run);

// After the archive comment: the size on the description's first line made the archive's
// final one again (the comment makes the archive longer). A missing description stays missing.
void list_final_size(RunContext& run);

// Step 13 of the pipeline: the advertisement when there is one and the upload is an archive,
// then the description update.
void add_advertisement_and_update_description(RunContext& run);

}  // namespace tester
