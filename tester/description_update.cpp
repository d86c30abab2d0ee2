/*
 * Updates an upload's description by reading the file whole, passing the text through functions
 * that edit CR LF lines, and writing it back over itself. One template does all the file access
 * and takes the change as a callable. The full update sets name and size, then adds the optional
 * summary, then the resolution; the later pass redoes name and size alone. Both measure the upload
 * when they run, so whatever alters its length has to come first.
 */
#include "tester/description_update.h"

#include <algorithm>
#include <vector>

#include "common/archive_kind.h"
#include "common/file_read.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_text.h"
#include "tester/advertisement.h"
#include "tester/copy_file.h"
#include "tester/notice.h"
#include "tester/run_context.h"

namespace tester {

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr std::size_t name_columns = 12;
// For the resolution "640x480" the room is 71 - 7 = 64: the line is padded to 64 characters, and
// the 7 of "  Res: " plus the 7 of the value end in column 78.
constexpr std::size_t note_end_column = 71;  // room = this - the resolution's length
constexpr int read_block_bytes = 4096;

// The lines of a text, each without its CR LF; a last line without one counts too.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(crlf, start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + crlf.size();
    }
    return lines;
}

void add_note(std::string& line, std::size_t room, std::string_view resolution) {
    // The caller has checked that the line is shorter than `room`, so this only pads; a longer
    // line would be cut.
    line.resize(room, ' ');
    line += "  Res: ";
    line += resolution;
}

// Appends to `text`; after a read error it returns false and leaves the blocks read so far in
// there.
bool read_whole_file(dos::DosFiles& files, dos::Handle handle, std::string& text) {
    char block[read_block_bytes];
    for (;;) {
        const dos::Result<int> got = files.read(handle, block, read_block_bytes);
        if (!got.ok()) return false;
        if (got.value <= 0) return true;
        text.append(block, static_cast<std::size_t>(got.value));
    }
}

}  // namespace

std::string with_name_and_size(std::string_view text, std::string_view name,
                               std::uint32_t size_bytes) {
    const std::size_t end = text.find(crlf);
    std::string line(text.substr(0, end));
    line = description_with_notice(std::move(line), size_bytes, "");
    std::string field = std::string(name) + std::string(8, ' ');
    // "A.ZIP" with its 8 blanks is 13 characters, cut to 12, which wipes a longer old name; a
    // 3-character name yields 11, so column 12 keeps its character.
    field.resize(std::min({field.size(), name_columns, line.size()}));
    line.replace(0, field.size(), field);
    std::string result = line + std::string(crlf);
    if (end != std::string_view::npos) result += text.substr(end + crlf.size());
    return result;
}

std::string summary_line(const UploadJob& job) {
    return continuation_line("Files:" + std::to_string(job.file_count) +
                             "   Newest:" + job.newest_date + "   Oldest:" + job.oldest_date) +
           std::string(crlf);
}

std::string with_resolution(std::string_view text, std::string_view resolution) {
    std::vector<std::string> lines = split_lines(text);
    if (lines.empty()) lines.emplace_back();
    // Signed, because a resolution of more than 71 characters makes this negative and sends the
    // note to its own line; an unsigned value would wrap to a huge width.
    const long room = static_cast<long>(note_end_column) - static_cast<long>(resolution.size());
    std::string result;
    if (static_cast<long>(lines.front().size()) < room) {
        add_note(lines.front(), static_cast<std::size_t>(room), resolution);
    } else if (static_cast<long>(lines.back().size()) < room) {
        add_note(lines.back(), static_cast<std::size_t>(room), resolution);
    } else {
        lines.push_back(continuation_line("Res: " + std::string(resolution)));
    }
    for (const std::string& line : lines) result += line + std::string(crlf);
    return result;
}

namespace {

enum class WhenMissing { Create, Skip };

// Reads the caller's description file whole, hands it to `change` and writes the result back
// in its place. A file that cannot be read whole is left as it is.
template <typename Change>
void rewrite_description(RunContext& run, WhenMissing missing, Change change) {
    dos::DosFiles& files = run.files();
    const std::string& work_dir = run.config.work_dir;
    if (work_dir.size() >= 2 && work_dir[1] == ':') {
        // DOS numbers drives from 0 for A:, and changing the directory alone does not switch the
        // drive.
        files.set_current_drive(dos::upper_dos(work_dir[0]) - 'A');
    }
    files.change_directory(work_dir);

    dos::Result<dos::Handle> opened = files.open(run.job.description_path, dos::Access::ReadWrite);
    // Any open error other than a missing file leaves the description untouched.
    if (opened.error == dos::Error::FileNotFound && missing == WhenMissing::Create) {
        opened = files.create(run.job.description_path);
    }
    if (!opened.ok()) return;
    std::string text;
    if (!read_whole_file(files, opened.value, text)) {
        // Written back from a partial read, the description would lose its end.
        files.close(opened.value);
        return;
    }
    text = change(std::move(text));
    if (files.seek(opened.value, 0, dos::SeekOrigin::Begin).ok()) {
        files.write(opened.value, text.data(), static_cast<int>(text.size()));
        // Without this zero-byte write, a text shorter than the old one would keep the old file's
        // tail behind it.
        files.write(opened.value, text.data(), 0);  // ends the file here
    }
    files.close(opened.value);
}

std::string with_listed_upload(const RunContext& run, std::string_view text) {
    return with_name_and_size(text, run.job.upload_name,
                              file_size(run.files(), run.job.upload_path));
}

}  // namespace

void update_description(RunContext& run) {
    rewrite_description(run, WhenMissing::Create, [&run](std::string text) {
        text = with_listed_upload(run, text);
        // The step before has ended the first line in CR LF, so after a one-line text the summary
        // starts on a new line; the resolution may then land on the summary line.
        if (run.config.add_summary) text += summary_line(run.job);
        if (!run.job.gif_resolution.empty()) text = with_resolution(text, run.job.gif_resolution);
        return text;
    });
}

void list_final_size(RunContext& run) {
    rewrite_description(run, WhenMissing::Skip,
                        [&run](const std::string& text) { return with_listed_upload(run, text); });
}

void add_advertisement_and_update_description(RunContext& run) {
    // Runs first so that the size measured by the update includes what the advertisement adds to
    // the archive.
    if (!run.config.ad_file.empty() && cfg::is_archive(run.job.kind)) add_advertisement(run);
    update_description(run);
}

}  // namespace tester
