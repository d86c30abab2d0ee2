#include "platform/host/child_process_posix.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/process_state.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Ran {
    host::ChildResult result;
    std::string output;
    int polls = 0;
};

Ran run(std::vector<std::string> arguments, host::ChildSpec spec = {}) {
    if (spec.program.empty()) spec.program = SIEVER_TEST_CHILD;
    spec.arguments = std::move(arguments);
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
        dir_ = fs::temp_directory_path() /
               ("child_process_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Files in the test's folder that cannot be started: one without the execute bit, one that
    // is no program, and a link to the test child.
    struct Unstartable {
        fs::path plain, garbage, link;
    };
    Unstartable unstartable() const {
        const Unstartable made{dir_ / "plain", dir_ / "garbage", dir_ / "link"};
        std::ofstream(made.plain) << "\x7f"
                                     "ELF not really";
        fs::permissions(made.plain, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(made.garbage) << "no program at all\n";
        fs::permissions(made.garbage, fs::perms::owner_all);
        fs::create_symlink(SIEVER_TEST_CHILD, made.link);
        return made;
    }

    fs::path dir_;
};

TEST_F(ChildProcess, HandsBackTheExitCode) {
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
        EXPECT_EQ(ran.result.exit_code, 128 + signal_number) << signal_number;
    }
}

TEST_F(ChildProcess, ArgumentsArriveAsGivenWithoutAShell) {
    const Ran ran = run({"args", "a;b", "$(touch x)", "`id`", "|", "&", "\"q\"", "*", ">o"});
    EXPECT_EQ(ran.output,
              "test_child\n[a;b]\n[$(touch x)]\n[`id`]\n[|]\n[&]\n[\"q\"]\n[*]\n[>o]\n");
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists("o"));
}

TEST_F(ChildProcess, RunsInItsWorkingDirectoryWithItsEnvironment) {
    host::ChildSpec spec;
    spec.working_dir = dir_.string();
    spec.environment = {"ONE=1", "TWO=a b"};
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
    ASSERT_EQ(::write(input, "fed in\n", 7), 7);
    ::lseek(input, 0, SEEK_SET);
    host::ChildSpec spec;
    spec.stdin_fd = input;
    EXPECT_EQ(run({"cat"}, spec).output, "fed in\n");
    ::close(input);

    host::ChildSpec bytes;
    static constexpr char fed[] = "line one\r\nline two\0end";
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
    EXPECT_EQ(ran.output.size(), 1000u * 101u + 4u);  // 999 blanks, LF, "err\n"
    EXPECT_GT(ran.polls, 0);
}

TEST_F(ChildProcess, RefusesWhatCannotStart) {
    const auto [plain, garbage, link] = unstartable();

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
    EXPECT_EQ(run({"exit", "0"}, spec).result.start, host::ChildStart::Missing);
}

}  // namespace

