#pragma once
// What the caller link's drivers use of the PC: the ports, vectors and interrupt flag, the
// BIOS serial interrupt 14h, the BIOS tick count, DOS memory blocks and the termination hook.

#include <cstdint>
#include <functional>

#include "platform/bios/fossil.h"

namespace hardware {
class Hardware;
}
namespace pc {
class Machine;
}

namespace tester {

struct LinkPlatform {
    hardware::Hardware* hardware = nullptr;
    // One call of the BIOS serial interrupt 14h (the FOSSIL driver, when one is loaded).
    std::function<void(bios::Int14Registers&)> interrupt_14h;
    // The low word of the BIOS tick count at 0040:006Ch.
    std::function<std::uint16_t()> tick_low_word;
    // Runs `hook` whatever path ends the program.
    std::function<void(std::function<void()>)> add_exit_hook;
    // DOS memory blocks (interrupt 21h functions 48h and 49h); nullptr when refused.
    // When unset, blocks come from the program's heap.
    std::function<std::uint8_t*(int paragraphs)> allocate_paragraphs;
    std::function<void(std::uint8_t*)> free_paragraphs;
};

// The machine's own: its hardware, its interrupt 14h, its tick count, its exit hooks.
LinkPlatform link_platform(pc::Machine& machine);

}  // namespace tester
