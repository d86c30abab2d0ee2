/*
 * Checks the link that carries text between tester and caller over one of two drivers, direct UART
 * access or the FOSSIL. The early tests fill in a LinkPlatform by hand around bare hardware, while
 * the fixture takes it from a whole machine, where ticks and interrupts run and shutdown cleans
 * up. A test opens the link with driver, port, speed, base and IRQ, asks whether it is active, and
 * then sends, reads or closes. Failures show in the link's state and last error, not as a return
 * value.
 */
#include "tester/link/port_caller_link.h"

#include <gtest/gtest.h>

#include "platform/bios/fossil.h"
#include "platform/bios/ticks.h"
#include "platform/hardware/hardware.h"
#include "platform/machine.h"
#include "tests/platform/bios/bios_machine.h"
#include "tests/support/serial_line.h"

namespace {

using caller::LinkDriver;
using tester::PortCallerLink;

struct DefaultCase {
    int port;
    int uart_base;  // as configured
    int uart_irq;
    std::uint16_t used_base;
    int vector;
};

// The port's default placement replaces a base or an IRQ left at 0.
TEST(PortCallerLink, DirectDriverOnTheDefaultUart) {
    // Base and IRQ count only as a pair. COM2 with base 0x3E8 but IRQ 0 goes back to 0x2F8 and IRQ
    // 3, and COM1 with IRQ 5 but no base loses its IRQ 5 too. The last case gives both and keeps
    // both. The vector is the IRQ plus 8, so IRQ 5 is 0x0D.
    const DefaultCase cases[] = {
        {1, 0, 0, 0x3F8, 0x0C},     {2, 0, 0, 0x2F8, 0x0B},     {3, 0, 0, 0x3E8, 0x0C},
        {4, 0, 0, 0x2E8, 0x0B},     {2, 0x3E8, 0, 0x2F8, 0x0B}, {1, 0, 5, 0x3F8, 0x0C},
        {1, 0x2E8, 5, 0x2E8, 0x0D},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE("COM" + std::to_string(c.port) + " base " + std::to_string(c.uart_base) +
                     " IRQ " + std::to_string(c.uart_irq));
        hardware::Hardware hw;
        serial_test::SocketLine line;
        serial_test::TickClock clock;
        // The UART sits where the link is expected to look, so a wrong placement would find no
        // port there.
        hw.add_uart(c.port, hardware::UartKind::Ns16550A, c.used_base, c.vector - 8, line.opener());
        tester::LinkPlatform platform;
        platform.hardware = &hw;
        platform.tick_low_word = [&] { return clock.read(); };
        PortCallerLink link(platform);
        link.open_caller_link({LinkDriver::Uart, c.port, "9600 ", c.uart_base, c.uart_irq});
        EXPECT_TRUE(link.active());
        EXPECT_EQ(link.async_port().last_error(), tester::AsyncError::None);
        EXPECT_NE(hw.vector(c.vector), nullptr);
        EXPECT_TRUE(link.caller_carrier());
        link.send_to_caller("\x1b[6n");
        EXPECT_EQ(line.received(), "\x1b[6n");
        line.send("\x1b[24;80R");
        hw.poll();
        EXPECT_EQ(link.read_from_caller(), "\x1b[24;80R");
        EXPECT_EQ(link.read_from_caller(), "");
        // The link runs at the FIFO's trigger level 8, with RTS/CTS.
        EXPECT_EQ(hw.in(c.used_base + 2) & 0xC0, 0xC0);
        // The slot is not the COM number: the link's port is in slot 1 for COM1 to COM4 alike.
        EXPECT_EQ(link.async_port().slot_record(1).flow, tester::AsyncFlow::RtsCts);
        link.close_caller_link();
        EXPECT_EQ(hw.vector(c.vector), nullptr);
    }
}

TEST(PortCallerLink, PortFiveCannotOpenAndSendsNothing) {
    hardware::Hardware hw;
    tester::LinkPlatform platform;
    platform.hardware = &hw;
    // This clock stands still, so a wait measured in ticks would never end. Calls on the unopened
    // port have to return without one.
    platform.tick_low_word = [] { return std::uint16_t(0); };
    PortCallerLink link(platform);
    link.open_caller_link({LinkDriver::Uart, 5, "2400", 0, 0});
    // Active does not mean that the port opened. The link stays active here, and the later calls
    // find no carrier, send nothing and read an empty string.
    EXPECT_TRUE(link.active());
    EXPECT_EQ(link.async_port().last_error(), tester::AsyncError::NotOpen);  // the last call's
    EXPECT_FALSE(link.async_port().slot_record(1).is_open);
    EXPECT_FALSE(link.caller_carrier());
    link.send_to_caller("anything");
    EXPECT_EQ(link.read_from_caller(), "");
    link.close_caller_link();
}

TEST(PortCallerLink, NoPortLeavesTheLinkInactive) {
    hardware::Hardware hw;
    tester::LinkPlatform platform;
    platform.hardware = &hw;
    PortCallerLink link(platform);
    link.open_caller_link({LinkDriver::Fossil, 0, "9600", 0, 0});
    EXPECT_FALSE(link.active());
    // Having no port is kept apart from a FOSSIL that was asked for and did not answer.
    EXPECT_FALSE(link.fossil_refused());
}

// The same links on the machine, with COM2 mapped through DOS_COM2.
class MachineLink : public ::testing::Test {
protected:
    testing_bios::TempFolder folder;
    serial_test::SocketLine line;
    std::unique_ptr<pc::Machine> machine;

