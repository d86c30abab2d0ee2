// The tester's own command line (from the BBS, holding the caller's file name), the command
// lines it starts its programs with, and the caller's reply to the terminal probe.
#include <string>
#include <string_view>

#include "fuzz/targets/fuzz_targets.h"
#include "tester/command_line.h"
#include "tester/exec/command_line.h"
#include "tester/link/caller_probe.h"
#include "tester/upload_job.h"

namespace fuzz {

namespace {

void check_fcb(const exec::Fcb& fcb) {
    for (const char c : fcb.name_text() + fcb.extension_text()) {
        check(!(c >= 'a' && c <= 'z'), "a lower-case letter in an FCB");
    }
    check(fcb.drive <= 26, "an FCB drive past Z:");
}

}  // namespace

int run_command_line(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    tester::UploadJob job;
    if (tester::apply_command_line(line, job)) {
        tester::split_upload_path(job);
        check(job.upload_dir + job.upload_name == job.upload_path,
              "the upload path does not split into its folder and name");
        (void)tester::absolute_description_path(job.description_path, "C:\\PCB");
    }
    (void)tester::is_cursor_report(line);

    const exec::SplitCommand split = exec::split_command_line(line);
    const exec::CommandTail tail = exec::make_command_tail(split.argument_tail);
    check(tail.length() <= exec::CommandTail::max_length, "a command tail past 127 characters");
    check(tail.bytes[std::size_t(tail.length()) + 1] == 0x0D, "a command tail without its CR");
    const exec::DefaultFcbs fcbs = exec::parse_default_fcbs(split.argument_tail);
    check_fcb(fcbs.first);
    check_fcb(fcbs.second);
    check_fcb(exec::parse_fcb(line));
    return 0;
}

}  // namespace fuzz
