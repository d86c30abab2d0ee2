#pragma once
// The caller's description as siever reads and writes it (PCBoard's file listing entry: the
// name in columns 1 to 12, the size ending in column 21, the date, the text from column 34;
// continuation lines of 31 blanks, "| " and text), and what a run left in it: the notice of a
// failure, the summary line, the resolution of a GIF.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace check {

// The first line of a listing entry, ended by CR LF: the name, size and date padded with blanks
// through column 33 whatever follows, then `text`, which is CP437 and one line (its control bytes
// become blanks, its trailing blanks go).
std::string listing_entry(std::string_view dos_name, std::uint64_t size_bytes, std::time_t modified,
                          std::string_view text);

// The summary line siever appends: "Files:N   Newest:MM/DD/YY   Oldest:MM/DD/YY".
struct Summary {
    int files = 0;
    std::string newest;  // MM/DD/YY as written, or empty
    std::string oldest;
};

// Why an upload failed, from the first line of its notice.
enum class Failure {
    Unknown,
    Damaged,
    TooOld,
    GifTooSmall,
    GifDamaged,
    TeleDiskDamaged,
    Virus,
    Refused
};

// "damaged", "too old", "GIF too small", "GIF damaged", "TeleDisk damaged", "virus", "refused",
// "failed".
std::string failure_name(Failure failure);

struct DescriptionRead {
    // The description's texts: line 1 from column 34, then each continuation line's text; the
    // notice and (unless kept) the summary line are not among them.
    std::vector<std::string> lines;
    std::optional<Summary> summary;
    std::string gif_resolution;         // "640x480x256", or empty
    std::optional<std::uint64_t> size;  // the size field of line 1
    Failure failure = Failure::Unknown;
    std::vector<std::string> notice;  // the notice's texts, empty without one
};

// Reads what siever left. `failed`: the run failed, so the entry ends in its notice, which
// begins at the last line that opens a notice (lines of the upload's own FILE_ID.DIZ come
// before it, whatever they say). `keep_summary`: the summary line stays among the lines.
DescriptionRead read_description(std::string_view bytes, bool failed, bool keep_summary);

// The continuation text of a line, or nullopt when it is none.
std::optional<std::string> continuation_text(std::string_view line);

// MM/DD/YY as the tester writes dates, as YYYY-MM-DD (years 80 to 99 are 19xx); empty when it
// is none.
std::string iso_date(std::string_view dos_date);

}  // namespace check
