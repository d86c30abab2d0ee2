/*
 * Packed DOS dates of the extracted files are turned into day numbers, files past the configured
 * age are tallied in the job, and the upload fails when their share passes the allowed percentage.
 * The pipeline step check_file_ages keeps the order: date_extracted_files fills old_count and
 * file_count, then the verdict reads both. The code here only adds to old_count, so whatever it
 * holds on entry goes into the share.
 */
#include "tester/file_ages.h"

#include <cstdio>
#include <vector>

#include "platform/dos/dos_dates.h"
#include "tester/file_listing.h"
#include "tester/finish.h"
#include "tester/holding.h"
#include "tester/notice.h"
#include "tester/run_context.h"
#include "tester/run_output.h"

namespace tester {

namespace {

constexpr int age_failure_ticks = 36;

// The packed word has the years since 1980 in its top seven bits, the month in the next four and
// the day in the low five: 0x5A21 gives 1980 + 45 = 2025, month 1, day 1.
int dos_year(std::uint16_t dos_date) {
    return 1980 + (dos_date >> 9);
}
int dos_month(std::uint16_t dos_date) {
    return (dos_date >> 5) & 15;
}
int dos_day(std::uint16_t dos_date) {
    return dos_date & 31;
}

}  // namespace

std::string dos_date_text(std::uint16_t dos_date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", dos_month(dos_date), dos_day(dos_date),
                  dos_year(dos_date) % 100);
    return text;
}

int dos_day_number(std::uint16_t dos_date) {
    // Days from the civil date (proleptic Gregorian calendar, years counted from March).
    const int month = dos_month(dos_date);
    // January and February count with the year before, which puts the leap day at the very end of
    // the counted year.
    const int year = dos_year(dos_date) - (month <= 2 ? 1 : 0);
    const int era = year / 400;
    const int year_of_era = year - era * 400;
    // March becomes month 0 and February month 11; (153 * m + 2) / 5 is the number of days before
    // month m, so April gives 155 / 5 = 31, the length of March.
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dos_day(dos_date) - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // An era of 400 years has 146097 days, and 719468 moves day 0 to 1 January 1970: 1 January
    // 1980 gives 4 * 146097 + 138732 - 719468 = 3652.
    return era * 146097 + day_of_era - 719468;
}

void check_file_stamp(UploadJob& job, int max_age_days, std::uint16_t dos_date,
                      std::uint16_t today) {
    if (!dos::is_valid_dos_date(dos_date)) {
        ++job.old_count;
        return;
    }
    // An empty text means no date is recorded yet, so the first valid date sets both ends. Packed
    // dates compare in calendar order as plain numbers because the year is in the highest bits.
    if (job.newest_date.empty() || dos_date > job.newest_dos_date) {
        job.newest_dos_date = dos_date;
        job.newest_date = dos_date_text(dos_date);
    }
    if (job.oldest_date.empty() || dos_date < job.oldest_dos_date) {
        job.oldest_dos_date = dos_date;
        job.oldest_date = dos_date_text(dos_date);
    }
    // With a limit of 30 days and today at day 20000, a file of day 19970 still passes and one of
    // day 19969 is old.
    if (dos_day_number(dos_date) < dos_day_number(today) - max_age_days) ++job.old_count;
}

void check_file_date(UploadJob& job, const cfg::TesterConfig& config, dos::DosFiles& files,
                     std::string_view path) {
    // A file that cannot be read has no valid date (0): it counts as old.
    std::uint16_t date = 0;
    const dos::Result<dos::Handle> opened = files.open(path, dos::Access::Read);
    if (opened.ok()) {
        const dos::Result<dos::DosDateTime> stamp = files.get_file_time(opened.value);
        if (stamp.ok()) date = stamp.value.date;
        files.close(opened.value);
    }
    check_file_stamp(job, config.max_age_days, date, dos::current_dos_stamp().date);
}

int old_file_share(int old_count, int file_count) {
    return file_count == 0 ? 0 : old_count * 100 / file_count;
}

void date_extracted_files(RunContext& run) {
    UploadJob& job = run.job;
    dos::DosFiles& files = run.files();
    const int max_age_days = run.config.max_age_days;
    // Today's date is taken once, so a run across midnight judges all files against the same day.
    const std::uint16_t today = dos::current_dos_stamp().date;

    const DirectoryListing top = list_directory(files, "");
    for (const ListedFile& file : top.files) {
        if (file.name != job.description_name) {
            check_file_stamp(job, max_age_days, file.stamp.date, today);
        }
    }
    // The description file was left undated above but is part of this total, so it counts in the
    // base of the share.
    int total = static_cast<int>(top.files.size());
    for (const std::string& directory : top.directories) {
        const std::vector<ListedFile> inside = list_files(files, directory);
        total += static_cast<int>(inside.size());
        for (const ListedFile& file : inside) {
            check_file_stamp(job, max_age_days, file.stamp.date, today);
        }
    }
    job.file_count = total;
}

bool judge_file_ages(RunContext& run) {
    UploadJob& job = run.job;
    // A share equal to the limit passes, and because the remainder is dropped, 21 old files of 200
    // (10.5 percent) pass a limit of 10.
    if (old_file_share(job.old_count, job.file_count) <= run.config.max_old_percent) return true;
    mirror_text(run, "\a\a");
    show_last_status(run, "(" + job.upload_name + ") has failed age Constraints!", true);
    pause_ticks(run, age_failure_ticks);
    job.notice = continuation_line("(" + job.upload_name + ") has failed age restraints!");
    if (run.pcb_dat.name_in_notices != 0) {
        job.notice += "\r\n" + continuation_line("Uploaded by:" + run.pcb_sys.caller_name);
    }
    // The move writes job.notice into the description and then empties it, so the notice must be
    // complete before this call.
    move_to_holding(run, run.pcb_dat.holding_dir);
    job.erase_work_dir = EraseWorkDir::Erase;
    job.failed = true;
    return false;
}

void age_verdict(RunContext& run) {
    if (!judge_file_ages(run)) finish_run(run, " ");
}

void check_file_ages(RunContext& run) {
    show_last_status(run, "Checking Files for Age Constraints");
    date_extracted_files(run);
    age_verdict(run);
}

}  // namespace tester
