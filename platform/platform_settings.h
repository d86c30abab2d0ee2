#pragma once
// The hosted platform's DOS_* settings that hold a value, read one way by every program of the
// platform (siever, sievecfg and the stand-ins). A value outside what the platform can honour
// is refused, naming the variable, and the program ends before it does anything else; an unset
// or empty variable keeps its default. The drive map (DOS_DRIVES, DOS_CWD), the search path
// and the file names (DOS_PATH, DOS_SCAN_DB, the logs) are read where they are used.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bios/video.h"

namespace pc {

struct PlatformSettings {
    double timer_speed = 1;                    // DOS_TIMER_SPEED
    std::optional<std::uint32_t> start_ticks;  // DOS_TICKS; none: the ticks since midnight
    bios::Adapter video = bios::Adapter::Vga;  // DOS_VIDEO
    bool fossil = true;                        // DOS_FOSSIL
    int xms_kilobytes = 16384;                 // DOS_XMS; 0: no XMS driver
    int ems_kilobytes = 4096;                  // DOS_EMS; 0: no EMS driver
    std::uint64_t unpack_limit_bytes = std::uint64_t(1) << 30;  // DOS_UNPACK_LIMIT
    int child_timeout_s = 600;                                  // DOS_CHILD_TIMEOUT
};

// The bounds of what the platform honours. The tick arithmetic and the host clock's
// nanoseconds hold up to a million-fold speed; XMS sizes are 16-bit kilobyte counts (the XMS 2
// calls); EMS 4.0 has at most 32 MB, in pages of 16 KB.
constexpr double slowest_timer_speed = 0.001;
constexpr double fastest_timer_speed = 1000000;
constexpr int most_xms_kilobytes = 0xFFFF;
constexpr int most_ems_kilobytes = 32768;
constexpr int ems_page_kilobytes = 16;

// "1G", "300M", "64k", "1000": bytes with an optional K, M or G (powers of 1024). None for
// anything else, and for a count past 64 bits.
std::optional<std::uint64_t> parse_byte_count(std::string_view text);

// A whole number of seconds, at least 1 and at most INT_MAX. None for anything else.
std::optional<int> parse_seconds(std::string_view text);

// The settings in `environment` (variables by name). False, with `problem` naming the variable,
// its value and what it may be, when one is set to what the platform cannot honour.
bool read_platform_settings(const std::map<std::string, std::string>& environment,
                            PlatformSettings& out, std::string& problem);

// The process's environment by name.
std::map<std::string, std::string> process_environment();

}  // namespace pc
