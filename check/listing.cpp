/*
 * Writes the first line of a listing entry, and takes apart the entry a run left behind. Reading
 * goes in a fixed order: the bytes are split into lines, a failed run's notice is looked for from
 * the end, and the summary and the GIF resolution are then sought in what stands before it. What
 * is left becomes the description. Text is handled as single bytes throughout, so a column is a
 * byte offset.
 */
#include "check/listing.h"

#include <cstdio>

#include "common/text.h"

namespace check {

namespace {

constexpr std::size_t text_column = 33;  // 0-based: column 34
constexpr std::string_view continuation_head = "                               | ";

bool digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// CR, LF and CR LF each end one line. Text after the last line end counts as a line unless it is
// empty, so "a\r\n" gives one line and "a\r\n\r\n" gives two.
std::vector<std::string> split_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
            continue;
        }
        line += c;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// "WxHxC" with decimal numbers (a leading minus allowed, as the tester writes them).
bool resolution_text(std::string_view text) {
    // "640x480x256" gives three parts. "640x480" stops at two and is refused, and "640xx256" fails
    // at its empty middle part, since digits() refuses empty text.
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t x = text.find('x', start);
        std::string_view part = text.substr(start, x == std::string_view::npos ? x : x - start);
        if (part.starts_with('-')) part.remove_prefix(1);
        if (!digits(part)) return false;
        ++parts;
        if (x == std::string_view::npos) break;
        start = x + 1;
    }
    return parts == 3;
}

// The resolution at the end of a line extended with "  Res: WxHxC".
std::string resolution_at_end(std::string_view line) {
    // The last marker counts, as the note stands at the line's end; 7 is the marker's length.
    // Anything behind the numbers, even a blank, makes the value no resolution.
    const std::size_t at = line.rfind("  Res: ");
    if (at == std::string_view::npos) return {};
    const std::string_view value = line.substr(at + 7);
    return resolution_text(value) ? std::string(value) : std::string();
}

// "Files:12   Newest:03/15/95   Oldest:12/01/94" gives 12 and the two dates. The dates may be
// empty, and just their length is checked here; iso_date checks their shape.
std::optional<Summary> summary_of(std::string_view text) {
    constexpr std::string_view files = "Files:", newest = "   Newest:", oldest = "   Oldest:";
    if (!text.starts_with(files)) return std::nullopt;
    const std::size_t newest_at = text.find(newest);
    const std::size_t oldest_at = text.find(oldest);
    // With Oldest behind Newest, the length computed for the newest date cannot fall below zero.
    if (newest_at == std::string_view::npos || oldest_at == std::string_view::npos ||
        oldest_at < newest_at)
        return std::nullopt;
    const std::string_view count = text.substr(files.size(), newest_at - files.size());
    // At most six digits, so that stoi cannot overflow and throw.
    if (!digits(count) || count.size() > 6) return std::nullopt;
    Summary summary;
    summary.files = std::stoi(std::string(count));
    summary.newest = text.substr(newest_at + newest.size(), oldest_at - newest_at - newest.size());
    summary.oldest = text.substr(oldest_at + oldest.size());
    if (summary.newest.size() > 8 || summary.oldest.size() > 8) return std::nullopt;
    return summary;
}

// HH:MM (MM/DD/YY)  'NAME' U/L'd a
bool virus_opener(std::string_view text) {
    // The length test keeps the comparison of the first 19 characters within the text.
    if (text.size() < 20 || !text.ends_with("' U/L'd a")) return false;
    const std::string_view stamp = text.substr(0, 19);
    const std::string_view shape = "00:00 (00/00/00)  '";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        // A 0 in the shape stands for any digit; the other characters must match exactly. The
        // values are not checked, so an hour of 99 passes.
        if (shape[i] == '0' ? !digit : stamp[i] != shape[i]) return false;
    }
    return true;
}

// The failure a notice's first text tells, or nullopt when the text opens no notice.
std::optional<Failure> notice_opener(std::string_view text) {
    // The virus notice is tried first because it opens with a time, not with the bracket the other
    // notices need.
    if (virus_opener(text)) return Failure::Virus;
    if (!text.starts_with('(')) return std::nullopt;
    struct Opening {
        std::string_view after_name;
        Failure failure;
    };
    static constexpr Opening openings[] = {
        {") has failed integrity testing", Failure::Damaged},
        {") has failed age restraints!", Failure::TooOld},
        {") has failed GIF MIN resolution", Failure::GifTooSmall},
        {") has failed GIFTEST integrity", Failure::GifDamaged},
        {") has failed TDCHECK integrity", Failure::TeleDiskDamaged},
        {") is not an allowed file type.", Failure::Refused},
    };
    // The phrase may stand anywhere behind the bracket, as more text can follow it: "(GAME.ZIP)
    // has failed age restraints!" gives TooOld.
    for (const Opening& opening : openings) {
        if (text.ends_with(opening.after_name) ||
            text.find(opening.after_name) != std::string_view::npos)
            return opening.failure;
    }
    return std::nullopt;
}

}  // namespace

