#pragma once
// The state of one direct start, kept by the resident part of the tester while the child runs.

#include <cstdint>
#include <string>
#include <vector>

#include "tester/exec/command_line.h"

namespace exec {

// Swap status of a direct start.
enum class SwapStatus : std::uint8_t {
    Success = 0,
    MemoryBlocks = 1,  // the tester's memory blocks cannot be handled
    NoMedium = 2,      // no medium could take the memory image
    StartFailed = 3,   // the program could not be started
};

// The number a command's result carries for a swap status: the one way from the status to it.
constexpr int swap_status_code(SwapStatus status) {
    return static_cast<int>(status);
}

enum class SwapMedium { None, Xms, Ems, Disk };

struct MemoryRegion {
    std::uint16_t segment = 0;
    std::uint16_t paragraphs = 0;
};

// Other blocks of the tester that the image takes in, at most.
constexpr int max_further_blocks = 16;

// The state of one direct start, rebuilt by every start.
struct SwapState {
    SwapStatus status = SwapStatus::Success;
    int exit_code = 0;  // the child's exit code, or the DOS error of a failed start
    std::string program_path;
    CommandTail command_tail;  // count byte, at most 127 characters, CR
    Fcb first_fcb;
    Fcb second_fcb;
    std::string swap_file_name;  // canonical full path of node_dir + "\Swap.fil"

    // The memory image (swapped start only).
    std::uint16_t kept_size = 0;  // paragraphs from the process header to the resident part's end
    std::uint16_t main_size = 0;  // the tester's own block before the swap
    MemoryRegion main_region;     // from above the resident part to the block's end
    std::vector<MemoryRegion> further_blocks;  // at most max_further_blocks
    std::uint32_t total_size = 0;              // paragraphs of the whole image
    SwapMedium medium = SwapMedium::None;
    std::uint16_t handle = 0;  // XMS or EMS handle of the medium
};

}  // namespace exec
