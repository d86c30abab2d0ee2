/*
 * Drives an emulated serial port through Hardware's port reads and writes and checks both what the
 * registers answer and what reaches the far end. Most tests share a fixture in which the test
 * itself plays the far end of a socket: place() adds the chip, set() and reg() act as the program,
 * and hw.poll() lets arrived bytes or a hang-up reach the registers. The chip and modem-line tests
 * swap the socket for a scripted state that they can inspect and change directly.
 */
#include "platform/hardware/uart.h"

#include <gtest/gtest.h>

#include "platform/hardware/hardware.h"
#include "platform/hardware/uart_registers.h"
#include "tests/support/serial_line.h"

namespace {

using hardware::Hardware;
using hardware::UartKind;
namespace u = hardware::uart;
constexpr std::uint16_t Base = 0x3F8;

struct UartOnSocket : ::testing::Test {
    Hardware hw;
    serial_test::SocketLine line;
    // Null until place() has run, so each test calls that first. It points at the chip inside hw
    // and is good only as long as hw is.
    hardware::Uart* uart = nullptr;
    void place(UartKind kind) { uart = &hw.add_uart(1, kind, Base, 4, line.opener()); }
    std::uint8_t reg(int offset) { return hw.in(Base + offset); }
    void set(int offset, std::uint8_t v) { hw.out(Base + offset, v); }
};

TEST_F(UartOnSocket, EndpointOpensWhenThePortIsFirstTouched) {
    place(UartKind::Ns16550A);
    hw.poll();
    EXPECT_EQ(line.opens, 0);
    // The byte waits at the far end before the port exists for the program, and a poll alone must
    // not open the line to fetch it.
    line.send("x");
    hw.poll();
    EXPECT_EQ(line.opens, 0);
    reg(u::Lsr);
    EXPECT_EQ(line.opens, 1);
    EXPECT_TRUE(reg(u::Lsr) & u::lsr::DataReady);  // what waited is there once touched
    EXPECT_EQ(reg(u::Data), 'x');
    // Reading a different register must not open the line a second time.
    reg(u::Msr);
    EXPECT_EQ(line.opens, 1);
}

TEST_F(UartOnSocket, BytesPassBothWays) {
    place(UartKind::Ns16450);
    set(u::Data, 'A');
    set(u::Data, 'B');
    // No poll comes between the writes and this check: writing the data register is itself enough
    // to send.
    EXPECT_EQ(line.received(), "AB");
    EXPECT_EQ(reg(u::Lsr) & (u::lsr::TransmitHoldingEmpty | u::lsr::TransmitterEmpty),
              u::lsr::TransmitHoldingEmpty | u::lsr::TransmitterEmpty);
    line.send("hi");
    hw.poll();
    EXPECT_EQ(reg(u::Lsr) & u::lsr::DataReady, u::lsr::DataReady);
    EXPECT_EQ(reg(u::Data), 'h');
    EXPECT_EQ(reg(u::Data), 'i');
    EXPECT_EQ(reg(u::Lsr) & u::lsr::DataReady, 0);
}

TEST_F(UartOnSocket, DivisorLatchSharesTheFirstTwoOffsets) {
    place(UartKind::Ns16550A);
    set(u::Ier, 0x05);
    set(u::Lcr, 0x83);
    set(u::DivisorLow, 0x0C);
    set(u::DivisorHigh, 0x00);
    // 0x83 and 0x03 differ only in bit 7, which turns offsets 0 and 1 from data and Ier into the
    // divisor latch.
    EXPECT_EQ(reg(u::DivisorLow), 0x0C);
    set(u::Lcr, 0x03);
    // The high divisor byte was written as 0 at this same offset. Had it landed in Ier, this would
    // read 0 and not 0x05.
    EXPECT_EQ(reg(u::Ier), 0x05);
    EXPECT_EQ(line.received(), "");  // writing the latch sends nothing
}

TEST_F(UartOnSocket, CarrierFollowsTheConnection) {
    place(UartKind::Ns16550A);
    const std::uint8_t first = reg(u::Msr);
    EXPECT_EQ(first & (u::msr::Carrier | u::msr::Cts | u::msr::Dsr),
              u::msr::Carrier | u::msr::Cts | u::msr::Dsr);
    // This first read also opened the line. Carrier being up from the start is a state and not a
    // change, so no delta bit is set.
    EXPECT_EQ(first & u::msr::Deltas, 0);
    line.hang_up();
    set(u::Data, 'x');  // finds the far end gone
    hw.poll();
    const std::uint8_t after = reg(u::Msr);
    EXPECT_EQ(after & u::msr::Carrier, 0);
    EXPECT_EQ(after & u::msr::DeltaCarrier, u::msr::DeltaCarrier);
    EXPECT_EQ(reg(u::Msr) & u::msr::DeltaCarrier, 0);  // deltas clear on reading
    set(u::Data, 'y');                                 // the program goes on: no SIGPIPE
    EXPECT_TRUE(reg(u::Lsr) & u::lsr::TransmitHoldingEmpty);
}

TEST_F(UartOnSocket, InterruptCausesFollowIerAndOut2) {
    place(UartKind::Ns16450);
    set(u::Mcr, u::mcr::Dtr | u::mcr::Rts);  // OUT2 off
    set(u::Ier, u::ier::ReceivedData);
    line.send("z");
    hw.poll();
    // Iir names the cause even while OUT2 is off; OUT2 gates only the interrupt line.
    EXPECT_EQ(reg(u::Iir), u::iir::ReceivedData);
    EXPECT_FALSE(uart->interrupt_line());  // not gated onto the bus
    set(u::Mcr, u::mcr::Dtr | u::mcr::Rts | u::mcr::Out2);
    EXPECT_TRUE(uart->interrupt_line());
    // Taking the only waiting byte removes the cause, which drops the line without any write to
    // Iir.
    reg(u::Data);
    EXPECT_EQ(reg(u::Iir), u::iir::NonePending);
    EXPECT_FALSE(uart->interrupt_line());
    // Transmitter empty: raised on enabling it, cleared by reading IIR.
    set(u::Ier, u::ier::ReceivedData | u::ier::TransmitEmpty);
    EXPECT_EQ(reg(u::Iir), u::iir::TransmitEmpty);
    EXPECT_EQ(reg(u::Iir), u::iir::NonePending);
    // Received data ranks above it.
    set(u::Data, 'q');
    line.send("r");
    hw.poll();
    EXPECT_EQ(reg(u::Iir), u::iir::ReceivedData);
}

TEST_F(UartOnSocket, FifoTriggerLevelAndCharacterTimeout) {
    place(UartKind::Ns16550A);
    set(u::Ier, u::ier::ReceivedData);
    set(u::Fcr, 0x80 | u::fcr::Enable);  // trigger at 8 bytes
    line.send("12345");
    hw.poll();
    // Five bytes stay below the trigger of 8, so they are announced as a timeout and not as
    // received data. The 0xC0 bits report the enabled FIFO.
    EXPECT_EQ(reg(u::Iir), u::iir::CharacterTimeout | 0xC0);
    line.send("6789ABCDEFGHIJKLMNOP");
    hw.poll();
    EXPECT_EQ(reg(u::Iir), u::iir::ReceivedData | 0xC0);
    // 5 + 20 = 25 bytes were sent, 9 more than the FIFO holds. The loop never polls, so the reads
    // themselves must bring in the rest.
    std::string got;
    while (reg(u::Lsr) & u::lsr::DataReady) got.push_back(static_cast<char>(reg(u::Data)));
    EXPECT_EQ(got, "123456789ABCDEFGHIJKLMNOP");  // nothing lost past the 16-byte FIFO
}

// A far end faster than any serial line: a loop that reads while data is ready gets the first
// burst and what the line carries meanwhile, then ends, instead of draining the far end.
TEST_F(UartOnSocket, FarEndThatNeverPausesComesAtTheLinesRate) {
    place(UartKind::Ns16550A);
    set(u::Fcr, 0x80 | u::fcr::Enable);
    line.send(std::string(32768, 'k'));
    hw.poll();
    int taken = 0;
    while (reg(u::Lsr) & u::lsr::DataReady) {
        reg(u::Data);
        ++taken;
    }
    // The upper bound is half of the 32768 bytes sent, so the loop must have ended with at least
    // half of them untaken.
    EXPECT_GE(taken, 4096);
    EXPECT_LT(taken, 16384);
}

TEST_F(UartOnSocket, LoopbackTurnsOutputsIntoInputs) {
    place(UartKind::Ns16550A);
    set(u::Mcr, u::mcr::Loopback | u::mcr::Rts | u::mcr::Out2);
    reg(u::Msr);
    // Rts comes back as Cts and Out2 as Carrier. The mask leaves out the delta bits in the low
    // half.
    EXPECT_EQ(reg(u::Msr) & 0xF0, u::msr::Cts | u::msr::Carrier);
    set(u::Data, 0x55);
    EXPECT_EQ(reg(u::Data), 0x55);
    EXPECT_EQ(line.received(), "");
    EXPECT_FALSE(uart->interrupt_line());
}

struct ChipCase {
    UartKind kind;
    bool scratch;
    // The top two bits of Iir expected once the FIFO has been enabled through Fcr.
    std::uint8_t fifo_bits;
};

class UartChips : public ::testing::TestWithParam<ChipCase> {};

TEST_P(UartChips, ScratchAndFifoAsTheChipHasThem) {
    const ChipCase c = GetParam();
    Hardware hw;
    auto state = std::make_shared<serial_test::ScriptedState>();
    hw.add_uart(1, c.kind, Base, 4, serial_test::scripted_opener(state));
    hw.out(Base + u::Scratch, 0x2A);
    // Compares two truths: a chip without the register must answer something other than 0x2A.
    EXPECT_EQ(hw.in(Base + u::Scratch) == 0x2A, c.scratch);
    hw.out(Base + u::Fcr, u::fcr::Enable);
    EXPECT_EQ(hw.in(Base + u::Iir) & 0xC0, c.fifo_bits);
    hw.out(Base + u::Fcr, 0);
    EXPECT_EQ(hw.in(Base + u::Iir) & 0xC0, 0);
}

// The scratch register tells the first two kinds apart, and the FIFO bits tell the last two from
// them and from each other.
INSTANTIATE_TEST_SUITE_P(Kinds, UartChips,
                         ::testing::Values(ChipCase{UartKind::Ins8250, false, 0x00},
                                           ChipCase{UartKind::Ns16450, true, 0x00},
                                           ChipCase{UartKind::Ns16550, true, 0x80},
                                           ChipCase{UartKind::Ns16550A, true, 0xC0}));

TEST(UartModemLines, RtsAndDtrReachTheLine) {
    Hardware hw;
    auto state = std::make_shared<serial_test::ScriptedState>();
    hw.add_uart(2, UartKind::Ns16550A, 0x2F8, 3, serial_test::scripted_opener(state));
    // The read only serves to touch the port: both outputs must be up on opening, before the
    // program has written Mcr.
    hw.in(0x2F8 + u::Mcr);
    EXPECT_TRUE(state->dtr);
    EXPECT_TRUE(state->rts);
    hw.out(0x2F8 + u::Mcr, u::mcr::Dtr | u::mcr::Out2);
    EXPECT_TRUE(state->dtr);
    EXPECT_FALSE(state->rts);
    // The far end's change shows in Msr only after a poll, as Cts gone with its delta set.
    state->cts = false;
    hw.poll();
    const std::uint8_t msr = hw.in(0x2F8 + u::Msr);
    EXPECT_EQ(msr & (u::msr::Cts | u::msr::DeltaCts), u::msr::DeltaCts);
}

}  // namespace
