/*
 * Runs a real child program through the DOS exec call and checks what passes between them: exit
 * code, arguments, working folder, environment and standard streams. The fixture puts the child on
 * drive Z, the first word of the command tail tells it what to do, and its printed text is
 * compared. The tests mostly go through start(), which gathers that text along with the outcome.
 * The tail splitter is also tested alone, without a child.
 */
#include "platform/dos/load_execute.h"

#include <gtest/gtest.h>

#include <csignal>

#include "tests/tester/exec/dos_tree.h"
#include "tests/support/dos_error_print.h"

namespace {

using testing_exec::DosTree;

struct Started {
    dos::Result<int> result;
    std::string output;
};

// The callback appends to the local Started by reference, so it must not be called once
// load_and_execute has returned. Callers read the output straight away and rely on it being
// complete by then.
Started start(DosTree& tree, const std::string& program, const std::string& tail,
              std::vector<std::string> environment = {}) {
    Started started;
    dos::ExecRequest request;
    request.program = program;
    request.tail = tail;
    request.output = [&](std::string_view bytes) { started.output += bytes; };
    started.result = dos::load_and_execute(tree.drives(), tree.files(), environment, request);
    return started;
}

class LoadExecute : public ::testing::Test {
protected:
    void SetUp() override { DosTree::install_child(tree_.z_path("CHILD.EXE")); }
    DosTree tree_;
};

TEST_F(LoadExecute, HandsBackTheChildsExitCode) {
    for (const int code : {0, 1, 255}) {
        const Started started = start(tree_, "Z:\\CHILD.EXE", "exit " + std::to_string(code));
        ASSERT_TRUE(started.result.ok()) << started.result.error;
        EXPECT_EQ(started.result.value, code);
    }
}

TEST_F(LoadExecute, AChildKilledBySignalEndsAboveZero) {
    // SIGKILL cannot be caught, so the child leaves no exit code of its own. The call still counts
    // as a success, and a value above 0 keeps the death from passing for exit 0.
    const Started started = start(tree_, "Z:\\CHILD.EXE", "signal " + std::to_string(SIGKILL));
    ASSERT_TRUE(started.result.ok());
    EXPECT_GT(started.result.value, 0);
}

TEST_F(LoadExecute, MapsTheDosNameCaseInsensitively) {
    const Started started = start(tree_, "z:\\child.exe", "args");
    ASSERT_TRUE(started.result.ok()) << started.result.error;
    EXPECT_EQ(started.output, "CHILD.EXE\n");
}

TEST_F(LoadExecute, SplitsTheTailAtBlanksAndNothingElse) {
    const Started started =
        start(tree_, "Z:\\CHILD.EXE", "args  a;b  $(id) `id` | & \"x y\" > o < i *");
    // No shell sees the tail, so $(id) and > arrive as plain text. Quotes do not group either: "x
    // y" becomes two arguments, and the two blanks after args make no empty one.
    EXPECT_EQ(
        started.output,
        "CHILD.EXE\n[a;b]\n[$(id)]\n[`id`]\n[|]\n[&]\n[\"x]\n[y\"]\n[>]\n[o]\n[<]\n[i]\n[*]\n");
}

TEST_F(LoadExecute, MissingProgramIsError2AndOneThatCannotStart5) {
    DosTree::write_file(tree_.c_path("WORK/PLAIN.EXE"), "not a program\n");
    DosTree::write_file(tree_.c_path("WORK/TEXT.EXE"), "no program either\n");
    // With the execute bit set, TEXT.EXE can fail only on its contents, a different way to the
    // same error 5 as PLAIN.EXE.
    testing_exec::fs::permissions(tree_.c_path("WORK/TEXT.EXE"),
                                  testing_exec::fs::perms::owner_all);
    struct Case {
        const char* program;
        dos::Error error;
    } const cases[] = {
        {"C:\\WORK\\MISSING.EXE", dos::Error::FileNotFound},
        {"C:\\WORK\\PLAIN.EXE", dos::Error::AccessDenied},  // no execute bit
        {"C:\\WORK\\TEXT.EXE", dos::Error::AccessDenied},   // not a program
        {"C:\\WORK", dos::Error::AccessDenied},
    };
    for (const Case& c : cases) {
        const Started started = start(tree_, c.program, "exit 0");
        EXPECT_EQ(started.result.error, c.error) << c.program;
    }
    // An unmapped drive or a missing folder fails as well, never with a success.
    EXPECT_FALSE(start(tree_, "Q:\\CHILD.EXE", "exit 0").result.ok());
    EXPECT_FALSE(start(tree_, "C:\\NOFOLDER\\CHILD.EXE", "exit 0").result.ok());
}

TEST_F(LoadExecute, RunsInTheHostFolderOfTheCurrentDosDirectory) {
    testing_exec::fs::create_directories(tree_.c_path("WORK/SUB"));
    ASSERT_EQ(tree_.files().change_directory("C:\\WORK\\SUB"), dos::Error::None);
    const Started started = start(tree_, "Z:\\CHILD.EXE", "cwd");
    EXPECT_EQ(started.output,
              testing_exec::fs::canonical(tree_.c_path("WORK/SUB")).string() + "\n");
}

TEST_F(LoadExecute, HandsOnTheEnvironmentWithDrivesAndDirectories) {
    const Started started =
        start(tree_, "Z:\\CHILD.EXE", "env KEEP DOS_DRIVES DOS_CWD DOS_COM1 DOS_COM4 DOS_COM2X",
              {"KEEP=kept value", "DOS_DRIVES=stale", "DOS_CWD=stale", "DOS_COM1=tcp:x:1",
               "DOS_COM4=/dev/ttyS0", "DOS_COM2X=other"});
    const std::string drives = tree_.drives().setting();
    EXPECT_NE(drives.find("Z="), std::string::npos);
    // The stale DOS_DRIVES and DOS_CWD are replaced by live values, and DOS_COM1 and DOS_COM4 are
    // left out. DOS_COM2X stays, so a port variable is matched by its whole name and not by how it
    // starts.
    EXPECT_EQ(started.output, "KEEP=kept value\nDOS_DRIVES=" + drives +
                                  "\nDOS_CWD=" + tree_.files().cwd_setting() +
                                  "\nDOS_COM1 unset\nDOS_COM4 unset\nDOS_COM2X=other\n");
    EXPECT_EQ(tree_.files().cwd_setting().substr(0, 8), "C:\\WORK;");
}

TEST_F(LoadExecute, StandardInputAndOutput) {
    // No input given: /dev/null, so a reading child ends at once.
    EXPECT_EQ(start(tree_, "Z:\\CHILD.EXE", "cat").output, "");

    // Built by hand because start() has no way to pass input. The CR LF pair must come back
    // untranslated.
    dos::ExecRequest request;
    request.program = "Z:\\CHILD.EXE";
    request.tail = "cat";
    request.input = std::string("given\r\n");
    std::string output;
    request.output = [&](std::string_view bytes) { output += bytes; };
    ASSERT_TRUE(dos::load_and_execute(tree_.drives(), tree_.files(), {}, request).ok());
    EXPECT_EQ(output, "given\r\n");

    // Output and error both reach the callback; only descriptors 0-2 are inherited.
    EXPECT_EQ(start(tree_, "Z:\\CHILD.EXE", "print a b").output, "a b\nerr\n");
    EXPECT_EQ(start(tree_, "Z:\\CHILD.EXE", "fds").output, "\n");
}

TEST(SplitCommandTail, DropsEmptyPieces) {
    EXPECT_EQ(dos::split_command_tail(""), std::vector<std::string>{});
    EXPECT_EQ(dos::split_command_tail("  a  b "), (std::vector<std::string>{"a", "b"}));
    // A tab does not split; it stays inside its piece.
    EXPECT_EQ(dos::split_command_tail("a\tb"), std::vector<std::string>{"a\tb"});
}

}  // namespace
