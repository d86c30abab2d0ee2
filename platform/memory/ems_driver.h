#pragma once
// The hosted EMS 4.0 driver: expanded memory in 16 KB pages behind interrupt 67h, with the
// functions, status codes and move request of xms_ems.h. Installing it puts the device name
// into its handler's segment and points the interrupt's vector there, which is how programs
// find it.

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

class EmsDriver {
public:
    // The device header's segment and the handler's offset in it.
    static constexpr std::uint16_t handler_segment = 0xC800;
    static constexpr std::uint16_t handler_offset = 0x0012;
    static constexpr std::uint16_t page_frame_segment = 0xE000;
    static constexpr int max_handles = 32;

    EmsDriver(pc::Memory& memory, int kilobytes);

    // Writes the device name and points the vector of interrupt 67h at the handler.
    void install();
    // Interrupt 67h (ems_function in AH, or AX for the region move).
    void interrupt(Registers& r);

    // For tests: the `nth` allocation or move from now on fails (1: the next one).
    void fail_allocation(int nth = 1) { allocation_failure_.arm(nth); }
    void fail_move(int nth = 1) { move_failure_.arm(nth); }

    int handles_in_use() const { return int(handles_.size()); }
    int free_pages() const { return free_pages_; }

private:
    void allocate(Registers& r);
    void release(Registers& r);
    void move(Registers& r);
    // The bytes one side of a move names; nullptr with `problem` set when it cannot.
    std::uint8_t* locate(const EmsMoveSide& side, std::uint32_t length, EmsStatus& problem);

    pc::Memory& memory_;
    int total_pages_ = 0;
    int free_pages_ = 0;
    std::map<std::uint16_t, std::vector<std::uint8_t>> handles_;
    InjectedFailure allocation_failure_;
    InjectedFailure move_failure_;
};

}  // namespace mem
