#pragma once
// DOS dates and times from host modification times and back, in the host's local time.

#include <cstdint>

#include "platform/dos/dos_files.h"

namespace dos {

// The DOS stamp of a host time (seconds rounded down to DOS's 2-second grain). A time outside
// 1980-01-01 00:00:00 to 2107-12-31 23:59:59 has no DOS form: it gives the stamp {0, 0}, whose
// month and day 0 make it no valid calendar date.
DosDateTime dos_stamp_from_host(std::int64_t seconds);

// True when the packed date names a real day (months 1-12, days of that month).
bool is_valid_dos_date(std::uint16_t date);

// True when the stamp names a real day and time of day (months 1-12, days of that month,
// hours 0-23, minutes 0-59, seconds 0-58).
bool is_valid_dos_stamp(DosDateTime stamp);

// The DOS date and time of day now: the host's local time.
DosDateTime current_dos_stamp();

// The host time of a valid stamp; false for an invalid one.
bool host_time_from_dos(DosDateTime stamp, std::int64_t& seconds);

}  // namespace dos
