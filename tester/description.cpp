#include "tester/description.h"

#include "common/file_read.h"
#include "platform/dos/dos_files.h"
#include "tester/copy_file.h"
#include "tester/notice.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/upload_change.h"

namespace tester {

namespace {

// Used as a zero-based index as well, where 33 is column 34.
constexpr std::size_t header_prefix = 33;       // the columns before the description text
constexpr std::size_t slash_line_length = 45;   // characters kept behind a slash header
constexpr std::uint32_t worth_converting = 40;  // bytes a description must exceed
constexpr int replace_pause_ticks = 9;
constexpr int add_pause_ticks = 18;
constexpr int add_failed_pause_ticks = 9;

constexpr const char* file_id_name = "FILE_ID.DIZ";
// In order of preference: with both files present, FILE_ID.DIZ is taken.
constexpr const char* description_names[] = {"FILE_ID.DIZ", "DESC.SDI"};

// The whole file; empty when it cannot be read.
std::string whole_file(dos::DosFiles& files, std::string_view path) {
    std::string text;
    read_whole_file(files, path, text);
    return text;
}

// The first `count` lines of a file, read no further than they reach and no further than
// description_read_limit: a description packed in an archive can be millions of lines long, or
// one line of a gigabyte. No listing line comes near the limit.
std::vector<std::string> first_lines(dos::DosFiles& files, std::string_view path,
                                     std::size_t count) {
    std::string text;
    // A line ends in one or two of these bytes, so twice the count always holds enough lines.
    cfg::read_text_head(files, path, static_cast<int>(2 * count), text, "\r\n",
                        description_read_limit);
    return split_description_lines(text, count);
}

bool write_whole_file(dos::DosFiles& files, std::string_view path, std::string_view text) {
    const dos::Result<dos::Handle> created = files.create(path);
    if (!created.ok()) return false;
    const dos::Result<int> put =
        files.write(created.value, text.data(), static_cast<int>(text.size()));
    const bool closed = files.close(created.value) == dos::Error::None;
    return put.ok() && put.value == static_cast<int>(text.size()) && closed;
}

// A slash in column 34 of a description line.
bool slash_at_text_start(std::string_view line) {
    // The length test guards the index; a line of exactly 33 characters has no text and no slash.
    return line.size() > header_prefix && line[header_prefix] == '/';
}

// The description text of a line: column 34 to its end.
std::string_view description_text(std::string_view line) {
    return line.size() > header_prefix ? line.substr(header_prefix) : std::string_view();
}

// A line of an archive's own description as it may reach the callers who list it: a tab
// becomes a blank, every other control byte (ESC, BEL, Ctrl-Z, ...) and DEL is dropped, so no
// terminal can be cleared, retitled or made to answer. PCBoard's @ colour codes are plain text.
std::string terminal_safe(std::string_view line) {
    std::string safe;
    safe.reserve(line.size());
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\t') {
            safe += ' ';
        } else if (byte >= 0x20 && byte != 0x7F) {
            safe += c;
        }
    }
    return safe;
}

void find_description_file(RunContext& run) {
    // Cleared first, because an empty name is how handle_description learns that nothing was
    // found.
    run.job.description_name.clear();
    for (const char* name : description_names) {
        if (cfg::file_exists(run.files(), name)) {
            run.job.description_name = name;
            return;
        }
    }
}

}  // namespace

std::vector<std::string> split_description_lines(std::string_view text, std::size_t max_lines) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line end at the very end of the text adds no empty line, but blank lines in between are
    // kept: "A", CR LF, CR LF, "B" gives "A", "" and "B".
    while (start < text.size() && lines.size() < max_lines) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return lines;
}

std::string replaced_description(std::string_view header_line,
                                 const std::vector<std::string>& lines, bool& slash) {
    std::string first = lines.empty() ? std::string() : terminal_safe(lines.front());
    if (slash_at_text_start(header_line) && header_line.substr(header_prefix + 1, 7) != "HELP ME") {
        first = "/" + first.substr(0, slash_line_length);
        if (first.starts_with("//")) first.erase(0, 1);
        slash = true;
    }
    std::string text(header_line.substr(0, header_prefix));
    text += first;
    text += "\r\n";
    const std::size_t last =
        std::min<std::size_t>(lines.size(), description_continuation_limit + 1);
    for (std::size_t i = 1; i < last; ++i) {
        text += continuation_line(terminal_safe(lines[i]));
        text += "\r\n";
    }
    return text;
}

void replace_description(RunContext& run) {
    UploadJob& job = run.job;
    dos::DosFiles& files = run.files();
    show_function(run, "Replacing Description with '" + job.description_name + "'");
    pause_ticks(run, replace_pause_ticks);
    // The header has to be read before the file is rewritten below; the caller's other lines are
    // not carried over.
    const std::vector<std::string> old_lines = first_lines(files, job.description_path, 1);
    const std::string header = old_lines.empty() ? std::string() : old_lines.front();
    const std::vector<std::string> lines =
        first_lines(files, job.description_name, description_continuation_limit + 1);
    write_whole_file(files, job.description_path,
                     replaced_description(header, lines, job.slash_description));
    show_last_status(run, "Description has Been Replaced");
    pause_ticks(run, replace_pause_ticks);
}

bool build_file_id(RunContext& run) {
    UploadJob& job = run.job;
    dos::DosFiles& files = run.files();
    const bool create = run.config.create_file_id;
    std::string file_id;
    for (const std::string& line :
         split_description_lines(whole_file(files, job.description_path))) {
        if (slash_at_text_start(line)) {
            job.slash_description = true;
            if (!create) break;
        }
        if (create) {
            file_id += description_text(line);
            file_id += "\r\n";
        }
    }
    if (!create) return false;
    const std::string file_id_path = run.config.work_dir + "\\" + file_id_name;
    write_whole_file(files, file_id_path, file_id);

    show_function(run, "Adding FILE_ID.DIZ  to Archive");
    pause_ticks(run, add_pause_ticks);
    const bool added = change_upload(run, [&](const std::string& archive) {
        return run_command(run, job.commands.add + archive + " " + file_id_path);
    });
    if (!added) {
        show_last_status(run, "Unable to add FILE_ID.DIZ File to Archive");
        pause_ticks(run, add_failed_pause_ticks);
    } else {
        show_last_status(run, "FILE_ID.DIZ added to Archive");
    }
    return true;
}

void handle_description(RunContext& run) {
    find_description_file(run);
    if (!run.job.description_name.empty()) {
        replace_description(run);
        return;
    }
    // Exactly 40 bytes is still too short. A description that cannot be opened has size 0 and ends
    // here as well.
    if (file_size(run.files(), run.job.description_path) <= worth_converting) return;
    if (!build_file_id(run)) return;
    find_description_file(run);
    if (!run.job.description_name.empty()) replace_description(run);
}

}  // namespace tester
