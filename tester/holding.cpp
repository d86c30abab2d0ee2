#include "tester/holding.h"

#include <cstdint>
#include <string>

#include "common/file_read.h"
#include "common/text.h"
#include "platform/dos/dos_files.h"
#include "tester/copy_file.h"
#include "tester/notice.h"
#include "tester/run_context.h"
#include "tester/run_output.h"
#include "tester/shared_folder.h"

namespace tester {

namespace {

constexpr int copy_block_bytes = 4096;
constexpr int kept_name_pause_ticks = 18;

void add_notice_to_description(dos::DosFiles& files, const std::string& path,
                               std::uint32_t size_bytes, const std::string& notice) {
    dos::Result<dos::Handle> opened = files.open(path, dos::Access::ReadWrite);
    if (opened.error == dos::Error::FileNotFound) opened = files.create(path);
    if (!opened.ok()) return;
    std::string text;
    char block[copy_block_bytes];
    for (;;) {
        const int got = cfg::read_bytes(files, opened.value, block, copy_block_bytes);
        text.append(block, static_cast<std::size_t>(got));
        if (got < copy_block_bytes) break;
    }
    // The new text is never shorter than the old one, so writing it over from the start
    // leaves nothing of the old behind.
    const std::string updated = description_with_notice(std::move(text), size_bytes, notice);
    if (files.seek(opened.value, 0, dos::SeekOrigin::Begin).ok()) {
        files.write(opened.value, updated.data(), static_cast<int>(updated.size()));
    }
    files.close(opened.value);
}

void add_notice_line(UploadJob& job, const std::string& text) {
    if (!job.notice.empty()) job.notice += "\r\n";
    job.notice += continuation_line(text);
}

}  // namespace

void move_to_holding(RunContext& run, std::string_view directory) {
    dos::DosFiles& files = run.files();
    UploadJob& job = run.job;
    const std::string target_dir = std::string(directory) + "\\";
    const std::string target = target_dir + job.upload_name;
    const bool already_there = dos::upper_dos(target_dir) == dos::upper_dos(job.upload_dir);
    if (!cfg::file_exists(files, job.upload_path)) return;

    job.upload_size = file_size(files, job.upload_path);
    // Without a holding directory the copy would land in the root of the current drive.
    const bool move =
        !directory.empty() && !already_there && !same_file(files, job.upload_path, target);
    std::string kept;
    if (move) {
        // The holding directories are shared by every node, and one of them holds the
        // conference's private-upload list: a file there is never replaced.
        kept = move_to_free_name(run, job.upload_path, target_dir, job.upload_name);
        if (!kept.empty() && kept != job.upload_name) {
            show_last_status(run, "Name in use there: kept as (" + kept + ")");
            pause_ticks(run, kept_name_pause_ticks);
            add_notice_line(job, "A file of that name was there: kept as " + kept + ".");
        }
    }
    // The notice says the file was moved: where it could not be, the sysop learns it stays.
    if (!already_there && kept.empty() && !same_file(files, job.upload_path, target)) {
        show_last_status(run, "Unable to Move File: It Stays Where It Was Uploaded", true);
        pause_ticks(run, kept_name_pause_ticks);
        add_notice_line(job, "It could not be moved there and stays where it was uploaded.");
    }

    add_notice_to_description(files, job.description_path, job.upload_size, job.notice);
    job.notice.clear();
}

}  // namespace tester
