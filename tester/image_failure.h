#pragma once
// The end of a run whose GIF or TeleDisk file failed its test: the upload (the whole archive
// for a file that came out of one) goes to the holding directory with a notice.

#include <string>
#include <string_view>

namespace tester {

struct RunContext;

struct ImageFailure {
    std::string last_status;  // shown without highlighting
    std::string notice;
    int pause = 0;  // ticks after the Last Status line
};

// The three notice lines, each with 31 blanks, "| " and the text: the two given and
// "directory."; the uploader's name, when pcboard.dat asks for it, ends the last line.
std::string image_notice(const RunContext& run, std::string_view first, std::string_view second);

// Shows the failure, moves the upload with its notice to the holding directory and marks the
// run failed with the work directory to be emptied; the caller then ends the run.
void hold_failed_image(RunContext& run, const ImageFailure& failure);

// hold_failed_image, then finish_run without a result line.
[[noreturn]] void fail_image(RunContext& run, const ImageFailure& failure);

}  // namespace tester
