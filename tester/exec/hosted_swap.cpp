/*
 * Builds the DOS memory that a swapped start works on, loads a process block into it and bundles
 * both with the machine's files, an error output and an exit hook.
 */
#include "tester/exec/hosted_swap.h"

#include "platform/dos/dos_memory.h"
#include "platform/host/output.h"
#include "platform/machine.h"

namespace exec {

HostedSwap::HostedSwap(pc::Machine& machine)
    : memory_(std::make_unique<dos::DosMemory>(machine.memory(),
                                               machine.platform_settings().xms_kilobytes,
                                               machine.platform_settings().ems_kilobytes)) {
    const dos::Result<dos::ProcessMemory> process = memory_->create_process(image_paragraphs);
    // Leaves `platform_` empty, which platform() reports as null.
    if (!process.ok()) return;
    platform_.emplace(
        SwapPlatform{*memory_, machine.files(), process.value.psp,
                     [](std::string_view text) { host::write_to_standard_error(text); },
                     [&machine](int code) { machine.exit(code); }});
}

HostedSwap::~HostedSwap() = default;

}  // namespace exec
