#pragma once
// The tester's DOS memory on the hosted PC, for the swapped start: conventional memory with the
// tester's process loaded into it, the XMS and EMS drivers as DOS_XMS and DOS_EMS size them.

#include <memory>
#include <optional>

#include "tester/exec/swapped_start.h"

namespace pc {
class Machine;
}

namespace exec {

class HostedSwap {
public:
    // The tester's own block: the resident part and a 60 KB image above it.
    static constexpr std::uint16_t image_paragraphs = 0x1000;

    explicit HostedSwap(pc::Machine& machine);
    ~HostedSwap();
    HostedSwap(const HostedSwap&) = delete;
    HostedSwap& operator=(const HostedSwap&) = delete;

    // Null when the process could not be loaded (the runner then starts without the swap).
    SwapPlatform* platform() { return platform_ ? &*platform_ : nullptr; }
    dos::DosMemory& memory() { return *memory_; }

private:
    std::unique_ptr<dos::DosMemory> memory_;
    std::optional<SwapPlatform> platform_;
};

}  // namespace exec
