// The command runner on the hosted PC: real children, the real COMMAND.COM, the local screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>

#include "platform/bios/bios_data.h"
#include "platform/bios/video.h"
#include "platform/console.h"
#include "platform/dos/dos_memory.h"
#include "platform/machine.h"
#include "tester/exec/command_runner.h"
#include "tester/exec/hosted_loader.h"
#include "tester/exec/hosted_swap.h"
#include "tester/screen/local_screen.h"
#include "tester/screen/runner_screen.h"
#include "tester/screen/video_cells.h"
#include "tests/tester/exec/dos_tree.h"

namespace {

using testing::HasSubstr;
using testing_exec::DosTree;

// The local screen services over the machine's text memory and console, as the status screen
// offers them; it also keeps what the child left on the screen.
class MachineScreen : public exec::LocalScreen {
public:
    explicit MachineScreen(pc::Machine& machine) : machine_(machine) {}

    // Keeps the whole text page, characters and attributes alike, and the shape of the cursor. The
    // cursor's position is not kept, so a restore does not bring it back. There is one slot, and a
    // second save overwrites the first.
    void save_screen() override {
        std::memcpy(saved_, machine_.video().text(), bios::screen_bytes);
        saved_start_ = machine_.video().cursor_start_line();
        saved_end_ = machine_.video().cursor_end_line();
    }
    // The copy for the tests has to be taken first, because the next step overwrites the text
    // memory with the saved page. left_by_child holds raw cells: a character at an even index, its
    // attribute at the odd index after it.
    void restore_screen() override {
        left_by_child.assign(reinterpret_cast<const char*>(machine_.video().text()),
                             bios::screen_bytes);
        std::memcpy(machine_.video().text(), saved_, bios::screen_bytes);
        machine_.video().set_cursor_shape(saved_start_, saved_end_);
    }
    // Rows and columns count from 1 and both ends are included. With 80 columns, row 1 column 1
    // gives byte 0, and row 25 column 80 gives (24 * 80 + 79) * 2 = 3998.
    void fill_rectangle(int top, int left, int bottom, int right, int attribute) override {
        std::uint8_t* text = machine_.video().text();
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                const int cell = ((row - 1) * bios::screen_columns + column - 1) * 2;
                text[cell] = ' ';
                text[cell + 1] = std::uint8_t(attribute);
            }
        }
    }
    void write_local(std::string_view text) override { machine_.console().write(text); }
    // The caller counts from 1 and the video from 0, so 1,1 becomes 0,0.
    void move_cursor(int row, int column) override {
        machine_.video().set_cursor(row - 1, column - 1);
    }
    void repaint() override {
        ++repaints;
        machine_.video().touch();
    }

    std::string left_by_child;
    int repaints = 0;

private:
    // Held by reference, so the machine must outlive this screen.
    pc::Machine& machine_;
    std::uint8_t saved_[bios::screen_bytes] = {};
    int saved_start_ = 0;
    int saved_end_ = 0;
};