// The wait ends when the child does, not at the caller's next poll: with an interval of an
// hour a wait that slept through it would never end (the test's time-out fails it). A
// grandchild still holding the captured output open does not hold the wait up either.
TEST_F(ChildProcess, TheChildsEndEndsTheWaitWhateverThePollInterval) {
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

namespace {

// The process id a "family" child printed for the grandchild it left in its group.
pid_t grandchild_of(const Ran& ran) {
    return ran.output.empty() ? -1 : pid_t(std::stol(ran.output));
}

// A grandchild that outlived the wait, as it should have: ended here, so that no test leaves
// it running.
bool alive_then_ended(pid_t grandchild) {
    const bool alive = grandchild > 0 && ::kill(grandchild, 0) == 0;
    if (grandchild > 0) ::kill(grandchild, SIGKILL);
    return alive && test_support::ended_soon(grandchild);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Past its time limit the child is killed; a child that leads a group or a session takes
// what it started there along, one in its parent's group goes alone (its parent's group is
// ours). A limit of zero ends it at once.
TEST_F(ChildProcess, TheTimeLimitKillsTheChildWithTheGroupItLeads) {
    struct Case {
        host::ChildGroup group;
        int limit_ms;
        bool grandchild_lives_on;
    } const cases[] = {
        {host::ChildGroup::Parent, 300, true},
        {host::ChildGroup::Own, 300, false},
        {host::ChildGroup::Session, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.group));
        host::ChildSpec spec;
        spec.group = c.group;
        spec.time_limit = std::chrono::milliseconds(c.limit_ms);
        spec.stdout_stream = host::ChildStream::Capture;
        const auto start = std::chrono::steady_clock::now();
        const Ran ran = run({"family", "sleep", "30000"}, spec);
        EXPECT_LT(seconds_since(start), 10.0);
        EXPECT_EQ(ran.result.start, host::ChildStart::Ran);
        EXPECT_EQ(ran.result.end, host::ChildEnd::TimedOut);
        EXPECT_EQ(ran.result.exit_code, 128 + SIGKILL);
        const pid_t grandchild = grandchild_of(ran);
        if (c.limit_ms == 0 && grandchild < 0) continue;  // killed before it could start one
        if (c.grandchild_lives_on) {
            EXPECT_TRUE(alive_then_ended(grandchild)) << ran.output;
        } else {
            EXPECT_TRUE(test_support::ended_soon(grandchild)) << ran.output;
        }
    }

    // One that ends in time ends as it does.
    host::ChildSpec spec;
    spec.group = host::ChildGroup::Session;
    spec.time_limit = std::chrono::seconds(20);
    const auto start = std::chrono::steady_clock::now();
    const Ran ran = run({"exit", "3"}, spec);
    EXPECT_EQ(ran.result.end, host::ChildEnd::Exited);
    EXPECT_EQ(ran.result.exit_code, 3);
    EXPECT_LT(seconds_since(start), 10.0);
}

// What a child leaves running in the group it leads is ended with it only when asked; the
// parent's group is never ended.
TEST_F(ChildProcess, TheGroupEndsWithTheChildOnlyWhenAsked) {
    struct Case {
        host::ChildGroup group;
        bool end_group;
        bool grandchild_lives_on;
    } const cases[] = {
        {host::ChildGroup::Own, true, false},
        {host::ChildGroup::Session, true, false},
        {host::ChildGroup::Own, false, true},
        {host::ChildGroup::Parent, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.group)) + (c.end_group ? " ending its group" : ""));
        host::ChildSpec spec;
        spec.group = c.group;
        spec.end_group_with_child = c.end_group;
        spec.stdout_stream = host::ChildStream::Capture;
        const Ran ran = run({"family", "exit", "3"}, spec);
        EXPECT_EQ(ran.result.end, host::ChildEnd::Exited);
        EXPECT_EQ(ran.result.exit_code, 3);
        const pid_t grandchild = grandchild_of(ran);
        if (c.grandchild_lives_on) {
            EXPECT_TRUE(alive_then_ended(grandchild)) << ran.output;
        } else {
            EXPECT_TRUE(test_support::ended_soon(grandchild)) << ran.output;
        }
    }
}

TEST_F(ChildProcess, ASessionOfItsOwnOnlyWhenAsked) {
    struct Case {
        host::ChildGroup group;
        std::string session;
        std::string group_leader;
    } const cases[] = {
        {host::ChildGroup::Parent, "member\n", "member\n"},
        {host::ChildGroup::Own, "member\n", "leader\n"},
        {host::ChildGroup::Session, "leader\n", "leader\n"},
    };
    for (const Case& c : cases) {
        host::ChildSpec spec;
        spec.group = c.group;
        EXPECT_EQ(run({"session"}, spec).output, c.session) << int(c.group);
        EXPECT_EQ(run({"group"}, spec).output, c.group_leader) << int(c.group);
    }
}

