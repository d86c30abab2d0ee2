/*
 * Reads the host's monotonic and wall clocks, sleeps, and converts between seconds since 1970 and
 * local time through POSIX and C library calls, keeping no state of its own.
 */
#include "platform/host/clock.h"

#include <time.h>

namespace host {

std::int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t monotonic_ms() {
    return monotonic_ns() / 1000000;
}

void sleep_ns(std::int64_t ns) {
    if (ns <= 0) return;
    // 1,500,000,000 ns becomes 1 s and 500,000,000 ns; nanosleep refuses a nanosecond part outside
    // 0 to 999,999,999.
    timespec ts{time_t(ns / 1000000000), long(ns % 1000000000)};
    nanosleep(&ts, nullptr);
}

WallTime wall_clock() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return WallTime{std::int64_t(ts.tv_sec), ts.tv_nsec};
}

bool local_time(std::int64_t seconds, std::tm& out) {
    const time_t when = time_t(seconds);
    return localtime_r(&when, &out) != nullptr;
}

bool seconds_from_local_time(std::tm& local, std::int64_t& seconds) {
    const time_t when = mktime(&local);
    // -1 is also the second before 1970 began (31 December 1969, 23:59:59).
    if (when == time_t(-1) && !(local.tm_year == 69 && local.tm_mon == 11)) return false;
    seconds = std::int64_t(when);
    return true;
}

}  // namespace host
