#include "platform/bios/ticks.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "platform/bios/bios_data.h"
#include "platform/host/clock.h"
#include "platform/machine.h"

namespace bios {

namespace {

constexpr double ns_per_day = 86400e9;

// The PC's count at this moment of the local day.
std::uint32_t ticks_since_midnight() {
    const host::WallTime now = host::wall_clock();
    std::tm local{};
    host::local_time(now.seconds, local);
    const double ns = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) * 1e9 +
                      double(now.nanoseconds);
    return std::uint32_t(std::floor(ns * double(ticks_per_day) / ns_per_day));
}

}  // namespace

Ticks::Ticks(pc::Machine& machine) : machine_(machine), clock_(host::monotonic_ns) {
    const pc::PlatformSettings& settings = machine.platform_settings();
    speed_ = settings.timer_speed;
    start_ticks_ = settings.start_ticks.value_or(ticks_since_midnight());
    start_ns_ = clock_();
    data::write_dword(machine_.memory(), data::tick_count, start_ticks_);
}

void Ticks::set_clock(Clock clock) {
    const std::uint32_t current = now();
    clock_ = std::move(clock);
    start_ticks_ = current;
    start_ns_ = clock_();
}

std::int64_t Ticks::elapsed_ticks(std::int64_t now_ns) const {
    const double ns = double(now_ns - start_ns_) * speed_;
    return std::int64_t(std::floor(ns * double(ticks_per_day) / ns_per_day));
}

std::int64_t Ticks::read_elapsed(std::int64_t& now_ns) {
    machine_.poll();
    now_ns = clock_();
    const std::int64_t elapsed = elapsed_ticks(now_ns);
    // The count wraps modulo 2^32; its low word wraps every hour, as on the PC.
    data::write_dword(machine_.memory(), data::tick_count,
                      std::uint32_t(start_ticks_ + std::uint64_t(elapsed)));
    return elapsed;
}

std::uint32_t Ticks::now() {
    std::int64_t now_ns = 0;
    return std::uint32_t(start_ticks_ + std::uint64_t(read_elapsed(now_ns)));
}

void Ticks::pause(int count) {
    std::int64_t now_ns = 0;
    std::int64_t elapsed = read_elapsed(now_ns);
    // A pause of n ticks lasts until the counter stands n on. Each change on the PC is one
    // tick; a sped-up or late host clock can move it several between two reads, and every one
    // of them counts, so a pause never outlasts its ticks by more than one read.
    const std::int64_t end = elapsed + std::max(count, 0);
    const double tick_ns = ns_per_day / double(ticks_per_day) / speed_;
    const std::int64_t end_ns = start_ns_ + std::int64_t(std::ceil(double(end) * tick_ns));
    while (elapsed < end) {
        // Sleep until the end, but wake often enough to keep the platform polled.
        const std::int64_t wait = std::clamp<std::int64_t>(end_ns - now_ns, 1000, 5000000);
        host::sleep_ns(wait);
        elapsed = read_elapsed(now_ns);
    }
}

}  // namespace bios
