#pragma once
// The command runner: every child program the tester starts goes through run_command, which
// hands the local screen to the child, starts it through the command interpreter or directly,
// waits for it, puts the screen back and returns one result: 0 success, above 0 failure.

#include <string>
#include <string_view>

#include "platform/dos/dos_error.h"
#include "tester/exec/command_line.h"
#include "tester/exec/swap_state.h"

namespace exec {

// The local screen services the runner needs around a child. Rows and columns count from 1.
class LocalScreen {
public:
    virtual ~LocalScreen() = default;
    // All 25 x 80 cells with their attributes, and the cursor shape.
    virtual void save_screen() = 0;
    virtual void restore_screen() = 0;
    virtual void fill_rectangle(int top_row, int left_column, int bottom_row, int right_column,
                                int attribute) = 0;
    // Text with ANSI sequences, written to the local screen only (never to the caller).
    virtual void write_local(std::string_view text) = 0;
    virtual void move_cursor(int row, int column) = 0;
    // Shows the restored screen in full again on the host terminal.
    virtual void repaint() = 0;
};

// What DOS's load-and-execute (4B00h) is handed: the program and its parameter block.
struct ExecBlock {
    std::string program_path;
    std::string tail;  // the command tail's characters, without count byte and CR
    Fcb first_fcb;
    Fcb second_fcb;
};

// The DOS services the runner starts children with.
class ProgramLoader {
public:
    virtual ~ProgramLoader() = default;
    // Runs the program and waits for it. value: its exit code; error: the DOS error of a
    // start that failed.
    virtual dos::Result<int> load_and_execute(const ExecBlock& block) = 0;
    // DOS service 60h: the canonical full path of a file name.
    virtual dos::Result<std::string> canonical_name(std::string_view path) = 0;
};

struct RunnerSettings {
    bool swap = false;     // "Swap to EMS, XMS or Disk": start children directly
    std::string node_dir;  // the BBS node directory, home of the swap file
    std::string comspec;   // the COMSPEC value: the command interpreter
};

struct SwapPlatform;

class CommandRunner {
public:
    // With `swap_platform` given, a direct start moves the tester's memory image out while the
    // child runs; without it, the child starts beside the image.
    CommandRunner(RunnerSettings settings, ProgramLoader& loader, LocalScreen& screen,
                  SwapPlatform* swap_platform = nullptr);

    int run_command(std::string_view command_line);

    // The state the last direct start was built from (for inspection).
    const SwapState& last_swap_state() const { return swap_state_; }

private:
    void prepare_direct_start(std::string_view command_line);
    int start_through_interpreter(std::string_view command_line);
    int start_directly(int& exit_code_holder);

    RunnerSettings settings_;
    ProgramLoader& loader_;
    LocalScreen& screen_;
    SwapPlatform* swap_platform_ = nullptr;
    SwapState swap_state_;
};

}  // namespace exec
