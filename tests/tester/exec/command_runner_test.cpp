// The command runner's own logic, against a loader and a screen that record what they are asked.
#include "tester/exec/command_runner.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/dos_error_print.h"

namespace {

// Stands in for DOS: it hands out the queued results in order and keeps a copy of each block it
// was given, so a test can check both the answer and the request.
struct FakeLoader : exec::ProgramLoader {
    std::deque<dos::Result<int>> results;
    std::vector<exec::ExecBlock> started;
    // Not owned. When set to the log of a RecordingScreen, starts and screen calls end up in one
    // list and their order can be compared.
    std::vector<std::string>* log = nullptr;

    dos::Result<int> load_and_execute(const exec::ExecBlock& block) override {
        // The block is recorded before the result is looked at, so a start that is about to fail
        // counts in started too.
        started.push_back(block);
        if (log) log->push_back("start " + block.program_path);
        // An empty queue gives a default result, which serves the tests that do not look at the
        // code.
        dos::Result<int> next = results.empty() ? dos::Result<int>{} : results.front();
        if (!results.empty()) results.pop_front();
        return next;
    }
    // Does no more than turn the path into upper case. The cast matters because toupper is
    // undefined for a negative char.
    dos::Result<std::string> canonical_name(std::string_view path) override {
        std::string upper(path);
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        return {upper, dos::Error::None};
    }
};

// Turns a call and its arguments into one line of text, so a whole sequence can be compared as a
// list of strings.
struct RecordingScreen : exec::LocalScreen {
    std::vector<std::string> log;
    void save_screen() override { log.push_back("save"); }
    void restore_screen() override { log.push_back("restore"); }
    void fill_rectangle(int top, int left, int bottom, int right, int attribute) override {
        log.push_back("fill " + std::to_string(top) + "," + std::to_string(left) + "," +
                      std::to_string(bottom) + "," + std::to_string(right) + " " +
                      std::to_string(attribute));
    }
    void write_local(std::string_view text) override {
        log.push_back("write " + std::string(text));
    }
    void move_cursor(int row, int column) override {
        log.push_back("cursor " + std::to_string(row) + "," + std::to_string(column));
    }
    void repaint() override { log.push_back("repaint"); }
};

dos::Result<int> exits(int code) {
    return {code, dos::Error::None};
}
// The value beside the error is 0, so a runner that returned the value and not the error would be
// caught.
dos::Result<int> fails(dos::Error error) {
    return {0, error};
}

exec::RunnerSettings settings(bool swap) {
    exec::RunnerSettings s;
    s.swap = swap;
    // In lower case, so that the swap file's name shows whether it went through canonical_name.
    s.node_dir = "C:\\pcb\\node1";
    s.comspec = "Z:\\COMMAND.COM";
    return s;
}

TEST(CommandRunner, ScreenIsHandedToTheChildAndPutBack) {
    for (const bool swap : {false, true}) {
        FakeLoader loader;
        RecordingScreen screen;
        loader.log = &screen.log;
        exec::CommandRunner runner(settings(swap), loader, screen);
        runner.run_command("Z:\\PKUNZIP.EXE -t C:\\UP\\FILE.ZIP");
        const std::string start = swap ? "start Z:\\PKUNZIP.EXE" : "start Z:\\COMMAND.COM";
        // The screen is saved before it is cleared, and the cursor is home before the start. The
        // repaint comes after the restore, as it would otherwise show the child's screen. The two
        // modes differ in the started program alone.
        const std::vector<std::string> expected{
            "save", "fill 1,1,25,80 7", "write \x1b[1H", "cursor 1,1", start, "restore", "repaint"};
        EXPECT_EQ(screen.log, expected);
    }
}

TEST(CommandRunner, WithoutSwappingTheInterpreterRunsTheLine) {
    FakeLoader loader;
    RecordingScreen screen;
    exec::CommandRunner runner(settings(false), loader, screen);
    loader.results = {exits(0), exits(1), exits(255)};
    EXPECT_EQ(runner.run_command("Z:\\PKUNZIP.EXE -t C:\\UP\\FILE.ZIP"), 0);
    EXPECT_EQ(runner.run_command("x"), 1);
    EXPECT_EQ(runner.run_command("y"), 255);
    ASSERT_EQ(loader.started.size(), 3u);
    EXPECT_EQ(loader.started[0].program_path, "Z:\\COMMAND.COM");
    EXPECT_EQ(loader.started[0].tail, "/C Z:\\PKUNZIP.EXE -t C:\\UP\\FILE.ZIP");
    // The first FCB is made from the switch and keeps a name of eight blanks. The second is made
    // from the program's path, because that is the second word of the interpreter's tail.
    EXPECT_EQ(loader.started[0].first_fcb.name_text(), "        ");  // "/C"
    // Drives count from A = 1, so Z is 26.
    EXPECT_EQ(loader.started[0].second_fcb.drive, 26);               // "Z:\..."
}

TEST(CommandRunner, WithoutSwappingAnInterpreterThatCannotStartFails) {
    // The code of the command before must never stand for one that did not run.
    FakeLoader loader;
    RecordingScreen screen;
    exec::CommandRunner runner(settings(false), loader, screen);
    // Failures are placed right after other codes: third must give 5 and not the 0 of second, and
    // fifth must give 2 and not the 7 of fourth.
    loader.results = {fails(dos::Error::FileNotFound), exits(0), fails(dos::Error::AccessDenied),
                      exits(7), fails(dos::Error::FileNotFound)};
    EXPECT_EQ(runner.run_command("first"), 2);
    EXPECT_EQ(runner.run_command("second"), 0);
    EXPECT_EQ(runner.run_command("third"), 5);
    EXPECT_EQ(runner.run_command("fourth"), 7);
    EXPECT_EQ(runner.run_command("fifth"), 2);
}

TEST(CommandRunner, WithoutSwappingAFullLineIsNotCut) {
    FakeLoader loader;
    RecordingScreen screen;
    exec::CommandRunner runner(settings(false), loader, screen);
    // The line has 31 + 180 = 211 characters, so with "/C " the tail has 214, well over the 127 at
    // which a direct start cuts it.
    const std::string line = "Z:\\PKZIP.EXE -a C:\\UP\\FILE.ZIP " + std::string(180, 'N');
    runner.run_command(line);
    ASSERT_EQ(loader.started.size(), 1u);
    EXPECT_EQ(loader.started[0].tail, "/C " + line);
}

TEST(CommandRunner, WithSwappingTheProgramStartsDirectly) {
    FakeLoader loader;
    RecordingScreen screen;
    exec::CommandRunner runner(settings(true), loader, screen);
    // Six results for the six commands below, used up in this order.
    loader.results = {exits(0),
                      exits(1),
                      exits(255),
                      fails(dos::Error::FileNotFound),
                      fails(dos::Error::AccessDenied),
                      exits(0)};
    EXPECT_EQ(runner.run_command("C:\\PKZIP\\PKUNZIP.EXE -t C:\\UP\\FILE.ZIP"), 0);
    const exec::SwapState& state = runner.last_swap_state();
    EXPECT_EQ(state.program_path, "C:\\PKZIP\\PKUNZIP.EXE");
    EXPECT_EQ(state.command_tail.text(), "-t C:\\UP\\FILE.ZIP");
    // The name is in upper case and padded to eight, while the tail above keeps the -t as it was
    // typed.
    EXPECT_EQ(state.first_fcb.name_text(), "-T      ");
    // The drive of C:\UP\FILE.ZIP, the second word of the tail: C is 3.
    EXPECT_EQ(state.second_fcb.drive, 3);
    EXPECT_EQ(state.swap_file_name, "C:\\PCB\\NODE1\\SWAP.FIL");
    ASSERT_EQ(loader.started.size(), 1u);
    EXPECT_EQ(loader.started[0].program_path, "C:\\PKZIP\\PKUNZIP.EXE");
    EXPECT_EQ(loader.started[0].tail, "-t C:\\UP\\FILE.ZIP");
    EXPECT_EQ(loader.started[0].first_fcb.name_text(), "-T      ");

    EXPECT_EQ(runner.run_command("Z:\\ARJ.EXE t X.ARJ"), 1);
    EXPECT_EQ(runner.run_command("Z:\\ARJ.EXE t X.ARJ"), 255);
    // A failed start: status 3, and the DOS error stands as the result.
    EXPECT_EQ(runner.run_command("Z:\\MISSING.EXE"), 2);
    EXPECT_EQ(runner.last_swap_state().status, exec::SwapStatus::StartFailed);
    EXPECT_EQ(runner.last_swap_state().exit_code, 2);
    EXPECT_EQ(runner.run_command("Z:\\PLAIN.EXE"), 5);
    EXPECT_EQ(runner.run_command("Z:\\ARJ.EXE t X.ARJ"), 0);
    // The success replaces the StartFailed of the commands before it.
    EXPECT_EQ(runner.last_swap_state().status, exec::SwapStatus::Success);
}

TEST(CommandRunner, WithSwappingALongTailReachesTheChildCutTo127) {
    FakeLoader loader;
    RecordingScreen screen;
    exec::CommandRunner runner(settings(true), loader, screen);
    std::string tail;
    // The letters run through the alphabet, so a tail cut at the wrong end would not match.
    for (int i = 0; i < 200; ++i) tail += char('a' + i % 26);
    runner.run_command("Z:\\SCAN.EXE " + tail);
    ASSERT_EQ(loader.started.size(), 1u);
    EXPECT_EQ(loader.started[0].tail, tail.substr(0, 127));
    // Byte 0 is the count, the text fills bytes 1 to 127, and the carriage return at 128 stands
    // outside the count.
    EXPECT_EQ(runner.last_swap_state().command_tail.bytes[0], 127);
    EXPECT_EQ(runner.last_swap_state().command_tail.bytes[128], 0x0D);
}

}  // namespace
