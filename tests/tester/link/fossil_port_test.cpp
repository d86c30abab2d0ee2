/*
 * Checks the port class that reaches a serial line through interrupt 14h, from the speed code up
 * to sending, reading and carrier. LinkPlatform is the seam: its callbacks supply the clock and
 * the interrupt, so a test decides what answers. The fixture passes calls to a hosted FOSSIL over
 * an emulated UART and a socket, noting each function number on the way. The stall and carrier
 * tests use scripted handlers instead, with no hardware, to produce refusals that a working line
 * would not give.
 */
#include "tester/link/fossil_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/bios/fossil.h"
#include "platform/hardware/hardware.h"
#include "platform/hardware/uart_registers.h"
#include "tests/support/serial_line.h"

namespace {

using tester::FossilPort;
namespace f = bios::fossil;
namespace u = hardware::uart;

TEST(FossilRateCode, SpeedsAndTheirCodes) {
    // The top three bits of the code select the speed and the low five stay at 0x03: 2400 gives
    // 0xA3, 101 then 00011. Spaces around the number do not matter. A speed without a code of its
    // own, or text that is no number, falls back to 0x43.
    const std::pair<const char*, int> cases[] = {
        {"600", 0x63},   {"1200 ", 0x83}, {"2400", 0xA3},  {"4800", 0xC3},  {"9600 ", 0xE3},
        {"19200", 0x03}, {"38400", 0x23}, {"57600", 0x43}, {"300", 0x43},   {"0", 0x43},
        {"", 0x43},      {"fast", 0x43},  {" 2400", 0xA3}, {"14400", 0x43}, {"115200", 0x43},
    };
    for (const auto& [text, code] : cases) {
        EXPECT_EQ(tester::fossil_rate_code(tester::speed_value(text)), code) << text;
    }
}

// A hosted FOSSIL on COM2 over a socket pair.
class FossilTest : public ::testing::Test {
protected:
    hardware::Hardware hw;
    serial_test::SocketLine line;
    serial_test::TickClock clock;
    bios::Fossil fossil{hw, true};
    std::vector<std::uint8_t> functions;  // AH of every call, in order
    std::unique_ptr<FossilPort> port;

