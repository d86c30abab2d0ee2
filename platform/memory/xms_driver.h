#pragma once
// The hosted XMS driver: extended memory blocks reached through the multiplex interrupt 2Fh
// and far calls to the driver's entry point, with the functions, results and move request of
// xms_ems.h. Version 3.0 without the high memory area.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/memory/injected_failure.h"
#include "platform/memory/registers.h"
#include "platform/memory/xms_ems.h"

namespace pc {
class Memory;
}

namespace mem {

class XmsDriver {
public:
    // Where the entry point lies (a far address no program code uses).
    static constexpr std::uint16_t entry_segment = 0xC900;
    static constexpr std::uint16_t entry_offset = 0x0000;
    static constexpr int max_handles = 32;

    XmsDriver(pc::Memory& memory, int kilobytes);

    // Interrupt 2Fh (xms_multiplex); false when the request is not the driver's.
    bool multiplex(Registers& r);
    // A far call to the entry point (xms_function in AH).
    void call(Registers& r);

    // For tests: the `nth` allocation or move from now on fails (1: the next one).
    void fail_allocation(int nth = 1) { allocation_failure_.arm(nth); }
    void fail_move(int nth = 1) { move_failure_.arm(nth); }

    int handles_in_use() const { return int(blocks_.size()); }
    int free_kilobytes() const { return free_kb_; }

private:
    void allocate(Registers& r);
    void free(Registers& r);
    void move(Registers& r);
    // The bytes an address of a move names: conventional memory for handle 0, else a block.
    std::uint8_t* locate(std::uint16_t handle, std::uint32_t offset, std::uint32_t length,
                         XmsError bad_handle, XmsError bad_offset, XmsError& problem);

    pc::Memory& memory_;
    int total_kb_ = 0;
    int free_kb_ = 0;
    std::map<std::uint16_t, std::vector<std::uint8_t>> blocks_;
    InjectedFailure allocation_failure_;
    InjectedFailure move_failure_;
};

}  // namespace mem
