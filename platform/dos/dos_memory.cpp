/*
 * Sends a DOS program's memory requests to the drivers that the configured sizes created, and lays
 * out the two blocks of a new process. A size of zero or less leaves that driver's pointer null;
 * the interrupt and far-call entries test the pointer first and then leave the registers alone.
 * The arena and both drivers work on the same pc::Memory, held by reference, so it has to outlive
 * this object.
 */
#include "platform/dos/dos_memory.h"

#include <cstring>

#include "platform/machine.h"

namespace dos {

DosMemory::DosMemory(pc::Memory& memory, int xms_kilobytes, int ems_kilobytes)
    : memory_(memory), arena_(memory, first_mcb, end_segment) {
    if (xms_kilobytes > 0) xms_ = std::make_unique<mem::XmsDriver>(memory, xms_kilobytes);
    if (ems_kilobytes > 0) {
        ems_ = std::make_unique<mem::EmsDriver>(memory, ems_kilobytes);
        ems_->install();
    }
}

void DosMemory::interrupt_2f(mem::Registers& r) {
    if (xms_) xms_->multiplex(r);
}

bool DosMemory::call_far(std::uint16_t segment, std::uint16_t offset, mem::Registers& r) {
    if (xms_ && segment == mem::XmsDriver::entry_segment &&
        offset == mem::XmsDriver::entry_offset) {
        xms_->call(r);
        return true;
    }
    return false;
}

void DosMemory::interrupt_67(mem::Registers& r) {
    if (ems_) ems_->interrupt(r);
}

Result<ProcessMemory> DosMemory::create_process(std::uint16_t image_paragraphs,
                                                std::uint16_t environment_paragraphs) {
    Result<ProcessMemory> out;
    const Result<std::uint16_t> environment = arena_.allocate(environment_paragraphs, 0xFFFF);
    if (!environment.ok()) return {{}, environment.error};
    const Result<std::uint16_t> psp = arena_.allocate(image_paragraphs, 0xFFFF);
    if (!psp.ok()) {
        // Gives the environment block back, so that a failed load leaves nothing allocated.
        arena_.free(environment.value);
        return {{}, psp.error};
    }
    // The owner is the process header's segment, known only once the second allocation has
    // succeeded.
    arena_.set_owner(environment.value, psp.value);
    arena_.set_owner(psp.value, psp.value);
    std::memset(memory_.at(environment.value), 0, std::size_t(environment_paragraphs) * 16);

    // The process header: INT 20h, the top of its memory, its environment, an empty tail.
    std::uint8_t* header = memory_.at(psp.value);
    std::memset(header, 0, 256);
    header[0] = 0xCD;
    header[1] = 0x20;
    // First segment past the block: a header at 0x1000 with 0x20 paragraphs gives 0x1020.
    mem::write_word(header + 2, std::uint16_t(psp.value + image_paragraphs));
    mem::write_word(header + 0x2C, environment.value);
    header[0x81] = 0x0D;
    out.value = {psp.value, environment.value};
    return out;
}

}  // namespace dos
