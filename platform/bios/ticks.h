#pragma once
// The BIOS tick counter at 0040:006Ch: 18.2 changes a second (times DOS_TIMER_SPEED), a 32-bit
// count whose low word wraps as on the PC, starting at DOS_TICKS or the ticks since midnight.

#include <cstdint>
#include <functional>

namespace pc {
class Machine;
}

namespace bios {

// Ticks of the PC's timer in a day (1193182 Hz / 65536, 1573040 a day).
constexpr std::int64_t ticks_per_day = 0x1800B0;

class Ticks {
public:
    // Host time in nanoseconds from a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    explicit Ticks(pc::Machine& machine);
    // The current count; also stored in the BIOS data area.
    std::uint32_t now();
    // The low word of the count, as most DOS code reads it.
    std::uint16_t low_word() { return static_cast<std::uint16_t>(now()); }
    // Waits until the counter has moved `count` ticks on (keeps the platform polled meanwhile).
    void pause(int count);

    double speed() const { return speed_; }
    // For tests: takes host time from `clock`; the count goes on from where it stands.
    void set_clock(Clock clock);

private:
    std::int64_t elapsed_ticks(std::int64_t now_ns) const;
    // Polls the platform, reads the clock into `now_ns` and stores the count in the data area;
    // the ticks since start_ns_.
    std::int64_t read_elapsed(std::int64_t& now_ns);

    pc::Machine& machine_;
    double speed_ = 1.0;
    std::uint32_t start_ticks_ = 0;
    std::int64_t start_ns_ = 0;
    Clock clock_;
};

}  // namespace bios
