#include "platform/bios/ticks.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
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

const std::string* setting(pc::Machine& machine, const char* name) {
    const auto& env = machine.settings().environment;
    const auto it = env.find(name);
    return it == env.end() ? nullptr : &it->second;
}

}  // namespace

Ticks::Ticks(pc::Machine& machine) : machine_(machine), clock_(monotonic_ns) {
    if (const std::string* speed = setting(machine, "DOS_TIMER_SPEED")) {
        char* end = nullptr;
        const double value = std::strtod(speed->c_str(), &end);
        if (end != speed->c_str() && *end == '\0' && std::isfinite(value) && value > 0) {
            speed_ = value;
        }
    }
    start_ticks_ = ticks_since_midnight();
    if (const std::string* preset = setting(machine, "DOS_TICKS")) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(preset->c_str(), &end, 0);
        if (end != preset->c_str() && *end == '\0' && errno == 0 && value <= 0xFFFFFFFFull) {
            start_ticks_ = std::uint32_t(value);
        }
    }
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

std::uint32_t Ticks::now() {
    machine_.poll();
    // The count wraps modulo 2^32; its low word wraps every hour, as on the PC.
    const std::uint32_t count =
        std::uint32_t(start_ticks_ + std::uint64_t(elapsed_ticks(clock_())));
    data::write_dword(machine_.memory(), data::tick_count, count);
    return count;
}

void Ticks::pause(int count) {
    std::uint32_t last = now();
    while (count > 0) {
        const std::uint32_t current = now();
        if (current != last) {
            last = current;
            --count;
            continue;
        }
        // Sleep until about the next change, but wake often enough to keep polling.
        const double tick_ns = ns_per_day / double(ticks_per_day) / speed_;
        const std::int64_t next =
            start_ns_ + std::int64_t(std::ceil(double(elapsed_ticks(clock_()) + 1) * tick_ns));
        const std::int64_t wait = std::clamp<std::int64_t>(next - clock_(), 100000, 5000000);
        timespec ts{0, long(wait)};
        nanosleep(&ts, nullptr);
    }
}

}  // namespace bios
