#include "platform/dos/dos_dates.h"

#include <ctime>

#include "platform/host/clock.h"

namespace dos {

namespace {

// The month must be 1 to 12, as it indexes the table; is_valid_dos_date tests that before it
// calls.
int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

DosDateTime dos_stamp_from_host(std::int64_t seconds) {
    std::tm local{};
    if (!host::local_time(seconds, local)) return {};
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107) return {};
    DosDateTime stamp;
    stamp.date = std::uint16_t(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // A leap second (60) still fits the 2-second grain of the minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    stamp.time = std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
    return stamp;
}

bool is_valid_dos_date(std::uint16_t date) {
    const int year = 1980 + (date >> 9);
    const int month = (date >> 5) & 15;
    const int day = date & 31;
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

bool is_valid_dos_stamp(DosDateTime stamp) {
    const int hour = stamp.time >> 11;
    const int minute = (stamp.time >> 5) & 63;
    const int half_seconds = stamp.time & 31;
    return is_valid_dos_date(stamp.date) && hour <= 23 && minute <= 59 && half_seconds <= 29;
}

DosDateTime current_dos_stamp() {
    return dos_stamp_from_host(std::int64_t(std::time(nullptr)));
}

bool host_time_from_dos(DosDateTime stamp, std::int64_t& seconds) {
    if (!is_valid_dos_stamp(stamp)) return false;
    std::tm local{};
    local.tm_year = 1980 + (stamp.date >> 9) - 1900;
    local.tm_mon = ((stamp.date >> 5) & 15) - 1;
    local.tm_mday = stamp.date & 31;
    local.tm_hour = stamp.time >> 11;
    local.tm_min = (stamp.time >> 5) & 63;
    local.tm_sec = (stamp.time & 31) * 2;
    local.tm_isdst = -1;
    return host::seconds_from_local_time(local, seconds);
}

}  // namespace dos