// Why a start failed comes back with its error, whether the parent saw it before the start or
// the child met it on the way to its program.
TEST_F(ChildProcess, AFailedStartIsReportedWithItsError) {
    const auto [plain, garbage, link] = unstartable();
    const fs::path dangling = dir_ / "dangling";
    fs::create_symlink(dir_ / "nothing", dangling);

    struct Case {
        fs::path program;
        bool follow_link;
        std::string working_dir;
        host::ChildStart start;
        int error_number;
    } const cases[] = {
        {link, true, "", host::ChildStart::Ran, 0},
        {link, false, "", host::ChildStart::Refused, EACCES},
        {dangling, true, "", host::ChildStart::Missing, ENOENT},
        {plain, false, "", host::ChildStart::Refused, EACCES},
        {garbage, false, "", host::ChildStart::Refused, ENOEXEC},
        {SIEVER_TEST_CHILD, false, (dir_ / "gone").string(), host::ChildStart::Missing, ENOENT},
        {SIEVER_TEST_CHILD, false, (dir_ / "plain").string(), host::ChildStart::Missing, ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string() + (c.follow_link ? " followed" : "") + " in " +
                     c.working_dir);
        host::ChildSpec spec;
        spec.program = c.program.string();
        spec.follow_program_link = c.follow_link;
        spec.working_dir = c.working_dir;
        const Ran ran = run({"exit", "5"}, spec);
        EXPECT_EQ(ran.result.start, c.start);
        EXPECT_EQ(ran.result.error_number, c.error_number);
        if (c.start == host::ChildStart::Ran) {
            EXPECT_EQ(ran.result.exit_code, 5);
        }
    }
}

// The limits hold for the child, soft and hard, and only for it: a file written past its size
// limit ends the child by SIGXFSZ with the file cut at the limit.
TEST_F(ChildProcess, ResourceLimitsHoldForTheChild) {
    const auto text = [](rlim_t value) {
        return value == RLIM_INFINITY ? std::string("unlimited") : std::to_string(value);
    };
    rlimit core{}, file{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &file), 0);
    ASSERT_GT(file.rlim_cur, 4096u) << "the test needs room to write its files";

    EXPECT_EQ(run({"limits"}).output, "core " + text(core.rlim_cur) + " " + text(core.rlim_max) +
                                          "\nfile " + text(file.rlim_cur) + " " +
                                          text(file.rlim_max) + "\n");
    host::ChildSpec limited;
    limited.core_limit_bytes = 0;
    limited.file_limit_bytes = 4096;
    EXPECT_EQ(run({"limits"}, limited).output, "core 0 0\nfile 4096 4096\n");

    const std::string target = (dir_ / "filled").string();
    const Ran cut = run({"fill", target, "10000"}, limited);
    EXPECT_EQ(cut.result.end, host::ChildEnd::Signalled);
    EXPECT_EQ(cut.result.exit_code, 128 + SIGXFSZ);
    EXPECT_EQ(fs::file_size(target), 4096u);

    const Ran whole = run({"fill", target, "10000"});
    EXPECT_EQ(whole.result.end, host::ChildEnd::Exited);
    EXPECT_EQ(whole.result.exit_code, 0);
    EXPECT_EQ(fs::file_size(target), 10000u);
}

// The watch looks at the running child by its process id: at once after the start, then once
// an interval has passed since its last look, however often the child's output wakes the wait.
TEST_F(ChildProcess, TheWatchLooksAtTheRunningChildAtItsPace) {
    host::ChildSpec spec;
    spec.stdout_stream = host::ChildStream::Capture;
    int looks = 0;
    long parent = 0;
    host::ChildHooks hooks;
    std::string output;
    hooks.output = [&](std::string_view bytes) { output += bytes; };
    hooks.watch = [&](int pid) {
        if (looks++ == 0) parent = test_support::parent_of(pid);
        return true;
    };
    hooks.watch_interval_ms = 3'600'000;
    spec.program = SIEVER_TEST_CHILD;
    spec.arguments = {"sleep", "300"};
    host::ChildResult result = host::run_child(spec, hooks);
    EXPECT_EQ(result.end, host::ChildEnd::Exited);
    EXPECT_EQ(looks, 1) << "one look at the start, none at the end";
    EXPECT_EQ(parent, long(::getpid()));

    // A line every millisecond wakes the wait hundreds of times: the looks keep their pace.
    looks = 0;
    hooks.watch_interval_ms = 50;
    spec.arguments = {"chatter", "400"};
    const auto start = std::chrono::steady_clock::now();
    result = host::run_child(spec, hooks);
    const double elapsed_ms = seconds_since(start) * 1000;
    EXPECT_EQ(result.end, host::ChildEnd::Exited);
    EXPECT_GT(output.size(), 100u * 8) << "the output woke the wait often";
    EXPECT_GE(looks, 2);
    EXPECT_LE(looks, int(elapsed_ms / 50) + 2) << elapsed_ms << " ms";
}