// Counts rows from 0 and takes every second byte, which leaves the attributes out. A blank row
// gives an empty string: find_last_not_of returns npos, and npos + 1 wraps to 0.
std::string row_text(const std::string& screen, int row) {
    std::string out;
    for (int column = 0; column < bios::screen_columns; ++column) {
        out += screen[std::size_t((row * bios::screen_columns + column) * 2)];
    }
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

class RunnerOnMachine : public ::testing::Test {
protected:
    void SetUp() override {
        DosTree::install_child(tree_.c_path("BIN/CHILD.EXE"));
        testing_exec::fs::copy_file(std::string(SIEVER_DOS_DIR) + "/COMMAND.COM",
                                    tree_.z_path("COMMAND.COM"));
        // write_file sets no execute bit, and that is what makes a start of PLAIN.EXE end in 5.
        // CHILD.EXE gets its bits from install_child.
        DosTree::write_file(tree_.c_path("BIN/PLAIN.EXE"), "no execute bit\n");
        console_log_ = tree_.c_path("console.log");
        machine_ = make_machine();
        // A fatal failure in SetUp keeps the test body from running, and it stops here before the
        // null pointer would be dereferenced below.
        ASSERT_TRUE(machine_);
        screen_.emplace(*machine_);
        loader_.emplace(*machine_);
    }

    // Gives null when the machine cannot be made, with the reason in the test's output.
    // ASSERT_TRUE does not compile in a function that returns a value, so the callers check the
    // pointer themselves.
    std::unique_ptr<pc::Machine> make_machine(std::map<std::string, std::string> more = {}) {
        pc::MachineSettings settings;
        settings.environment = {{"DOS_DRIVES", tree_.drives_setting()},
                                {"DOS_CWD", "C:\\WORK"},
                                {"DOS_CONSOLE_LOG", console_log_},
                                {"DOS_TIMER_SPEED", "20"}};
        // merge takes over just the keys that are not there yet. A caller can add DOS_XMS, but a
        // DOS_CWD of its own would be ignored in favour of the one above.
        settings.environment.merge(more);
        settings.program_name = "SIEVER.EXE";
        settings.program_dir = tree_.z_path("");
        settings.host_cwd = tree_.c_path("WORK");
        std::string problem;
        std::unique_ptr<pc::Machine> machine = pc::Machine::create(settings, problem);
        EXPECT_TRUE(machine) << problem;
        return machine;
    }

    // The runner is built on the present loader_ and screen_, so a test that replaces them must do
    // so before it calls this. No swap platform is passed, whatever the value of swap.
    exec::CommandRunner runner(bool swap, const std::string& comspec = "Z:\\COMMAND.COM") {
        exec::RunnerSettings settings;
        settings.swap = swap;
        settings.node_dir = "C:\\NODE";
        settings.comspec = comspec;
        return exec::CommandRunner(settings, *loader_, *screen_);
    }

    DosTree tree_;
    std::string console_log_;
    // Members are destroyed in reverse order, so the loader and the screen go before the machine
    // they were built on, and the machine goes before the drive tree.
    std::unique_ptr<pc::Machine> machine_;
    std::optional<MachineScreen> screen_;
    std::optional<exec::HostedLoader> loader_;
};

// The same cases with swapping off (through the interpreter) and on (a direct start).
class BothStarts : public RunnerOnMachine, public ::testing::WithParamInterface<bool> {};

TEST_P(BothStarts, ResultsOfChildren) {
    const bool swap = GetParam();
    exec::CommandRunner command = runner(swap);
    // The result is the child's own exit code, a DOS error if the program could not start (2 for a
    // missing file, 5 for one without the execute bit), or 128 plus the signal that ended it:
    // SIGKILL is 9, which gives 137. One runner serves the whole table, and the last case repeats
    // the first so that a leftover 137 would show.
    struct Case {
        std::string line;
        int result;
    } const cases[] = {
        {"C:\\BIN\\CHILD.EXE exit 0", 0},
        {"C:\\BIN\\CHILD.EXE exit 1", 1},
        {"C:\\BIN\\CHILD.EXE exit 255", 255},
        {"C:\\BIN\\CHILD.EXE print errors but success", 0},
        {"C:\\BIN\\MISSING.EXE -t C:\\UP\\FILE.ZIP", 2},
        {"C:\\BIN\\PLAIN.EXE", 5},
        {"C:\\BIN\\CHILD.EXE signal " + std::to_string(SIGKILL), 128 + SIGKILL},
        {"C:\\BIN\\CHILD.EXE exit 0", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(command.run_command(c.line), c.result) << c.line;
}

TEST_P(BothStarts, TheLocalScreenIsTheSameAfterAChildPrinted) {
    const bool swap = GetParam();
    bios::Video& video = machine_->video();
    // A status screen of sorts: every cell its own character and attribute.
    for (int cell = 0; cell < bios::screen_cells; ++cell) {
        // 26 and 111 (0x6F) have no common factor, so a pair of character and attribute comes back
        // after 26 * 111 = 2886 cells, more than the 2000 of an 80 by 25 screen. A cell put back
        // in the wrong place would therefore differ.
        video.text()[cell * 2] = std::uint8_t('A' + cell % 26);
        video.text()[cell * 2 + 1] = std::uint8_t(0x10 + cell % 0x6F);
    }
    video.set_cursor_shape(6, 7);
    video.set_cursor(20, 5);
    const std::string before(reinterpret_cast<const char*>(video.text()), bios::screen_bytes);

    exec::CommandRunner command = runner(swap);
    EXPECT_EQ(command.run_command("C:\\BIN\\CHILD.EXE print the child was here"), 0);

    // The child printed onto a cleared screen from its top left corner ...
    EXPECT_EQ(row_text(screen_->left_by_child, 0), "the child was here");
    EXPECT_EQ(row_text(screen_->left_by_child, 1), "err");
    EXPECT_EQ(row_text(screen_->left_by_child, 2), "");
    // Bytes 1 and screen_bytes - 1 are the attributes of the first and the last cell. The pattern
    // above uses 0x10 to 0x7E, so a 7 can't be left over from it and shows that the screen was
    // cleared.
    EXPECT_EQ(screen_->left_by_child[1], 7);
    EXPECT_EQ(screen_->left_by_child[bios::screen_bytes - 1], 7);
    EXPECT_THAT(DosTree::read_file(console_log_), HasSubstr("the child was here"));
    // ... and the screen is as it was.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(video.text()), bios::screen_bytes), before);
    EXPECT_EQ(video.cursor_start_line(), 6);
    EXPECT_EQ(video.cursor_end_line(), 7);
    EXPECT_EQ(screen_->repaints, 1);
}

// A child that prints what an upload's member names can hold: the console draws every control
// byte in caret form and acts on none of them (no clearing, colours, cursor report typed into
// the keyboard, bell).
TEST_P(BothStarts, ControlBytesInAChildsOutputAreShownNotActedOn) {
    const std::string speaker_log = tree_.c_path("speaker.log");
    // The speaker log has to be in the environment when the machine is made, so the one from SetUp
    // is replaced. The screen and the loader were built on the old machine and must be made again
    // before a runner uses them.
    machine_ = make_machine({{"DOS_SPEAKER_LOG", speaker_log}});
    ASSERT_TRUE(machine_);
    screen_.emplace(*machine_);
    loader_.emplace(*machine_);
    exec::CommandRunner command = runner(GetParam());
    // The literal is split after \x07 because a hex escape takes in all hex digits that follow:
    // "\x07bell" would be read as \x07be and then "ll".
    EXPECT_EQ(command.run_command("C:\\BIN\\CHILD.EXE print top\x1b[2Jclear\x1b[6nreport\x07"
                                  "bell\x1b[1;31;44mred\x1b[\"quote"),
              0);
    // Caret form is the byte plus 0x40: 0x1B becomes ^[ and 0x07 becomes ^G.
    EXPECT_EQ(row_text(screen_->left_by_child, 0),
              "top^[[2Jclear^[[6nreport^Gbell^[[1;31;44mred^[[\"quote");
    EXPECT_EQ(row_text(screen_->left_by_child, 1), "err");
    // Had the sequence 1;31;44 been obeyed, the cells after it would carry another attribute than
    // 7.
    for (int cell = 0; cell < bios::screen_cells; ++cell) {
        ASSERT_EQ(screen_->left_by_child[std::size_t(cell * 2 + 1)], 7) << cell;
    }
    // Nothing was typed into the BIOS keyboard buffer.
    EXPECT_EQ(bios::data::read_word(machine_->memory(), bios::data::keyboard_head),
              bios::data::read_word(machine_->memory(), bios::data::keyboard_tail));
    EXPECT_FALSE(testing_exec::fs::exists(speaker_log));
}

// Bool() gives false and then true, so the cases end in Off and On.
INSTANTIATE_TEST_SUITE_P(Swapping, BothStarts, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

TEST_F(RunnerOnMachine, TheInterpreterHandsOnTheProgramsCodeAndTheLineWhole) {
    exec::CommandRunner command = runner(false);
    // The line goes through the interpreter: its redirection works, and so does a batch.
    DosTree::write_file(tree_.c_path("NODE/SVRCMT.BAT"),
                        "C:\\BIN\\CHILD.EXE args x > NUL\r\n"
                        "C:\\BIN\\CHILD.EXE exit 4\r\n");
    // The interpreter takes the redirection for itself, so the child sees one argument and its
    // output lands in the file. The semicolon does not split a;b in two.
    EXPECT_EQ(command.run_command("C:\\BIN\\CHILD.EXE args a;b > C:\\OUT.TXT"), 0);
    EXPECT_EQ(DosTree::read_file(tree_.c_path("OUT.TXT")), "CHILD.EXE\n[a;b]\n");
    // The first line of the batch sends its output to NUL, and the code of the last line, 4, is
    // the result of the whole batch.
    EXPECT_EQ(command.run_command("C:\\NODE\\SVRCMT.BAT"), 4);
}

TEST_F(RunnerOnMachine, WithSwappingTheRedirectionSignsAreArguments) {
    exec::CommandRunner command = runner(true);
    EXPECT_EQ(command.run_command("C:\\BIN\\CHILD.EXE args a > C:\\OUT.TXT"), 0);
    EXPECT_FALSE(testing_exec::fs::exists(tree_.c_path("OUT.TXT")));
    // The child prints its name and then one argument to a row, so a is on row 1, and the sign and
    // the file name follow as arguments of their own.
    EXPECT_EQ(row_text(screen_->left_by_child, 0), "CHILD.EXE");
    EXPECT_EQ(row_text(screen_->left_by_child, 2), "[>]");
    EXPECT_EQ(row_text(screen_->left_by_child, 3), "[C:\\OUT.TXT]");
    EXPECT_EQ(command.last_swap_state().swap_file_name, "C:\\NODE\\SWAP.FIL");
}

TEST_F(RunnerOnMachine, AnInterpreterThatCannotStartFails) {
    // This run shows that the child and the interpreter work, so the failures below come from the
    // comspec alone.
    exec::CommandRunner good = runner(false);
    EXPECT_EQ(good.run_command("C:\\BIN\\CHILD.EXE exit 0"), 0);
    exec::CommandRunner missing = runner(false, "Z:\\NONE.COM");
    EXPECT_EQ(missing.run_command("C:\\BIN\\CHILD.EXE exit 0"), 2);
    exec::CommandRunner plain = runner(false, "C:\\BIN\\PLAIN.EXE");
    EXPECT_EQ(plain.run_command("C:\\BIN\\CHILD.EXE exit 0"), 5);
    exec::CommandRunner unset = runner(false, "");
    // With an empty comspec the test asks for some positive code and does not fix which one.
    EXPECT_GT(unset.run_command("C:\\BIN\\CHILD.EXE exit 0"), 0);
}

TEST_F(RunnerOnMachine, TheStatusScreensOwnServicesPutTheScreenBack) {
    screen::VideoCells cells(*machine_);
    screen::LocalScreen local(cells);
    screen::RunnerScreen runner_screen(local);
    local.fill_rect(1, 1, 25, 80, 0x1F);
    local.write_local("\x1b[3;10H\x1b[1;33;44mStatus: testing FILE.ZIP");
    machine_->video().set_cursor_shape(0, 7);
    // The snapshot is taken once, before both passes, so the second pass also shows that the first
    // left nothing behind. The cursor's position is compared here as well, which MachineScreen
    // does not restore.
    const std::string before(reinterpret_cast<const char*>(machine_->video().text()),
                             bios::screen_bytes);
    const int row = machine_->video().cursor_row();
    const int column = machine_->video().cursor_column();
    for (const bool swap : {false, true}) {
        exec::RunnerSettings settings;
        settings.swap = swap;
        settings.node_dir = "C:\\NODE";
        settings.comspec = "Z:\\COMMAND.COM";
        exec::CommandRunner command(settings, *loader_, runner_screen);
        EXPECT_EQ(command.run_command("C:\\BIN\\CHILD.EXE print child output line"), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(machine_->video().text()),
                              bios::screen_bytes),
                  before);
        EXPECT_EQ(machine_->video().cursor_start_line(), 0);
        EXPECT_EQ(machine_->video().cursor_end_line(), 7);
        EXPECT_EQ(machine_->video().cursor_row(), row);
        EXPECT_EQ(machine_->video().cursor_column(), column);
    }
    EXPECT_THAT(DosTree::read_file(console_log_), HasSubstr("child output line\r\nerr\r\n"));
}

TEST_F(RunnerOnMachine, TheSwappedStartOnTheMachinesMemory) {
    // The swap file is made in the node directory, so that directory must exist before a command
    // runs.
    testing_exec::fs::create_directories(tree_.c_path("NODE"));
    // Without XMS and EMS the image can go nowhere but to the swap file, which the child is asked
    // about below.
    std::unique_ptr<pc::Machine> machine = make_machine({{"DOS_XMS", "0"}, {"DOS_EMS", "0"}});
    ASSERT_TRUE(machine);
    exec::HostedSwap swap(*machine);
    ASSERT_NE(swap.platform(), nullptr);
    EXPECT_EQ(swap.memory().xms(), nullptr);
    EXPECT_EQ(swap.memory().ems(), nullptr);
    const std::uint16_t psp = swap.platform()->psp;
    // A program's own memory block has its PSP segment as owner.
    EXPECT_EQ(swap.memory().arena().block(psp).value.owner, psp);

    MachineScreen screen(*machine);
    exec::HostedLoader loader(*machine);
    exec::RunnerSettings settings;
    settings.swap = true;
    settings.node_dir = "C:\\NODE";
    exec::CommandRunner command(settings, loader, screen, swap.platform());
    // The child sees the hidden swap file in the node directory; afterwards it is gone.
    EXPECT_EQ(command.run_command("C:\\BIN\\CHILD.EXE dosattrib " + tree_.c_path("NODE/SWAP.FIL")),
              0);
    EXPECT_EQ(row_text(screen.left_by_child, 0), "0x22");
    EXPECT_FALSE(testing_exec::fs::exists(tree_.c_path("NODE/SWAP.FIL")));
    // The block was cut down for the child and must have its full size again, or the next command
    // could not swap the image out whole.
    EXPECT_EQ(swap.memory().arena().block(psp).value.size_paragraphs,
              exec::HostedSwap::image_paragraphs);
    EXPECT_EQ(command.run_command("C:\\BIN\\CHILD.EXE exit 9"), 9);
    EXPECT_EQ(command.run_command("C:\\BIN\\NONE.EXE"), 2);
}

}  // namespace