std::string listing_entry(std::string_view dos_name, std::uint64_t size_bytes, std::time_t modified,
                          std::string_view text) {
    std::string name(dos_name.substr(0, 12));
    name.resize(12, ' ');
    std::string size = std::to_string(size_bytes);
    // Nine columns are all the size has: a longer number keeps its last nine digits, so that the
    // date and text stay in their columns.
    if (size.size() > 9) size = size.substr(size.size() - 9);
    size.insert(0, 9 - size.size(), ' ');
    std::tm local{};
    ::localtime_r(&modified, &local);
    char date[40];
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100);
    // 12 for the name, 9 for the size, 2 blanks, 8 for the date and 2 blanks make the 33 columns
    // before the text.
    std::string line = name + size + "  " + date + "  ";
    line.resize(text_column, ' ');
    std::string description;
    for (const char c : text) {
        // Compared as unsigned: where char is signed, CP437 bytes from 0x80 up would be negative
        // and be blanked as controls.
        const unsigned char byte = static_cast<unsigned char>(c);
        description += byte < 0x20 || byte == 0x7F ? ' ' : c;
    }
    // The head stays whole even with no text: siever keeps the first 33 characters of line 1
    // and puts an archive's own description behind them.
    return line + std::string(dos::trim_trailing_blanks(description, dos::blanks_only)) + "\r\n";
}

std::string failure_name(Failure failure) {
    switch (failure) {
        case Failure::Damaged:
            return "damaged";
        case Failure::TooOld:
            return "too old";
        case Failure::GifTooSmall:
            return "GIF too small";
        case Failure::GifDamaged:
            return "GIF damaged";
        case Failure::TeleDiskDamaged:
            return "TeleDisk damaged";
        case Failure::Virus:
            return "virus";
        case Failure::Refused:
            return "refused";
        case Failure::Unknown:
            break;
    }
    return "failed";
}

// A head with nothing behind it gives an empty string, not nullopt, so an empty continuation line
// still counts as one. Blanks that lead the text are kept.
std::optional<std::string> continuation_text(std::string_view line) {
    if (!line.starts_with(continuation_head)) return std::nullopt;
    return std::string(
        dos::trim_trailing_blanks(line.substr(continuation_head.size()), dos::blanks_only));
}

DescriptionRead read_description(std::string_view bytes, bool failed, bool keep_summary) {
    DescriptionRead read;
    std::vector<std::string> lines = split_lines(bytes);
    if (lines.empty()) return read;

    const std::string& first = lines.front();
    // The size field ends at column 21, so a shorter line has no whole one. A field that is not a
    // plain number leaves size unset.
    if (first.size() >= 21) {
        const std::string field =
            std::string(dos::trim_blanks(first.substr(12, 9), dos::blanks_only));
        if (digits(field) && field.size() <= 12) read.size = std::stoull(field);
    }

    std::size_t end = lines.size();
    if (failed) {
        for (std::size_t at = lines.size(); at-- > 1;) {
            const std::optional<std::string> text = continuation_text(lines[at]);
            if (!text) continue;
            if (const std::optional<Failure> failure = notice_opener(*text)) {
                read.failure = *failure;
                // From its opener to the end, everything belongs to the notice; lines without the
                // continuation head are kept as they stand.
                for (std::size_t n = at; n < lines.size(); ++n)
                    read.notice.push_back(continuation_text(lines[n]).value_or(lines[n]));
                // The searches and the copying below stop here, so that no text of the notice gets
                // into the description.
                end = at;
                break;
            }
        }
    }

    std::optional<std::size_t> summary_at;
    // Backwards again, since the summary is appended: a line of the same form in the upload's own
    // text stands earlier and is passed over.
    for (std::size_t at = end; at-- > 1;) {
        const std::optional<std::string> text = continuation_text(lines[at]);
        if (!text) continue;
        if (std::optional<Summary> summary = summary_of(*text)) {
            read.summary = std::move(summary);
            summary_at = at;
            break;
        }
    }
    // The note of a GIF's resolution: a line of its own after the summary, else the end of
    // line 1 (or of the last line, where no summary line was written).
    if (summary_at && *summary_at + 1 < end) {
        const std::optional<std::string> text = continuation_text(lines[*summary_at + 1]);
        if (text && text->starts_with("Res: ") && resolution_text(text->substr(5)))
            read.gif_resolution = text->substr(5);
    }
    if (read.gif_resolution.empty()) read.gif_resolution = resolution_at_end(first);
    if (read.gif_resolution.empty() && !summary_at && end > 1)
        read.gif_resolution = resolution_at_end(lines[end - 1]);

    read.lines.push_back(
        first.size() > text_column
            ? std::string(dos::trim_trailing_blanks(first.substr(text_column), dos::blanks_only))
            : std::string());
    for (std::size_t at = 1; at < end; ++at) {
        // Just the summary line is dropped; a resolution line after it stays in the description.
        if (!keep_summary && summary_at && at == *summary_at) continue;
        read.lines.push_back(continuation_text(lines[at]).value_or(
            std::string(dos::trim_trailing_blanks(lines[at], dos::blanks_only))));
    }
    return read;
}

// "03/15/95" gives "1995-03-15" and "01/02/24" gives "2024-01-02". The digits and slashes are
// checked, not whether such a day exists.
std::string iso_date(std::string_view dos_date) {
    if (dos_date.size() != 8 || dos_date[2] != '/' || dos_date[5] != '/') return {};
    const std::string_view month = dos_date.substr(0, 2), day = dos_date.substr(3, 2),
                           year = dos_date.substr(6, 2);
    if (!digits(month) || !digits(day) || !digits(year)) return {};
    const int two = std::stoi(std::string(year));
    return std::to_string(two >= 80 ? 1900 + two : 2000 + two) + "-" + std::string(month) + "-" +
           std::string(day);
}

}  // namespace check
