// How the stand-ins' host runner ends a program's session: when the program ends, and when its
// watch stops it.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

#include "standins/shared/host_runner.h"
#include "tests/support/process_state.h"

namespace {

using test_support::ended_soon;

// The shell prints the process id of a helper it leaves running in its session, then goes on
// as `rest` says.
standin::HostCommand with_helper(const std::string& rest) {
    standin::HostCommand command =
        standin::host_command("sh", {"-c", "sleep 30 & echo $!; " + rest});
    command.working_dir = "/";
    command.capture_output = true;
    command.timeout_s = 30;
    return command;
}

TEST(StandinHostRunner, TheProgramsEndEndsWhatItLeftRunningInItsSession) {
    const standin::HostOutcome outcome = standin::run_host_command(with_helper("exit 4"));
    EXPECT_EQ(outcome.end, standin::HostEnd::Exited);
    EXPECT_EQ(outcome.exit_code, 4);
    ASSERT_FALSE(outcome.output.empty());
    EXPECT_TRUE(ended_soon(pid_t(std::stol(outcome.output)))) << outcome.output;
}

TEST(StandinHostRunner, AWatchThatSaysNoStopsTheWholeSession) {
    standin::HostCommand command = with_helper("sleep 30");
    int calls = 0;
    // The first look passes; the second ends it.
    command.watch = [&](int) { return ++calls < 2; };
    const standin::HostOutcome outcome = standin::run_host_command(command);
    EXPECT_EQ(outcome.end, standin::HostEnd::Stopped);
    EXPECT_FALSE(standin::host_succeeded(outcome));
    EXPECT_EQ(calls, 2) << "no look after the stop";
    ASSERT_FALSE(outcome.output.empty());
    EXPECT_TRUE(ended_soon(pid_t(std::stol(outcome.output)))) << outcome.output;
}

}  // namespace
