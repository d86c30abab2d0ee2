#include "tester/exec/command_runner.h"

#include "platform/bios/video.h"
#include "tester/exec/swapped_start.h"

namespace exec {

namespace {

constexpr int plain_attribute = 7;  // light grey on black
constexpr const char* swap_file_suffix = "\\Swap.fil";

}  // namespace

CommandRunner::CommandRunner(RunnerSettings settings, ProgramLoader& loader, LocalScreen& screen,
                             SwapPlatform* swap_platform)
    : settings_(std::move(settings)),
      loader_(loader),
      screen_(screen),
      swap_platform_(swap_platform) {}

int CommandRunner::run_command(std::string_view command_line) {
    int exit_code_holder = 0;
    if (settings_.swap) prepare_direct_start(command_line);

    screen_.save_screen();
    // The child gets a clean screen; the caller's keeps the status display.
    screen_.fill_rectangle(1, 1, bios::screen_rows, bios::screen_columns, plain_attribute);
    screen_.write_local("\x1b[1H");
    screen_.move_cursor(1, 1);

    const int result =
        settings_.swap ? start_directly(exit_code_holder) : start_through_interpreter(command_line);

    screen_.restore_screen();
    screen_.repaint();
    return exit_code_holder > 0 ? exit_code_holder : result;
}

void CommandRunner::prepare_direct_start(std::string_view command_line) {
    const SplitCommand split = split_command_line(command_line);
    swap_state_ = SwapState{};
    swap_state_.program_path = split.program_path;
    swap_state_.command_tail = make_command_tail(split.argument_tail);
    // The FCBs come from the tail as the child gets it, cut to its 127 characters.
    const DefaultFcbs fcbs = parse_default_fcbs(swap_state_.command_tail.text());
    swap_state_.first_fcb = fcbs.first;
    swap_state_.second_fcb = fcbs.second;
    const std::string swap_file = settings_.node_dir + swap_file_suffix;
    const dos::Result<std::string> canonical = loader_.canonical_name(swap_file);
    swap_state_.swap_file_name = canonical.ok() ? canonical.value : swap_file;
}

// The interpreter hands back the exit code of the program it ran. When the interpreter itself
// cannot be started, the DOS error of that start is the result, so a command that never ran
// can never count as a success.
int CommandRunner::start_through_interpreter(std::string_view command_line) {
    ExecBlock block;
    block.program_path = settings_.comspec;
    block.tail = "/C " + std::string(command_line);
    const DefaultFcbs fcbs = parse_default_fcbs(block.tail);
    block.first_fcb = fcbs.first;
    block.second_fcb = fcbs.second;
    const dos::Result<int> ran = loader_.load_and_execute(block);
    return ran.ok() ? ran.value : dos::error_code(ran.error);
}

// The direct start. With the tester's DOS memory at hand, its image is moved out while the
// child runs. Without it the child starts beside the image: a hosted child does not share the
// tester's memory, so it loses nothing by that.
int CommandRunner::start_directly(int& exit_code_holder) {
    if (swap_platform_) {
        run_swapped_start(swap_state_, loader_, *swap_platform_);
    } else {
        swap_state_.status = SwapStatus::Success;
        start_program(swap_state_, loader_);
    }
    exit_code_holder = swap_state_.exit_code;
    return swap_status_code(swap_state_.status);
}

}  // namespace exec
