#pragma once
// The host's clocks: a monotonic one for waits and the tick counter, the wall clock and the
// host's local time for DOS dates and the ticks since midnight.

#include <cstdint>
#include <ctime>

namespace host {

// Nanoseconds of a clock that is never set back.
std::int64_t monotonic_ns();
// The same clock in milliseconds.
std::int64_t monotonic_ms();
// Sleeps about `ns` nanoseconds (less when a signal wakes the program).
void sleep_ns(std::int64_t ns);

// The wall clock: seconds since 1970 and the nanoseconds into that second.
struct WallTime {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
};
WallTime wall_clock();

// `seconds` since 1970 as the host's local time; false when the host cannot express it.
bool local_time(std::int64_t seconds, std::tm& out);
// The seconds since 1970 of a local time (`local` is normalised as the host sees it, a
// tm_isdst of -1 letting the host decide); false when the host cannot express it.
bool seconds_from_local_time(std::tm& local, std::int64_t& seconds);

}  // namespace host