// A watch that says no stops the child, with the group it leads, and looks no more.
TEST_F(ChildProcess, AWatchThatSaysNoStopsTheChildWithItsGroup) {
    for (const host::ChildGroup group : {host::ChildGroup::Own, host::ChildGroup::Parent}) {
        SCOPED_TRACE(int(group));
        host::ChildSpec spec;
        spec.program = SIEVER_TEST_CHILD;
        spec.arguments = {"family", "sleep", "30000"};
        spec.group = group;
        spec.stdout_stream = host::ChildStream::Capture;
        Ran ran;
        int looks = 0;
        host::ChildHooks hooks;
        hooks.output = [&](std::string_view bytes) { ran.output += bytes; };
        // The third look stops it; the first two let it run.
        hooks.watch = [&](int) { return ++looks < 3; };
        hooks.watch_interval_ms = 10;
        const auto start = std::chrono::steady_clock::now();
        ran.result = host::run_child(spec, hooks);
        EXPECT_LT(seconds_since(start), 10.0);
        EXPECT_EQ(ran.result.end, host::ChildEnd::Stopped);
        EXPECT_EQ(ran.result.exit_code, 128 + SIGKILL);
        EXPECT_EQ(looks, 3);
        const pid_t grandchild = grandchild_of(ran);
        if (group == host::ChildGroup::Parent) {
            EXPECT_TRUE(alive_then_ended(grandchild)) << ran.output;
        } else {
            EXPECT_TRUE(test_support::ended_soon(grandchild)) << ran.output;
        }
    }
}

// A stream thrown away is open on /dev/null: the child's writes to it succeed and go nowhere.
TEST_F(ChildProcess, DiscardsTheStreamsAskedFor) {
    host::ChildSpec out_thrown;
    out_thrown.stdout_stream = host::ChildStream::Discard;
    out_thrown.stderr_stream = host::ChildStream::Capture;
    EXPECT_EQ(run({"where", "2", "1"}, out_thrown).output, "/dev/null\n");
    const Ran printed = run({"print", "hello"}, out_thrown);
    EXPECT_EQ(printed.result.exit_code, 0);
    EXPECT_EQ(printed.output, "err\n");

    host::ChildSpec err_thrown;
    err_thrown.stdout_stream = host::ChildStream::Capture;
    err_thrown.stderr_stream = host::ChildStream::Discard;
    EXPECT_EQ(run({"where", "1", "2"}, err_thrown).output, "/dev/null\n");
    EXPECT_EQ(run({"print", "hello"}, err_thrown).output, "hello\n");
}

// The peak memory of the child comes back with its end, however it was started. A child that
// borrows the parent's memory until its exec counts the parent's peak too; one that starts
// with a copy counts only what the parent holds then.
TEST_F(ChildProcess, ReportsThePeakMemoryOfTheChild) {
    for (const bool copy : {false, true}) {
        host::ChildSpec spec;
        spec.copy_parent_memory = copy;
        const Ran ran = run({"grow", "256"}, spec);
        EXPECT_EQ(ran.result.exit_code, 0) << copy;
        EXPECT_GE(ran.result.peak_rss_kb, 256L * 1024) << copy;
    }

    // The test's own peak goes 300 MB up and its memory back down (mapped by hand, so that no
    // allocator keeps it).
    constexpr std::size_t raised = std::size_t(300) << 20;
    void* memory =
        ::mmap(nullptr, raised, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    for (std::size_t at = 0; at < raised; at += 4096) static_cast<char*>(memory)[at] = 1;
    ASSERT_EQ(::munmap(memory, raised), 0);

    host::ChildSpec borrowed;
    const Ran with_peak = run({"exit", "0"}, borrowed);
    host::ChildSpec copied;
    copied.copy_parent_memory = true;
    const Ran without_peak = run({"exit", "0"}, copied);
    EXPECT_EQ(with_peak.result.exit_code, 0);
    EXPECT_EQ(without_peak.result.exit_code, 0);
    EXPECT_GE(with_peak.result.peak_rss_kb, 300L * 1024);
    EXPECT_LT(without_peak.result.peak_rss_kb, with_peak.result.peak_rss_kb - 200L * 1024)
        << with_peak.result.peak_rss_kb;
}
