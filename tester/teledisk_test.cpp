/*
 * Runs the configured check command on a disk image, shows the test and its outcome, and hands a
 * failure to fail_image with its texts.
 */
#include "tester/teledisk_test.h"

#include <string>

#include "tester/file_listing.h"
#include "tester/image_failure.h"
#include "tester/path_part.h"
#include "tester/run_command.h"
#include "tester/run_context.h"
#include "tester/run_output.h"

namespace tester {

void test_teledisk(RunContext& run, std::string_view path) {
    // The short name serves the messages; the command is built from `path` itself.
    const std::string name = name_after_last_backslash(path);
    show_function(run, "Testing TeleDisk File (" + name + ") for Integrity");
    const int result = run_command(run, run.config.tdcheck_path + " " + command_operand(path));
    // A result of 1 goes on to fail_image, while 0 reports a pass and returns.
    if (result <= 0) {
        show_last_status(run, "TeleDisk File (" + name + ") Passed Integrity Check");
        return;
    }
    ImageFailure failure;
    failure.last_status = "(" + name + ") failed Integrity Check.  Moving to Holding DIR.";
    failure.notice = image_notice(run, "(" + name + ") has failed TDCHECK integrity",
                                  "testing!. It has been moved to the holding");
    fail_image(run, failure);
}

}  // namespace tester
