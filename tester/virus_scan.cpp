#include "tester/virus_scan.h"

#include <cstdio>
#include <optional>

#include "common/file_read.h"
#include "common/text.h"
#include "platform/dos/dos_dates.h"
#include "tester/copy_file.h"
#include "tester/finish.h"
#include "tester/holding.h"
#include "tester/notice.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"

namespace tester {

namespace {

constexpr int virus_alert_ticks = 36;
constexpr int virus_move_ticks = 18;
constexpr int clean_pause_ticks = 9;

bool scanned_kind(ArchiveKind kind) {
    return kind == ArchiveKind::None || cfg::is_archive(kind);
}

// Where the upload is copied for the scan: under its own name, or, when an unpacked file has
// that name, under a free one of the same extension. Empty when the upload lies in the work
// directory already (it is scanned where it is, and never deleted); none when no name is free.
std::optional<std::string> scan_copy_path(RunContext& run) {
    dos::DosFiles& files = run.files();
    const std::string& name = run.job.upload_name;
    const std::string own = run.config.work_dir + "\\" + name;
    if (same_file(files, own, run.job.upload_path)) return std::string();
    if (!cfg::file_exists(files, own)) return own;
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    for (int number = 1; number <= 99; ++number) {
        const std::string free =
            run.config.work_dir + "\\SVRSCAN" + std::to_string(number) + extension;
        if (!cfg::file_exists(files, free)) return free;
    }
    return std::nullopt;
}

}  // namespace

std::string scanner_command_line(std::string_view scanner_path, std::string_view work_dir,
                                 std::string_view scanner_params) {
    const bool scan_exe = std::string_view(scanner_path).find("SCAN.EXE") != std::string::npos;
    std::string line(scanner_path);
    line += " ";
    line += work_dir;
    line += scan_exe ? "\\*.* /A /SUB " : "\\*.* ";
    line += scanner_params;
    return line;
}

std::string virus_notice_head(dos::DosDateTime now, std::string_view caller_name) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d (%02d/%02d/%02d)  '", now.time >> 11,
                  (now.time >> 5) & 63, (now.date >> 5) & 15, now.date & 31,
                  (1980 + (now.date >> 9)) % 100);
    return stamp + std::string(caller_name) + "' U/L'd a";
}

bool scan_upload(RunContext& run) {
    UploadJob& job = run.job;
    dos::DosFiles& files = run.files();
    if (!scanned_kind(job.kind) || !cfg::file_exists(files, run.config.scanner_path)) return true;
    show_function(run, "Scanning for Viruses");

    std::string copy;
    bool unscannable = false;
    // The upload itself is scanned too, from a copy in the work directory: what was unpacked
    // cannot stand for it. A plain upload is not unpacked at all; an archive holds bytes that
    // no member is made of (a self-extractor's program, a comment, bytes behind its end), and
    // a nested archive may have been unpacked over the upload's own files, whose content is
    // then in the upload alone. A scanner looks into the copied archive.
    const std::optional<std::string> path = scan_copy_path(run);
    if (!path) {
        unscannable = true;
    } else if (!path->empty()) {
        if (copy_file(files, job.upload_path, *path)) {
            copy = *path;
        } else {
            unscannable = true;
        }
    }
    // An upload that cannot be put before the scanner (unreadable, or no room for its copy)
    // counts as found, as an error of the scanner's own does: it is never passed unscanned.
    const int result =
        unscannable
            ? 1
            : run_command(run, scanner_command_line(run.config.scanner_path, run.config.work_dir,
                                                    run.config.scanner_params));
    if (!copy.empty()) files.remove(copy);

    if (result > 0) {
        show_last_status(run, "Virus Alert!", true);
        pause_ticks(run, virus_alert_ticks);
        job.notice = continuation_line(
                         virus_notice_head(dos::current_dos_stamp(), run.pcb_sys.caller_name)) +
                     "\r\n" + continuation_line("Virus-Infected Program!");
        move_to_holding(run, run.config.virus_dir);
        show_function(run, "Moving to VIRUS Holding Directory");
        show_last_status(run, "VIRUS Detected!  SIEVER Processing Terminating!");
        pause_ticks(run, virus_move_ticks);
        job.erase_work_dir = EraseWorkDir::Erase;
        job.failed = true;
        return false;
    }
    show_last_status(run, "VIRUS Scanning Uneventful (No Viruses Detected!)");
    pause_ticks(run, clean_pause_ticks);
    return true;
}

void scan_for_viruses(RunContext& run) {
    if (!scan_upload(run)) finish_run(run, " ");
}

}  // namespace tester
