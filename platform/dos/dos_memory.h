#pragma once
// The DOS memory of the hosted PC: conventional memory with its arena of memory control
// blocks, and the XMS and EMS drivers sized by DOS_XMS and DOS_EMS (kilobytes; 0: no such
// driver), reached as a program reaches them: interrupt 2Fh, a far call to the XMS entry
// point, interrupt 67h.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/dos/memory_arena.h"
#include "platform/memory/ems_driver.h"
#include "platform/memory/registers.h"
#include "platform/memory/xms_driver.h"

namespace pc {
class Memory;
}

namespace dos {

// A process as DOS loads it: its environment block, then its process header (256 bytes)
// followed by its program image in one block. Both blocks belong to the process.
struct ProcessMemory {
    std::uint16_t psp = 0;
    std::uint16_t environment = 0;
};

class DosMemory {
public:
    // Conventional memory from `first_mcb` to the 640 KB line.
    static constexpr std::uint16_t first_mcb = 0x0800;
    static constexpr std::uint16_t end_segment = 0xA000;

    // The sizes DOS_XMS and DOS_EMS give (pc::PlatformSettings).
    DosMemory(pc::Memory& memory, int xms_kilobytes, int ems_kilobytes);

    MemoryArena& arena() { return arena_; }
    pc::Memory& memory() { return memory_; }
    mem::XmsDriver* xms() { return xms_.get(); }
    mem::EmsDriver* ems() { return ems_.get(); }

    // Interrupt 2Fh (the multiplex interrupt); requests nobody answers come back unchanged.
    void interrupt_2f(mem::Registers& r);
    // A far call; false when no driver lies at that address.
    bool call_far(std::uint16_t segment, std::uint16_t offset, mem::Registers& r);
    // Interrupt 67h; without an EMS driver nothing answers (AH comes back unchanged).
    void interrupt_67(mem::Registers& r);

    // Loads a process of `image_paragraphs` (its process header included): the environment
    // block first, then the process's own block. Error 8 when memory is short.
    Result<ProcessMemory> create_process(std::uint16_t image_paragraphs,
                                         std::uint16_t environment_paragraphs = 0x10);

private:
    pc::Memory& memory_;
    MemoryArena arena_;
    std::unique_ptr<mem::XmsDriver> xms_;
    std::unique_ptr<mem::EmsDriver> ems_;
};

}  // namespace dos
