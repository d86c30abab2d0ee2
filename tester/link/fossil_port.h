#pragma once
// The FOSSIL driver side of the caller link: each operation is one or more calls of
// interrupt 14h with AH = function and DX = the FOSSIL port number (COM number - 1).

#include <cstdint>
#include <string>
#include <string_view>

#include "tester/link/link_platform.h"

namespace tester {

// The set-line code for a port speed in bps, 8 data bits, no parity, 1 stop bit.
std::uint8_t fossil_rate_code(long bps);
// The numeric value of a speed text as pcboard.sys holds it ("9600 "): leading blanks, then
// digits; 0 when there are none.
long speed_value(std::string_view text);

class FossilPort {
public:
    static constexpr int TimeoutTicks = 90;
    static constexpr int CarrierReadings = 5;
    static constexpr int ReadLimitBytes = 512;

    explicit FossilPort(LinkPlatform platform) : platform_(std::move(platform)) {}

    // Function 04h; true when a FOSSIL answered with 1954h.
    bool fossil_initialise(int fossil_port);
    void fossil_set_flow(int fossil_port);                     // 0Fh, CTS/RTS
    void fossil_set_line(int fossil_port, std::uint8_t code);  // 00h
    void fossil_raise_dtr(int fossil_port);                    // 06h
    // Each byte with 0Bh until accepted, then 08h. Gives up on the text once the carrier is
    // gone or a byte (or the flush) has waited 90 ticks.
    void fossil_send(int fossil_port, std::string_view text);
    // Up to five readings of 03h; true at the first with carrier detect.
    bool fossil_carrier(int fossil_port);
    // Every waiting byte, up to 512: 02h while 0Ch reports one.
    std::string fossil_read(int fossil_port);
    void fossil_deinitialise(int fossil_port);  // 05h

private:
    bios::Int14Registers call(std::uint8_t function, int fossil_port, std::uint8_t al = 0,
                              std::uint16_t bx = 0);
    bool carrier_now(int fossil_port);
    bool waited_too_long(std::uint16_t since);

    LinkPlatform platform_;
};

}  // namespace tester
