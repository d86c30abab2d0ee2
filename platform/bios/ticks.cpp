#include "platform/bios/ticks.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/bios/bios_data.h"
#include "platform/machine.h"

namespace bios {

namespace {

std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

constexpr double ns_per_day = 86400e9;

// The PC's count at this moment of the local day.
std::uint32_t ticks_since_midnight() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    const double ns =
        (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) * 1e9 + double(ts.tv_nsec);
    return std::uint32_t(std::floor(ns * double(ticks_per_day) / ns_per_day));
}

}  // namespace

Ticks::Ticks(pc::Machine& machine) : machine_(machine), clock_(monotonic_ns) {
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
        timespec ts{0, long(wait)};
        nanosleep(&ts, nullptr);
        elapsed = read_elapsed(now_ns);
    }
}

}  // namespace bios
