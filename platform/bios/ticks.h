#pragma once
// The BIOS tick counter at 0040:006Ch: 18.2 changes a second (times DOS_TIMER_SPEED), a 32-bit
// count whose low word wraps as on the PC, starting at DOS_TICKS or the ticks since midnight.

#include <cstdint>

namespace pc {
class Machine;
}

namespace bios {

class Ticks {
public:
    explicit Ticks(pc::Machine& machine);
    // The current count; also stored in the BIOS data area.
    std::uint32_t now();
    // The low word of the count, as most DOS code reads it.
    std::uint16_t low_word() { return static_cast<std::uint16_t>(now()); }
    // Waits for `count` changes of the counter (keeps the platform polled meanwhile).
    void pause(int count);

private:
    pc::Machine& machine_;
    double speed_ = 1.0;
    std::uint32_t start_ticks_ = 0;
    std::int64_t start_ns_ = 0;
};

}  // namespace bios
