/*
 * Adds the configured advertisement file to the upload archive by running the archiver's add
 * command with the upload's directory as the current one. The directory is entered first, then
 * change_upload calls back with the archive path to work on, and its result decides both the
 * status line and the file count.
 */
#include "tester/advertisement.h"

#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_text.h"
#include "tester/path_part.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/upload_change.h"

namespace tester {

namespace {

constexpr int advertisement_pause_ticks = 24;

// The upload's directory as the current drive and directory; a root stays the root ("C:\").
void enter_upload_directory(RunContext& run) {
    dos::DosFiles& files = run.files();
    std::string directory = run.job.upload_dir;
    if (directory.size() >= 2 && directory[1] == ':') {
        // Drives are numbered from 0, so "c:" and "C:" both give 2.
        files.set_current_drive(dos::upper_dos(directory[0]) - 'A');
    }
    // "C:\UP\" becomes "C:\UP", while "C:\" and a lone "\" keep their backslash.
    if (directory.size() > 1 && directory.back() == '\\' &&
        directory[directory.size() - 2] != ':') {
        directory.pop_back();
    }
    if (!directory.empty()) files.change_directory(directory);
}

}  // namespace

void add_advertisement(RunContext& run) {
    const std::string name = name_after_last_backslash(run.config.ad_file);
    show_function(run, "Adding (" + name + ") to Archive");
    pause_ticks(run, advertisement_pause_ticks);
    enter_upload_directory(run);
    const std::string ad_file(dos::trim_leading_blanks(run.config.ad_file, dos::blanks_only));
    // The command must name the `archive` it is handed, not the job's upload path.
    const bool added = change_upload(run, [&](const std::string& archive) {
        return run_command(run, run.job.commands.add + archive + " " + ad_file);
    });
    if (!added) {
        show_last_status(run, "Unable to add (" + name + ") to Archive", true);
    } else {
        ++run.job.file_count;
        show_last_status(run, "(" + name + ") Added to Archive");
    }
    pause_ticks(run, advertisement_pause_ticks);
}

}  // namespace tester
