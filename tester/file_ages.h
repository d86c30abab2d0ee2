#pragma once
// The age check of the extracted files, the date check of one file, and the verdict.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/tester_config.h"
#include "platform/dos/dos_files.h"
#include "tester/upload_job.h"

namespace tester {

struct RunContext;

// The date text MM/DD/YY of a packed DOS date.
std::string dos_date_text(std::uint16_t dos_date);

// Days from 1 January 1970 to a valid packed DOS date (the calendar's own count, so dates of
// different centuries compare as they should).
int dos_day_number(std::uint16_t dos_date);

// The date check of one file dated `dos_date`: a file dated before the day `max_age_days`
// days before `today` (a valid packed DOS date) counts as old; the newest and oldest dates are
// kept. A date that is no valid calendar date counts as old and is not kept.
void check_file_stamp(UploadJob& job, int max_age_days, std::uint16_t dos_date,
                      std::uint16_t today);

// The date check of the file `path`, from its directory entry, against today's date.
void check_file_date(UploadJob& job, const cfg::TesterConfig& config, dos::DosFiles& files,
                     std::string_view path);

// The share of old files in whole percent, remainder dropped; 0 without files.
int old_file_share(int old_count, int file_count);

// Dates every file of the top level of the work directory (but the description file found
// in the archive) and of its first level of sub-directories, and counts them all into
// `file_count`.
void date_extracted_files(RunContext& run);

// The verdict: passes when the share of old files is not above the allowed percentage;
// otherwise the upload is moved to the holding directory with its notice and the run marked
// failed. Returns whether the upload passed.
bool judge_file_ages(RunContext& run);

// Ends the run when judge_file_ages fails the upload.
void age_verdict(RunContext& run);

// Pipeline step: the date check of the extracted files, then the verdict.
void check_file_ages(RunContext& run);

}  // namespace tester
