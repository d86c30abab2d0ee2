/*
 * Checks host::run_child by starting a helper program that acts on its first argument and
 * reporting back what the parent saw. A test fills a ChildSpec, the run helper adds the program,
 * arguments and hooks, and the returned Ran holds the start result, the exit code, the captured
 * bytes and the poll count. Most expected texts are what the helper prints about itself, so its
 * output format and these strings have to change together. The poll interval test calls run_child
 * directly because it sets hooks that run does not expose.
 */
#include "platform/host/child_process_posix.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Captured bytes of both streams land in the one output string, in the order the output hook
// delivers them.
struct Ran {
    host::ChildResult result;
    std::string output;
    int polls = 0;
};

Ran run(std::vector<std::string> arguments, host::ChildSpec spec = {}) {
    if (spec.program.empty()) spec.program = SIEVER_TEST_CHILD;
    spec.arguments = std::move(arguments);
    // Only when both streams are still Inherit are both captured. A spec that captures one stream
    // keeps the other inherited, so its text stays out of Ran::output; a child with no captured
    // stream cannot be tested through this helper.
    if (spec.stdout_stream == host::ChildStream::Inherit &&
        spec.stderr_stream == host::ChildStream::Inherit) {
        spec.stdout_stream = host::ChildStream::Capture;
        spec.stderr_stream = host::ChildStream::Capture;
    }
    Ran ran;
    host::ChildHooks hooks;
    hooks.output = [&](std::string_view bytes) { ran.output += bytes; };
    hooks.poll = [&] { ++ran.polls; };
    ran.result = host::run_child(spec, hooks);
    return ran;
}

class ChildProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders, which TearDown deletes whole.
        dir_ = fs::temp_directory_path() /
               ("child_process_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(ChildProcess, HandsBackTheExitCode) {
    // 255 is the largest status a process can hand back, and 127, a shell's code for a command not
    // found, must still count as Ran here.
    for (const int code : {0, 1, 2, 127, 255}) {
        const Ran ran = run({"exit", std::to_string(code)});
        EXPECT_EQ(ran.result.start, host::ChildStart::Ran);
        EXPECT_EQ(ran.result.exit_code, code);
    }
}

TEST_F(ChildProcess, KilledBySignalEndsAboveZero) {
    for (const int signal_number : {SIGKILL, SIGTERM, SIGSEGV, SIGPIPE}) {
        const Ran ran = run({"signal", std::to_string(signal_number)});
        EXPECT_EQ(ran.result.start, host::ChildStart::Ran);
        // SIGKILL is 9, so it gives 137. The helper returns 104 if it outlives the signal, which
        // would fail this check.
        EXPECT_EQ(ran.result.exit_code, 128 + signal_number) << signal_number;
    }
}

TEST_F(ChildProcess, ArgumentsArriveAsGivenWithoutAShell) {
    const Ran ran = run({"args", "a;b", "$(touch x)", "`id`", "|", "&", "\"q\"", "*", ">o"});
    // The brackets show where each argument begins and ends, so a split, expanded or dropped one
    // changes the text.
    EXPECT_EQ(ran.output,
              "test_child\n[a;b]\n[$(touch x)]\n[`id`]\n[|]\n[&]\n[\"q\"]\n[*]\n[>o]\n");
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists("o"));
}

TEST_F(ChildProcess, RunsInItsWorkingDirectoryWithItsEnvironment) {
    host::ChildSpec spec;
    spec.working_dir = dir_.string();
    // The given list is the child's whole environment: HOME and PATH must come out unset, not be
    // passed on from the parent.
    spec.environment = {"ONE=1", "TWO=a b"};
    // getcwd reports a path free of symbolic links, so the expected folder is made canonical too.
    EXPECT_EQ(run({"cwd"}, spec).output, fs::canonical(dir_).string() + "\n");
    EXPECT_EQ(run({"env", "ONE", "TWO", "HOME", "PATH"}, spec).output,
              "ONE=1\nTWO=a b\nHOME unset\nPATH unset\n");
}

TEST_F(ChildProcess, InheritsNoDescriptorAboveTwo) {
    // A descriptor the parent left open across exec on purpose still stays behind.
    const int open_fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(open_fd, 3);
    const Ran ran = run({"fds"});
    ::close(open_fd);
    EXPECT_EQ(ran.output, "\n");
}

TEST_F(ChildProcess, StandardInputIsDevNullUnlessGiven) {
    EXPECT_EQ(run({"cat"}).output, "");

    const int input = ::memfd_create("input", MFD_CLOEXEC);
    ASSERT_GE(input, 0);
    // Writing leaves the file offset at 7, and an inherited descriptor shares that offset, so
    // without the rewind cat would start at the end and print nothing.
    ASSERT_EQ(::write(input, "fed in\n", 7), 7);
    ::lseek(input, 0, SEEK_SET);
    host::ChildSpec spec;
    spec.stdin_fd = input;
    EXPECT_EQ(run({"cat"}, spec).output, "fed in\n");
    ::close(input);

    host::ChildSpec bytes;
    static constexpr char fed[] = "line one\r\nline two\0end";
    // The explicit length keeps the NUL inside the text and drops only the literal's terminator,
    // giving 22 bytes.
    bytes.stdin_bytes = std::string(fed, sizeof fed - 1);
    EXPECT_EQ(run({"cat"}, bytes).output, *bytes.stdin_bytes);
    bytes.stdin_bytes = std::string();
    EXPECT_EQ(run({"cat"}, bytes).output, "");
}

