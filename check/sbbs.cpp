/*
 * Runs one upload through check_upload for the board, prints the outcome as one line and returns
 * the exit code made from it. An upload that was not tested goes to hold_untested before the line
 * is built, since that call may still change the outcome. After a pass, the new description
 * replaces the caller's text in the same file it was read from.
 */
#include "check/sbbs.h"

#include <cstdio>

#include "check/check_upload.h"
#include "check/host_files.h"
#include "check/report.h"
#include "common/text.h"

namespace check {

namespace {

// With no CR or LF in the text, find_first_of gives npos and substr keeps all of it.
std::string first_line(const std::string& bytes) {
    const std::size_t end = bytes.find_first_of("\r\n");
    return bytes.substr(0, end);
}

}  // namespace

int check_for_synchronet(const Settings& settings, const std::string& upload,
                         const std::string& description_file) {
    UploadRequest request;
    request.path = upload;
    request.keep_path = true;
    request.path_deleted_after = true;
    std::string caller_text;
    if (read_file(description_file, caller_text)) request.description = first_line(caller_text);

    CheckOutcome outcome = check_upload(settings, request);
    // The board deletes an upload that was not tested: it goes to holding first.
    if (outcome.verdict == Verdict::Untested) hold_untested(settings.hold_dir, outcome);
    std::printf("%s\n", outcome_line(outcome).c_str());
    if (outcome.verdict == Verdict::Passed && !outcome.description.empty()) {
        // Blanks are trimmed first so that they use up none of the 58 characters. The cut can then
        // fall just after a blank, so the end is trimmed again.
        const std::string text = std::string(dos::trim_trailing_blanks(
            std::string(dos::trim_blanks(outcome.description.front(), dos::blanks_only))
                .substr(0, synchronet_description_length),
            dos::blanks_only));
        // A failed write is only reported on stderr: the verdict, and so the exit code, stays a
        // pass.
        if (const int error = write_file(description_file, text))
            std::fprintf(stderr, "siever-check: %s cannot be written: error %d\n",
                         description_file.c_str(), error);
    }
    return exit_code_of(outcome);
}

int refuse_for_synchronet(const std::string& hold_dir, const std::string& upload,
                          const std::string& problem) {
    CheckOutcome outcome = untested_outcome(upload, problem);
    hold_untested(hold_dir, outcome);
    std::printf("%s\n", outcome_line(outcome).c_str());
    return exit_code_of(outcome);
}

}  // namespace check