    void start(std::map<std::string, std::string> environment) {
        environment["DOS_COM2"] = "fd:" + std::to_string(line.port_fd());
        environment["DOS_TIMER_SPEED"] = "20";
        machine = testing_bios::make_machine(testing_bios::settings_for(folder, environment));
    }
};

TEST_F(MachineLink, FossilCarriesTheProbeBothWays) {
    start({});
    PortCallerLink link(tester::link_platform(*machine));
    link.open_caller_link({LinkDriver::Fossil, 2, "57600", 0, 0});
    ASSERT_TRUE(link.active());
    EXPECT_EQ(link.driver(), LinkDriver::Fossil);
    link.send_to_caller("\x1b[6n");
    EXPECT_EQ(line.received(), "\x1b[6n");
    line.send("\x1b[1;1R");
    // Nothing polls the hardware by hand here; the pause gives the machine time to take the reply
    // in.
    machine->ticks().pause(2);
    EXPECT_EQ(link.read_from_caller(), "\x1b[1;1R");
    line.hang_up();
    link.send_to_caller("lost");
    EXPECT_FALSE(link.caller_carrier());
    link.close_caller_link();
}

TEST_F(MachineLink, NoFossilLoadedMakesTheRunLocal) {
    start({{"DOS_FOSSIL", "0"}});
    PortCallerLink link(tester::link_platform(*machine));
    link.open_caller_link({LinkDriver::Fossil, 2, "9600", 0, 0});
    EXPECT_FALSE(link.active());
    EXPECT_TRUE(link.fossil_refused());
    // After a refusal the driver reads as Uart although the link is inactive, so driver() alone
    // does not tell whether text can be sent.
    EXPECT_EQ(link.driver(), LinkDriver::Uart);
    link.send_to_caller("nothing");
    EXPECT_EQ(line.received(), "");
}

TEST_F(MachineLink, DirectDriverReceivesDuringAPauseAndClosesAtTermination) {
    start({});
    PortCallerLink link(tester::link_platform(*machine));
    const hardware::InterruptVector bios_vector = machine->hardware().vector(0x0B);
    link.open_caller_link({LinkDriver::Uart, 2, "9600", 0, 0});
    ASSERT_TRUE(link.caller_carrier());
    link.send_to_caller("\x1b[6n");
    EXPECT_EQ(line.received(), "\x1b[6n");
    line.send("\x1b[24;80R");
    machine->ticks().pause(3);  // the interrupt comes in while the program waits
    // All eight bytes of the reply, from ESC to 'R', are in the receive buffer before anyone
    // reads.
    EXPECT_EQ(link.async_port().slot_record(1).count, 8);
    EXPECT_EQ(link.read_from_caller(), "\x1b[24;80R");
    EXPECT_NE(machine->hardware().vector(0x0B), bios_vector);
    // The link is left open on purpose: shutdown itself must put the old vector back, mask IRQ 3
    // again (bit 3 at port 0x21) and clear the UART's interrupt enables at 0x2F9. Otherwise an
    // interrupt could still reach a handler whose program has ended.
    machine->shut_down();  // the end of the program, whatever path led there
    EXPECT_EQ(machine->hardware().vector(0x0B), bios_vector);
    EXPECT_TRUE(machine->hardware().in(0x21) & 0x08);
    EXPECT_EQ(machine->hardware().in(0x2F9), 0x00);
}

TEST_F(MachineLink, StalledCallerCostsNinetyTicksAByte) {
    start({});
    PortCallerLink link(tester::link_platform(*machine));
    link.open_caller_link({LinkDriver::Uart, 2, "9600", 0, 0});
    // The caller's modem holds off the port: the text is given up after 90 ticks.
    link.async_port().async_set_flow("X");
    // 0x13 is XOFF. It stops the output only because flow control was switched from RTS/CTS first,
    // and the pause lets it arrive before the send.
    line.send("\x13");
    machine->ticks().pause(1);
    const std::uint32_t before = machine->ticks().now();
    link.send_to_caller("held");
    const std::uint32_t waited = machine->ticks().now() - before;
    EXPECT_EQ(link.async_port().last_error(), tester::AsyncError::Timeout);
    EXPECT_GE(waited, 90u);
    // Four bytes at 90 ticks each would take 360. Staying under 100 shows that the first timeout
    // drops the whole text.
    EXPECT_LT(waited, 100u);
    EXPECT_EQ(line.received(), "");
}

}  // namespace
