#pragma once
// The hosted EMS 4.0 driver: expanded memory in 16 KB pages behind interrupt 67h. Installing
// it puts the device name "EMMXXXX0" at offset 10 of its handler's segment and points the
// vector of interrupt 67h there, which is how programs find it. Functions: 40h status, 41h page
// frame, 42h page counts, 43h allocate, 45h release, 46h version (4.0), 5700h move a region.
// The status is in AH: 0 success, else the EMS error code.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/memory/injected_failure.h"
#include "platform/memory/registers.h"

namespace pc {
class Memory;
}

namespace mem {

namespace ems_error {
constexpr std::uint8_t InvalidHandle = 0x83;
constexpr std::uint8_t UnknownFunction = 0x84;
constexpr std::uint8_t OutOfHandles = 0x85;
constexpr std::uint8_t NotEnoughPagesInAll = 0x87;
constexpr std::uint8_t NotEnoughFreePages = 0x88;
constexpr std::uint8_t ZeroPages = 0x89;
constexpr std::uint8_t PageOutOfRange = 0x8A;
constexpr std::uint8_t RegionTooLong = 0x96;  // a move of more than 1 MB
constexpr std::uint8_t InvalidMemoryType = 0x98;
constexpr std::uint8_t RegionPastEnd = 0xA2;  // a conventional region past 1 MB
}  // namespace ems_error

constexpr int ems_page_bytes = 16384;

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
    // Interrupt 67h.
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
    std::uint8_t* locate(const std::uint8_t* side, std::uint32_t length, std::uint8_t& problem);

    pc::Memory& memory_;
    int total_pages_ = 0;
    int free_pages_ = 0;
    std::map<std::uint16_t, std::vector<std::uint8_t>> handles_;
    InjectedFailure allocation_failure_;
    InjectedFailure move_failure_;
};

}  // namespace mem
