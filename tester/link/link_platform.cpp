/*
 * Binds the drivers' platform hooks to one machine, which is captured by reference and so must
 * outlive them. The two memory hooks stay unset, leaving receive buffers to the heap.
 */
#include "tester/link/link_platform.h"

#include "platform/bios/fossil.h"
#include "platform/bios/ticks.h"
#include "platform/machine.h"

namespace tester {

LinkPlatform link_platform(pc::Machine& machine) {
    LinkPlatform platform;
    platform.hardware = &machine.hardware();
    platform.interrupt_14h = [&machine](bios::Int14Registers& r) {
        machine.fossil().interrupt_14h(r);
    };
    platform.tick_low_word = [&machine] { return machine.ticks().low_word(); };
    platform.add_exit_hook = [&machine](std::function<void()> hook) {
        machine.add_exit_hook(std::move(hook));
    };
    return platform;
}

}  // namespace tester
