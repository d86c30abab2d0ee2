/*
 * Sets the archive comment through a one-line batch file in the node directory. comment_command
 * builds the archiver's line; add_comment writes it to the file, runs that through the shell
 * prefix and deletes it, all inside the change_upload callback. A leftover file is removed
 * separately.
 */
#include "tester/archive_comment.h"

#include "platform/dos/dos_files.h"
#include "tester/description_update.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/upload_change.h"

namespace tester {

namespace {

constexpr int comment_pause_ticks = 24;

// Writes the batch file; returns whether all of it was written.
bool write_batch_file(dos::DosFiles& files, const std::string& path, const std::string& text) {
    const dos::Result<dos::Handle> created = files.create(path);
    if (!created.ok()) return false;
    const dos::Result<int> put =
        files.write(created.value, text.data(), static_cast<int>(text.size()));
    const bool whole = put.ok() && put.value == static_cast<int>(text.size());
    // The close comes first in the condition so that the handle is released even after a short
    // write; an error on closing also counts as failure.
    return files.close(created.value) == dos::Error::None && whole;
}

}  // namespace

std::string comment_command(const RunContext& run) {
    return comment_command(run, run.job.upload_path);
}

std::string comment_command(const RunContext& run, const std::string& archive) {
    const UploadJob& job = run.job;
    const std::string& add = job.commands.add;
    const std::size_t blank = add.find(' ');
    // Keeps only the program from the add command, up to and including its first blank: "ZIP -a "
    // gives "ZIP ". Without a blank the whole text is the program.
    const std::string program = blank == std::string::npos ? add : add.substr(0, blank + 1);
    // Zip reads the comment from standard input, and the "<" needs a command interpreter. Other
    // kinds get the file name attached to -z.
    if (job.kind == ArchiveKind::Zip) {
        return program + " -z -k " + archive + " < " + run.config.comment_file;
    }
    return program + " c -z" + run.config.comment_file + " " + archive;
}

void remove_leftover_comment_batch(RunContext& run) {
    dos::DosFiles& files = run.files();
    const std::string batch = run.config.node_dir + "\\SVRCMT.BAT";
    if (files.get_attributes(batch).ok()) files.remove(batch);
}

void add_comment(RunContext& run) {
    show_function(run, "Adding Comment to Archive");
    dos::DosFiles& files = run.files();
    const std::string& node_dir = run.config.node_dir;
    const std::string batch = node_dir + "\\svrcmt.bat";
    const bool added = change_upload(run, [&](const std::string& archive) {
        // Stays 1 when the batch file could not be written whole, so the change counts as failed
        // without running anything.
        int result = 1;
        if (write_batch_file(files, batch, comment_command(run, archive) + " > NUL\r\n")) {
            result = run_command(run, run.job.shell_prefix + node_dir + "\\SVRCMT.BAT");
        }
        // Done on both paths, so a partly written batch file goes too. DOS names ignore case, so
        // this is the file created as svrcmt.bat.
        files.remove(node_dir + "\\SVRCMT.BAT");
        return result;
    });
    if (!added) {
        show_last_status(run, "Unable to add comment to archive!", true);
    } else {
        show_last_status(run, "Comment successfully added to archive");
        list_final_size(run);
    }
    pause_ticks(run, comment_pause_ticks);
}

}  // namespace tester
