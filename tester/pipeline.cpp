/*
 * Drives an upload through a fixed table of stages, each paired with a condition and a flag for
 * test-only runs. The stages share nothing but the RunContext, so what one stage records in the
 * job can decide whether a later one runs. Conditions are asked just before their own step, not
 * all at the start.
 */
#include "tester/pipeline.h"

#include "common/archive_kind.h"
#include "common/file_read.h"
#include "tester/archive_comment.h"
#include "tester/conversion.h"
#include "tester/description.h"
#include "tester/description_update.h"
#include "tester/file_ages.h"
#include "tester/finish.h"
#include "tester/image_tests.h"
#include "tester/nested_archives.h"
#include "tester/prohibited_files.h"
#include "tester/run_context.h"
#include "tester/stages.h"
#include "tester/test_and_extract.h"
#include "tester/virus_scan.h"
#include "tester/work_directory.h"

namespace tester {

namespace {

bool always(RunContext&) {
    return true;
}
bool archives(RunContext& run) {
    return cfg::is_archive(run.job.kind);
}
bool archives_with_deny_list(RunContext& run) {
    return archives(run) && !run.config.deny_list_path.empty();
}
bool scannable(RunContext& run) {
    // Without a scanner file on disk the scan is skipped and the pipeline carries on.
    return run.job.kind != ArchiveKind::Gif && run.job.kind != ArchiveKind::TeleDisk &&
           cfg::file_exists(run.files(), run.config.scanner_path);
}
bool refused(RunContext& run) {
    return !run.job.allowed;
}
bool convertible(RunContext& run) {
    // An upload of kind None can be converted as well as an archive, but other kinds cannot; a
    // target equal to the present kind means there is nothing to do.
    const ArchiveKind kind = run.job.kind;
    const ArchiveKind target = run.job.convert_to;
    return (kind == ArchiveKind::None || cfg::is_archive(kind)) && target != ArchiveKind::None &&
           target != kind;
}
bool commentable(RunContext& run) {
    return (run.job.kind == ArchiveKind::Zip || run.job.kind == ArchiveKind::Arj) &&
           cfg::file_exists(run.files(), run.config.comment_file);
}

void pass(RunContext& run) {
    pass_upload(run);
}
void refuse(RunContext& run) {
    refuse_upload(run);
}

// The array order decides the sequence, not the number field. Prohibited files go before the
// conversion, which repacks the work directory, and the refusal stands ahead of the steps that
// convert or decorate the upload.
constexpr PipelineStep steps[] = {
    {1, "identify_upload", identify_upload, always, true},
    {2, "prepare_work_directory", prepare_work_directory, always, true},
    {3, "test_and_extract", test_and_extract, archives, true},
    {4, "check_admission", check_admission, always, true},
    {5, "handle_description", handle_description, archives, false},
    {6, "check_nested_archives", check_nested_archives, archives, true},
    {7, "check_file_ages", check_file_ages, archives, false},
    {8, "delete_prohibited_files", delete_prohibited_files, archives_with_deny_list, false},
    {9, "test_images", test_images, always, true},
    {10, "scan_for_viruses", scan_for_viruses, scannable, true},
    {11, "refuse_upload", refuse, refused, true},
    {12, "convert_upload", convert_upload, convertible, false},
    {13, "add_advertisement and update_description", add_advertisement_and_update_description,
     always, false},
    {14, "add_comment", add_comment, commentable, false},
    {15, "pass_upload", pass, always, true},
};

}  // namespace

std::span<const PipelineStep> pipeline_steps() {
    return steps;
}

bool run_pipeline_step(RunContext& run, const PipelineStep& step) {
    // Tested before the condition, so a skipped step does not cause its condition's file lookups.
    if (run.job.test_only && !step.in_test_only_run) return false;
    if (!step.runs_when(run)) return false;
    step.operation(run);
    return true;
}

void run_pipeline(RunContext& run) {
    // The loop has no early exit: a stage that ends the run does so from within its own operation.
    for (const PipelineStep& step : steps) run_pipeline_step(run, step);
}

}  // namespace tester
