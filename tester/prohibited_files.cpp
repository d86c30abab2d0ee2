/*
 * Compares the lines of a deny list with the work directory's listing and deletes the matches in
 * one of two ways. Ahead of a conversion the unpacked file is removed and its name noted in the
 * job. Otherwise the names are gathered first and passed together to delete_from_upload, which
 * runs the archiver once per name. Both ways feed one count, which picks the closing message.
 */
#include "tester/prohibited_files.h"

#include "common/text.h"
#include "platform/console.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "tester/copy_file.h"
#include "tester/file_listing.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/upload_change.h"

namespace tester {

namespace {

constexpr int deleting_pause_ticks = 18;
constexpr int none_found_pause_ticks = 9;

void show_none_found(RunContext& run) {
    show_last_status(run, "No Unwanted files were found!");
    pause_ticks(run, none_found_pause_ticks);
}

// Deletes one listed file from the work directory ahead of a conversion, which repacks it;
// returns whether it is gone.
bool delete_unpacked_file(RunContext& run, const std::string& name) {
    const dos::Error error = remove_unpacked_file(run.files(), name);
    // Written on success too, with error number 0.
    run.machine.console().write("Killed Dedevo$ - Error:" + std::to_string(dos::error_code(error)) +
                                " \r\n");
    if (error == dos::Error::None) run.job.prohibited_in_upload.push_back(name);
    return error == dos::Error::None;
}

}  // namespace

int delete_from_upload(RunContext& run, const std::vector<std::string>& names) {
    if (names.empty()) return 0;
    int deleted = 0;
    const bool changed = change_upload(run, [&](const std::string& archive) {
        for (const std::string& name : names) {
            const std::string command =
                run.job.commands.remove + archive + " " + command_operand(name);
            // A command that fails is left out of the count, and the remaining names are still
            // tried.
            if (run_command(run, command) == 0) ++deleted;
        }
        return 0;
    });
    // If the changed copy was not put in place, the upload still holds every file, so the count is
    // dropped.
    return changed ? deleted : 0;
}

std::vector<std::string> read_deny_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(dos::upper_dos(text.substr(start, end - start)));
        // Steps over the CR LF. For a last line without one, this lands past the end and stops the
        // loop; a blank line in the middle yields an empty entry.
        start = end + 2;
    }
    return lines;
}

void delete_prohibited_files(RunContext& run) {
    std::string text;
    if (!read_whole_file(run.files(), run.config.deny_list_path, text)) {
        show_none_found(run);
        return;
    }
    show_function(run, "Deleting prohibited files from archive");
    pause_ticks(run, deleting_pause_ticks);
    const std::vector<ListedFile> listing = list_files(run.files(), "");
    const UploadJob& job = run.job;
    // A target equal to the present kind is no conversion, so nothing would be repacked and the
    // archive itself has to be changed.
    const bool converting = job.convert_to != ArchiveKind::None && job.convert_to != job.kind;
    int deleted = 0;
    std::vector<std::string> from_upload;
    for (const std::string& line : read_deny_lines(text)) {
        for (const ListedFile& file : listing) {
            // The whole line must equal the name, so a trailing blank in the list prevents a
            // match.
            if (line != file.name) continue;
            if (!converting) {
                from_upload.push_back(file.name);
            } else if (delete_unpacked_file(run, file.name)) {
                ++deleted;
            }
        }
    }
    // All from one copy of the upload, which takes its place once every deletion is made.
    deleted += delete_from_upload(run, from_upload);
    if (deleted > 0) {
        show_last_status(run, std::to_string(deleted) + " prohibited file(s) were deleted!");
        pause_ticks(run, deleting_pause_ticks);
    } else {
        show_none_found(run);
    }
}

}  // namespace tester