TEST_F(ChildProcess, CapturesOnlyTheStreamsAskedFor) {
    host::ChildSpec both;
    EXPECT_EQ(run({"print", "hello", "world"}, both).output, "hello world\nerr\n");

    host::ChildSpec out_only;
    out_only.stdout_stream = host::ChildStream::Capture;
    EXPECT_EQ(run({"print", "hello"}, out_only).output, "hello\n");

    host::ChildSpec err_only;
    err_only.stderr_stream = host::ChildStream::Capture;
    EXPECT_EQ(run({"print", "hello"}, err_only).output, "err\n");
}

TEST_F(ChildProcess, PollsWhileWaitingAndReadsLargeOutputWhole) {
    const std::string word(100, 'w');
    std::vector<std::string> arguments{"print"};
    for (int i = 0; i < 1000; ++i) arguments.push_back(word);
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.result.exit_code, 0);
    // That is 101,004 bytes, more than a Linux pipe holds by default (64 KiB), so the parent has
    // to read while the child is still writing.
    EXPECT_EQ(ran.output.size(), 1000u * 101u + 4u);  // 999 blanks, LF, "err\n"
    EXPECT_GT(ran.polls, 0);
}

TEST_F(ChildProcess, RefusesWhatCannotStart) {
    const fs::path plain = dir_ / "plain";
    // The literal is split because a hex escape takes every hex digit after it, and the E would
    // become part of it.
    std::ofstream(plain) << "\x7f"
                            "ELF not really";
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path garbage = dir_ / "garbage";
    std::ofstream(garbage) << "no program at all\n";
    // Executable but in no format the kernel knows, so a fallback that hands such files to a shell
    // would show up here as Ran.
    fs::permissions(garbage, fs::perms::owner_all);
    const fs::path link = dir_ / "link";
    // The link leads to a program that does run, so the refusal can only come from its being a
    // link.
    fs::create_symlink(SIEVER_TEST_CHILD, link);

    struct Case {
        fs::path program;
        host::ChildStart expected;
    } const cases[] = {
        {dir_ / "missing", host::ChildStart::Missing},
        {dir_ / "nofolder" / "missing", host::ChildStart::Missing},
        {plain, host::ChildStart::Refused},
        {garbage, host::ChildStart::Refused},
        {dir_, host::ChildStart::Refused},
        {link, host::ChildStart::Refused},
    };
    for (const Case& c : cases) {
        host::ChildSpec spec;
        spec.program = c.program.string();
        EXPECT_EQ(run({"exit", "0"}, spec).result.start, c.expected) << c.program;
    }
}

TEST_F(ChildProcess, AWorkingDirectoryThatIsMissingFailsTheStart) {
    host::ChildSpec spec;
    spec.working_dir = (dir_ / "gone").string();
    // The program itself exists, so Missing here stands for the folder.
    EXPECT_EQ(run({"exit", "0"}, spec).result.start, host::ChildStart::Missing);
}

}  // namespace

// The wait ends when the child does, not at the caller's next poll: with an interval of an
// hour a wait that slept through it would never end (the test's time-out fails it). A
// grandchild still holding the captured output open does not hold the wait up either.
TEST_F(ChildProcess, TheChildsEndEndsTheWaitWhateverThePollInterval) {
    // The lingering grandchild reads this pipe until its write end closes. Close-on-exec keeps
    // that end out of the child; a copy there would stop the grandchild from ever seeing the end
    // of input.
    int grandchild_input[2];
    ASSERT_EQ(::pipe2(grandchild_input, O_CLOEXEC), 0);
    struct Case {
        std::vector<std::string> arguments;
        host::ChildStream output;
        int exit_code;
        std::string captured;
    } const cases[] = {
        {{"exit", "7"}, host::ChildStream::Inherit, 7, ""},
        {{"linger"}, host::ChildStream::Capture, 0, "child\n"},
    };
    for (const Case& c : cases) {
        host::ChildSpec spec;
        spec.program = SIEVER_TEST_CHILD;
        spec.arguments = c.arguments;
        spec.stdin_fd = grandchild_input[0];
        spec.stdout_stream = c.output;
        std::string captured;
        int polls = 0;
        host::ChildHooks hooks;
        hooks.output = [&](std::string_view bytes) { captured += bytes; };
        hooks.poll = [&] { ++polls; };
        hooks.poll_interval_ms = 3'600'000;
        const host::ChildResult result = host::run_child(spec, hooks);
        EXPECT_EQ(result.start, host::ChildStart::Ran) << c.arguments[0];
        EXPECT_EQ(result.exit_code, c.exit_code) << c.arguments[0];
        EXPECT_EQ(captured, c.captured) << c.arguments[0];
        // The hour never passes, so at least one poll has to come from something other than the
        // interval running out.
        EXPECT_GT(polls, 0) << c.arguments[0];
    }
    // The grandchild's input ends, and with it the grandchild.
    ::close(grandchild_input[1]);
    ::close(grandchild_input[0]);
}

// A child asked to lead a group of its own is out of reach of the terminal's Ctrl-C, which
// goes to the parent's group; any other child shares the parent's group.
TEST_F(ChildProcess, LeadsAProcessGroupOfItsOwnOnlyWhenAsked) {
    EXPECT_EQ(run({"group"}).output, "member\n");
    host::ChildSpec spec;
    spec.group = host::ChildGroup::Own;
    const Ran ran = run({"group"}, spec);
    EXPECT_EQ(ran.result.exit_code, 0);
    EXPECT_EQ(ran.output, "leader\n");
}
