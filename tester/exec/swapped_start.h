#pragma once
// The swapped start: while the child runs, the tester keeps only its process header and the
// small resident part in conventional memory; the rest of its own block and the further
// blocks it owns go to XMS, else EMS, else the hidden swap file, and come back afterwards.

#include <cstdint>
#include <functional>
#include <string_view>

#include "tester/exec/command_runner.h"
#include "tester/exec/swap_state.h"

namespace dos {
class DosFiles;
class DosMemory;
}  // namespace dos

namespace exec {

// The process header (256 bytes) and the first 0x600 bytes of the program's image.
constexpr std::uint16_t resident_paragraphs = (256 + 0x600) / 16;
// The swap file is written and read in pieces of this size.
constexpr int swap_piece_bytes = 32768;

struct SwapPlatform {
    dos::DosMemory& memory;
    dos::DosFiles& files;
    std::uint16_t psp = 0;  // the tester's process header
    // Standard error, for the one message a failed read-back leaves.
    std::function<void(std::string_view)> write_error;
    // Ends the process with the given exit code; does not return.
    std::function<void(int)> end_process;
};

// Steps from the ownership check to the return: `state` holds the program, its tail and FCBs
// and the swap file name. Returns the swap status; state.exit_code gets the child's exit code
// or the DOS error of a failed start. A read-back that fails ends the process with 255.
SwapStatus run_swapped_start(SwapState& state, ProgramLoader& loader, SwapPlatform& platform);

// The start itself: load-and-execute of the state's program, tail and FCBs. A failed start sets
// StartFailed and the DOS error as exit code; otherwise the exit code is the child's (low byte).
void start_program(SwapState& state, ProgramLoader& loader);

}  // namespace exec