    void SetUp() override {
        hw.add_uart(2, hardware::UartKind::Ns16550A, 0x2F8, 3, line.opener());
        tester::LinkPlatform platform;
        platform.hardware = &hw;
        platform.tick_low_word = [this] { return clock.read(); };
        platform.interrupt_14h = [this](bios::Int14Registers& r) {
            // Noted before the call, because the answer comes back in AX and overwrites AH.
            functions.push_back(r.ah());
            fossil.interrupt_14h(r);
        };
        port = std::make_unique<FossilPort>(platform);
    }
};

TEST_F(FossilTest, SetUpAnswersAndProgramsThePort) {
    EXPECT_FALSE(port->fossil_initialise(0));  // COM1 is not mapped
    ASSERT_TRUE(port->fossil_initialise(1));
    port->fossil_set_flow(1);
    port->fossil_set_line(1, tester::fossil_rate_code(tester::speed_value("57600")));
    port->fossil_raise_dtr(1);
    // Bit 7 of the line control register exposes the divisor latch at the data addresses; writing
    // 0x03 afterwards hides it again. The text "57600" became code 0x43, which the FOSSIL takes as
    // 300 bps: 115200 / 300 = 384, read as 0x80 low and 0x01 high.
    hw.out(0x2F8 + u::Lcr, 0x83);
    const int divisor = hw.in(0x2F8 + u::DivisorLow) | hw.in(0x2F8 + u::DivisorHigh) << 8;
    hw.out(0x2F8 + u::Lcr, 0x03);
    EXPECT_EQ(divisor, 384);  // 300 bps
    EXPECT_TRUE(hw.in(0x2F8 + u::Mcr) & u::mcr::Dtr);
    // The first 0x04 is the refused try on port 0; the other four belong to port 1, one call for
    // each step.
    EXPECT_EQ(functions, (std::vector<std::uint8_t>{0x04, 0x04, 0x0F, 0x00, 0x06}));
}

TEST_F(FossilTest, SendsAndFlushes) {
    ASSERT_TRUE(port->fossil_initialise(1));
    functions.clear();
    port->fossil_send(1, "hi");
    EXPECT_EQ(line.received(), "hi");
    EXPECT_EQ(functions.front(), f::TransmitNoWait);
    EXPECT_EQ(functions.back(), f::FlushOutput);
}

TEST_F(FossilTest, PeekAndReceive) {
    ASSERT_TRUE(port->fossil_initialise(1));
    EXPECT_EQ(port->fossil_read(1), "");
    // The closing 0xFF must come through as data and not be taken for an empty buffer.
    line.send("\x1b[24;80R\xff");
    hw.poll();
    bios::Int14Registers peek;
    peek.ax = f::Peek << 8;
    peek.dx = 1;
    fossil.interrupt_14h(peek);
    EXPECT_EQ(peek.ax, 0x1B);  // peeking takes nothing
    EXPECT_EQ(port->fossil_read(1), "\x1b[24;80R\xff");
    EXPECT_EQ(port->fossil_read(1), "");
}

TEST_F(FossilTest, ReadStopsAfter512Bytes) {
    ASSERT_TRUE(port->fossil_initialise(1));
    // 600 bytes are 512 + 88: the cap ends the first read, and the rest waits for the next one.
    line.send(std::string(600, 'k'));
    EXPECT_EQ(port->fossil_read(1).size(), 512u);
    EXPECT_EQ(port->fossil_read(1).size(), 88u);
}

TEST_F(FossilTest, NothingAnswersWhenNotLoaded) {
    bios::Fossil absent(hw, false);
    bios::Int14Registers r;
    r.ax = f::Initialise << 8;
    r.dx = 1;
    absent.interrupt_14h(r);
    // AX is just as it went in, function 0x04 in the high byte, since nothing answered.
    EXPECT_EQ(r.ax, 0x0400);
    EXPECT_FALSE(absent.loaded());
}

TEST_F(FossilTest, LostCarrierShowsInTheReadings) {
    ASSERT_TRUE(port->fossil_initialise(1));
    EXPECT_TRUE(port->fossil_carrier(1));
    line.hang_up();
    port->fossil_send(1, "gone");  // returns: the bytes have nowhere to go
    EXPECT_FALSE(port->fossil_carrier(1));
}

TEST(FossilStall, SendGivesUpOnceTheCarrierIsGone) {
    serial_test::TickClock clock;
    std::vector<std::uint8_t> functions;
    tester::LinkPlatform platform;
    platform.tick_low_word = [&] { return clock.read(); };
    int status_reads = 0;
    platform.interrupt_14h = [&](bios::Int14Registers& r) {
        functions.push_back(r.ah());
        if (r.ah() == f::TransmitNoWait) r.ax = 0;  // never accepted
        // Readings 1 and 2 show carrier, reading 3 does not. The refused 'a' is therefore tried
        // three times, with a status reading after each refusal, and the send then ends without a
        // flush.
        if (r.ah() == f::Status) r.ax = f::AlwaysSet | (++status_reads < 3 ? f::CarrierDetect : 0);
    };
    FossilPort port(platform);
    const std::uint16_t start = clock.now;
    port.fossil_send(0, "abc");
    EXPECT_EQ(status_reads, 3);
    // The cast keeps the difference right when the 16-bit count wraps: from 0xFFFE to 0x0003 it
    // gives 5.
    EXPECT_LT(static_cast<std::uint16_t>(clock.now - start), 10);
    EXPECT_EQ(std::count(functions.begin(), functions.end(), f::TransmitNoWait), 3);
    EXPECT_EQ(std::count(functions.begin(), functions.end(), f::FlushOutput), 0);
}

// A FOSSIL whose output never drains and whose carrier stays: the send ends after 90 ticks
// on the byte the buffer refuses, and the flush is never called.
TEST(FossilStall, SendGivesUpAfter90Ticks) {
    serial_test::TickClock clock;
    std::vector<std::uint8_t> functions;
    tester::LinkPlatform platform;
    platform.tick_low_word = [&] { return clock.read(); };
    int accepted = 0;
    platform.interrupt_14h = [&](bios::Int14Registers& r) {
        functions.push_back(r.ah());
        // 'a', 'b' and 'c' get a nonzero answer and 'd' gets 0 at each try. With carrier always
        // shown, time is the one way out.
        if (r.ah() == f::TransmitNoWait) r.ax = accepted < 3 ? ++accepted : 0;
        if (r.ah() == f::Status) r.ax = f::AlwaysSet | f::CarrierDetect;
    };
    FossilPort port(platform);
    const std::uint16_t start = clock.now;
    port.fossil_send(0, "abcdef");
    EXPECT_EQ(accepted, 3);
    EXPECT_GE(static_cast<std::uint16_t>(clock.now - start), FossilPort::TimeoutTicks);
    EXPECT_LT(static_cast<std::uint16_t>(clock.now - start), FossilPort::TimeoutTicks + 5);
    EXPECT_EQ(std::count(functions.begin(), functions.end(), f::FlushOutput), 0);
}

TEST(FossilCarrier, FiveReadings) {
    struct Case {
        int carrier_at;  // reading (1-based) that first shows carrier; 0 = none
        bool result;
        int readings;
    };
    // Carrier first seen at reading 3 stops the sampling there; at reading 6 it comes too late,
    // because the port gives up after five.
    const Case cases[] = {{1, true, 1}, {3, true, 3}, {5, true, 5}, {6, false, 5}, {0, false, 5}};
    for (const Case& c : cases) {
        int readings = 0;
        tester::LinkPlatform platform;
        platform.interrupt_14h = [&](bios::Int14Registers& r) {
            ASSERT_EQ(r.ah(), f::Status);
            ASSERT_EQ(r.dx, 2);
            ++readings;
            r.ax = 0x6008 | ((c.carrier_at != 0 && readings >= c.carrier_at) ? 0x80 : 0);
        };
        FossilPort port(platform);
        EXPECT_EQ(port.fossil_carrier(2), c.result) << c.carrier_at;
        EXPECT_EQ(readings, c.readings) << c.carrier_at;
    }
}

}  // namespace
