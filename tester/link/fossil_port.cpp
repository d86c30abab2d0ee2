/*
 * Speaks to a FOSSIL driver through the one register call that all operations share.
 * fossil_initialise must succeed first; sending retries each byte until it is accepted, and
 * reading peeks before it takes a byte. Both waits in sending are bounded by carrier and time.
 */
#include "tester/link/fossil_port.h"

namespace tester {

namespace {
namespace f = bios::fossil;

struct RateCode {
    long bps;
    std::uint8_t code;
};
// Speed in the top three bits, 8N1 (00011b) below them.
constexpr RateCode RateCodes[] = {
    {600, 0x63},  {1200, 0x83},  {2400, 0xA3},  {4800, 0xC3},
    {9600, 0xE3}, {19200, 0x03}, {38400, 0x23},
};
constexpr std::uint8_t SlowestCode = 0x43;  // 300 bps, also for every speed not listed
}  // namespace

std::uint8_t fossil_rate_code(long bps) {
    for (const RateCode& rate : RateCodes) {
        if (rate.bps == bps) return rate.code;
    }
    return SlowestCode;
}

long speed_value(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    long value = 0;
    // The limit stops before overflow: at most 99999999 takes one more digit, which fits a 32-bit
    // long.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bios::Int14Registers FossilPort::call(std::uint8_t function, int fossil_port, std::uint8_t al,
                                      std::uint16_t bx) {
    bios::Int14Registers r;
    r.ax = static_cast<std::uint16_t>((function << 8) | al);
    r.bx = bx;
    r.dx = static_cast<std::uint16_t>(fossil_port);
    // With no handler set, the registers come back as sent, so fossil_initialise sees 0x0400 and
    // reports no driver.
    if (platform_.interrupt_14h) platform_.interrupt_14h(r);
    return r;
}

bool FossilPort::fossil_initialise(int fossil_port) {
    return call(f::Initialise, fossil_port).ax == f::Signature;
}

void FossilPort::fossil_set_flow(int fossil_port) {
    call(f::FlowControl, fossil_port, f::FlowCtsRts);
}

void FossilPort::fossil_set_line(int fossil_port, std::uint8_t code) {
    call(f::SetLine, fossil_port, code);
}

void FossilPort::fossil_raise_dtr(int fossil_port) {
    call(f::Dtr, fossil_port, 0x01);
}

bool FossilPort::carrier_now(int fossil_port) {
    return call(f::Status, fossil_port).al() & f::CarrierDetect;
}

bool FossilPort::waited_too_long(std::uint16_t since) {
    // Unsigned 16-bit arithmetic keeps the count right when the tick word wraps, as from 0xFFFF to
    // 0x0001, which is 2.
    const std::uint16_t elapsed = platform_.tick_low_word() - since;
    return elapsed >= TimeoutTicks;
}

void FossilPort::fossil_send(int fossil_port, std::string_view text) {
    for (const char c : text) {
        const std::uint16_t since = platform_.tick_low_word();
        // AX 0 means the byte was not taken. Carrier and time are looked at only then, and one
        // reading without carrier drops the rest of the text.
        while (call(f::TransmitNoWait, fossil_port, static_cast<std::uint8_t>(c)).ax == 0) {
            if (!carrier_now(fossil_port) || waited_too_long(since)) return;
        }
    }
    // The flush call returns only once the output has left, so it is made only then.
    const std::uint16_t since = platform_.tick_low_word();
    while (!(call(f::Status, fossil_port).ah() & f::OutputEmpty)) {
        if (!carrier_now(fossil_port) || waited_too_long(since)) return;
    }
    call(f::FlushOutput, fossil_port);
}

bool FossilPort::fossil_carrier(int fossil_port) {
    // Carrier counts as lost only after five readings without it; one with it is enough.
    for (int reading = 0; reading < CarrierReadings; ++reading) {
        if (carrier_now(fossil_port)) return true;
    }
    return false;
}

std::string FossilPort::fossil_read(int fossil_port) {
    std::string text;
    // A caller that never stops typing cannot hold the run here.
    while (static_cast<int>(text.size()) < ReadLimitBytes &&
           static_cast<std::int16_t>(call(f::Peek, fossil_port).ax) >= 0) {
        // This call would wait if nothing were there, so it runs only after a peek: 0xFFFF reads
        // as -1 and ends the loop, 0x0041 is a waiting "A".
        text.push_back(static_cast<char>(call(f::ReceiveWait, fossil_port).al()));
    }
    return text;
}

void FossilPort::fossil_deinitialise(int fossil_port) {
    call(f::Deinitialise, fossil_port);
}

}  // namespace tester
