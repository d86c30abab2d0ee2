/*
 * Runs the serial port driver against software UARTs, interrupt controllers and a vector table,
 * all held by one Hardware object. A test first places a UART, then reaches the driver through
 * driver(), which builds it on first use. Bytes from the caller enter through the line, raise an
 * interrupt when the hardware is polled, and wait in the slot's ring buffer until async_receive
 * takes them. Sending goes the other way and may wait for flow control, with time measured by a
 * test clock. The driver reports through last_error, which is read right after the call it belongs
 * to.
 */
#include "tester/link/async_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/hardware/interrupt_controllers.h"
#include "platform/hardware/uart_registers.h"
#include "tests/support/serial_line.h"

namespace {

using hardware::UartKind;
using tester::AsyncPort;
using err = tester::AsyncError;
namespace u = hardware::uart;
namespace pic = hardware::pic;
constexpr std::uint16_t Com1 = 0x3F8;

// The order of the members matters: port is declared last and so destroyed first, while the
// hardware, the line and the clock it uses still exist. Destroying an open driver writes the old
// register values back to the hardware.
class AsyncPortTest : public ::testing::Test {
protected:
    hardware::Hardware hw;
    serial_test::SocketLine line;
    // Shared between the test and the opener, so that a test can change CTS or read what was sent
    // while the UART is using the same state.
    std::shared_ptr<serial_test::ScriptedState> scripted =
        std::make_shared<serial_test::ScriptedState>();
    serial_test::TickClock clock;
    // Keeps the driver's exit hooks instead of running them. A test plays the end of the program
    // by calling one.
    std::vector<std::function<void()>> exit_hooks;
    // Has to be set before the first call of driver(), which copies it into the platform; a later
    // change would not reach the driver. Tests that leave it empty still open ports.
    std::function<std::uint8_t*(int)> allocate;
    std::unique_ptr<AsyncPort> port;

    // Puts a chip on the bus without opening it. With socket false the other end is the scripted
    // state, which can drop CTS after a set number of bytes.
    hardware::Uart& place(int irq, UartKind kind = UartKind::Ns16550A, bool socket = true,
                          std::uint16_t base = Com1) {
        return hw.add_uart(1, kind, base, irq,
                           socket ? line.opener() : serial_test::scripted_opener(scripted));
    }
    // Makes the driver on the first call and returns the same one afterwards. After port.reset()
    // the next call would make a second driver, which adds an exit hook of its own on its first
    // open.
    AsyncPort& driver() {
        if (!port) {
            tester::LinkPlatform platform;
            platform.hardware = &hw;
            platform.tick_low_word = [this] { return clock.read(); };
            platform.add_exit_hook = [this](std::function<void()> hook) {
                exit_hooks.push_back(hook);
            };
            platform.allocate_paragraphs = allocate;
            port = std::make_unique<AsyncPort>(platform);
        }
        return *port;
    }
    // What the caller sends, delivered through the interrupt.
    void arrive(const std::string& bytes) {
        // Sending only places the bytes on the line. The poll is what lets the UART take them in
        // and raise its interrupt, so without it the driver would see nothing.
        line.send(bytes);
        hw.poll();
    }
};

// Vector and mask port are 0 in the rows that expect a refusal, where they are not looked at.
struct IrqCase {
    int irq;
    err error;
    int vector;
    std::uint16_t mask_port;
};

TEST_F(AsyncPortTest, IrqsTheDriverTakesAndTheirVectors) {
    place(4);
    // IRQs 1 to 7 use vector 08h + IRQ and the master's mask at 21h. IRQs 10 to 15 use 70h + IRQ -
    // 8 and the slave's mask at A1h: IRQ 11 gives 73h. IRQs 0, 8 and 9 are refused, as are numbers
    // outside the range. The UART stays wired to IRQ 4 throughout, since opening goes by the
    // number it is told.
    const IrqCase cases[] = {
        {0, err::Invalid, 0, 0},     {1, err::None, 0x09, 0x21},  {2, err::None, 0x0A, 0x21},
        {4, err::None, 0x0C, 0x21},  {7, err::None, 0x0F, 0x21},  {8, err::Invalid, 0, 0},
        {9, err::Invalid, 0, 0},     {10, err::None, 0x72, 0xA1}, {11, err::None, 0x73, 0xA1},
        {15, err::None, 0x77, 0xA1}, {16, err::Invalid, 0, 0},    {-3, err::Invalid, 0, 0},
    };
    for (const IrqCase& c : cases) {
        SCOPED_TRACE("IRQ " + std::to_string(c.irq));
        // Both masks are noted before each open, because a refused open must not touch them and a
        // close must put them back.
        const std::uint8_t master = hw.in(pic::MasterMask);
        const std::uint8_t slave = hw.in(pic::SlaveMask);
        driver().async_open(Com1, c.irq);
        EXPECT_EQ(driver().last_error(), c.error);
        EXPECT_EQ(driver().slot_record(1).is_open, c.error == err::None);
        if (c.error != err::None) {
            EXPECT_EQ(hw.in(pic::MasterMask), master);
            EXPECT_EQ(hw.in(pic::SlaveMask), slave);
            continue;
        }
        EXPECT_EQ(driver().slot_record(1).vector, c.vector);
        EXPECT_NE(hw.vector(c.vector), nullptr);
        // The low three bits of the vector are the line's number on its controller: 73h & 7 is 3,
        // so bit 3 is tested. A clear bit lets the interrupt through.
        EXPECT_EQ(hw.in(c.mask_port) & (1 << (c.vector & 7)), 0);
        driver().async_close();
        EXPECT_EQ(hw.vector(c.vector), nullptr);
        EXPECT_EQ(hw.in(pic::MasterMask), master);
        EXPECT_EQ(hw.in(pic::SlaveMask), slave);
    }
}

// If the refused open had kept IRQ 4 for slot 1, the second open would fail too.
TEST_F(AsyncPortTest, BaseZeroIsRefused) {
    place(4);
    driver().async_open(0, 4);
    EXPECT_EQ(driver().last_error(), err::Invalid);
    EXPECT_FALSE(driver().slot_record(1).is_open);
    // Nothing was recorded: the IRQ is free for the next open.
    driver().async_open(Com1, 4);
    EXPECT_EQ(driver().last_error(), err::None);
}

TEST_F(AsyncPortTest, ReceivesThroughIrq2OnVector0A) {
    place(2);
    driver().async_open(Com1, 2);
    ASSERT_EQ(driver().last_error(), err::None);
    arrive("abc");
    EXPECT_EQ(driver().async_pending(), 3);
    EXPECT_EQ(driver().async_receive(10), "abc");
    // Nothing is left in service, so the handler has sent its end of interrupt. Without it the
    // controller would hold back this line and those of lower priority.
    EXPECT_EQ(hw.controllers().in_service(0), 0);
}

TEST_F(AsyncPortTest, ReceivesThroughIrq11OnTheSlave) {
    place(11);
    driver().async_open(Com1, 11);
    ASSERT_EQ(driver().last_error(), err::None);
    EXPECT_EQ(hw.in(pic::SlaveMask)&0x08, 0);
    arrive("hello");
    EXPECT_EQ(driver().async_receive(5), "hello");
    // The handler ended the interrupt on both controllers: the next one gets through.
    EXPECT_EQ(hw.controllers().in_service(0), 0);
    EXPECT_EQ(hw.controllers().in_service(1), 0);
    arrive("!");
    EXPECT_EQ(driver().async_receive(5), "!");
}

// NotOpen covers two refusals besides a closed slot: opening a slot that is open, and asking for
// an IRQ that another open slot holds.
TEST_F(AsyncPortTest, SlotsAndIrqsAreNotShared) {
    place(4);
    driver().async_open(Com1, 4);
    ASSERT_EQ(driver().last_error(), err::None);
    driver().async_open(Com1, 3);
    EXPECT_EQ(driver().last_error(), err::NotOpen);  // already open
    driver().async_select(2);
    driver().async_open(0x2F8, 4);
    EXPECT_EQ(driver().last_error(), err::NotOpen);  // IRQ 4 is slot 1's
    EXPECT_FALSE(driver().slot_record(2).is_open);
    // No UART has been placed at 2F8h, and the open still succeeds: it doesn't look for a chip.
    // The refused attempt before it left slot 2 closed, so the slot can be opened now.
    driver().async_open(0x2F8, 3);
    EXPECT_EQ(driver().last_error(), err::None);
    driver().async_select(3);
    driver().async_open(0x3E8, 3);
    EXPECT_EQ(driver().last_error(), err::NotOpen);  // slot 2's
    // A slot number out of range is reported, and the slot selected before stays current.
    for (int bad : {0, 5, -1}) {
        driver().async_select(bad);
        EXPECT_EQ(driver().last_error(), err::Invalid);
        EXPECT_EQ(driver().current_slot(), 3);
    }
}

TEST_F(AsyncPortTest, OperationsOnAClosedSlot) {
    place(4);
    // The two queries also have to return their empty values, 0 or an empty text, and not
    // leftovers of an earlier connection.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"send", [&] { driver().async_send("x"); }},
        {"pending", [&] { EXPECT_EQ(driver().async_pending(), 0); }},
        {"receive", [&] { EXPECT_EQ(driver().async_receive(4), ""); }},
        {"carrier", [&] { EXPECT_EQ(driver().async_carrier(), 0); }},
        {"dtr", [&] { driver().async_set_dtr(1); }},
        {"flow", [&] { driver().async_set_flow("X"); }},
        {"fifo", [&] { driver().async_enable_fifo(8); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        operation();
        EXPECT_EQ(driver().last_error(), err::NotOpen);
    }
    // Closing a closed slot is no error. The send first leaves NotOpen behind, so None afterwards
    // shows that the close set the result itself.
    driver().async_send("x");
    driver().async_close();
    EXPECT_EQ(driver().last_error(), err::None);
    EXPECT_EQ(line.received(), "");
}

TEST_F(AsyncPortTest, RefusedBufferLeavesTheSlotClosedAndTheIrqFree) {
    place(4);
    // Null is the sign of no memory. The slot must then stay closed, the vector empty and bit 4 of
    // the master mask set, because a handler without a buffer would have nowhere to store a byte.
    allocate = [](int) -> std::uint8_t* { return nullptr; };
    driver().async_open(Com1, 4);
    EXPECT_EQ(driver().last_error(), err::NoMemory);
    EXPECT_FALSE(driver().slot_record(1).is_open);
    EXPECT_EQ(hw.vector(0x0C), nullptr);
    EXPECT_TRUE(hw.in(pic::MasterMask)&0x10);
}

TEST_F(AsyncPortTest, FlowLetters) {
    place(4);
    driver().async_open(Com1, 4);
    // Whole words and single letters both work, in either case: "CTS" here and "R" in a later test
    // both select RTS/CTS.
    const std::pair<const char*, tester::AsyncFlow> letters[] = {
        {"CTS", tester::AsyncFlow::RtsCts},
        {"n", tester::AsyncFlow::None},
        {"rts", tester::AsyncFlow::RtsCts},
        {"xon", tester::AsyncFlow::XonXoff},
    };
    for (const auto& [text, flow] : letters) {
        driver().async_set_flow(text);
        EXPECT_EQ(driver().last_error(), err::None);
        EXPECT_EQ(driver().slot_record(1).flow, flow) << text;
    }
    // The loop ended with XON/XOFF. Neither an empty text nor an unknown letter changes that
    // setting, and the unknown letter is also reported.
    driver().async_set_flow("");
    EXPECT_EQ(driver().slot_record(1).flow, tester::AsyncFlow::XonXoff);
    driver().async_set_flow("Q");
    EXPECT_EQ(driver().last_error(), err::Invalid);
    EXPECT_EQ(driver().slot_record(1).flow, tester::AsyncFlow::XonXoff);
}

TEST_F(AsyncPortTest, SixHundredUnreadBytesKeepTheFirst512) {
    place(4);
    driver().async_open(Com1, 4);
    std::string sent;
    // The pattern A to Z, a to z repeats every 52 bytes, so a shift shows. Of 600 bytes the last
    // 88 are dropped. A buffer that overwrote its oldest bytes would start at number 88, a "k",
    // and not at "A".
    for (int i = 0; i < 600; ++i)
        sent.push_back(static_cast<char>('A' + i % 26 + (i / 26 % 2) * 32));
    arrive(sent);
    EXPECT_EQ(driver().slot_record(1).count, 512);
    EXPECT_TRUE(driver().slot_record(1).overflow);
    EXPECT_EQ(driver().async_receive(1000), sent.substr(0, 512));
    EXPECT_EQ(driver().async_pending(), 0);
    // Asking for bytes when none are there sets Empty, while async_pending simply returns 0.
    driver().async_receive(1);
    EXPECT_EQ(driver().last_error(), err::Empty);
}

TEST_F(AsyncPortTest, RingBufferWrapsInOrder) {
    place(4);
    driver().async_open(Com1, 4);
    // Each round brings 301 bytes and takes them all out again. Three rounds make 903, more than
    // the 512 the buffer holds, so positions that run on pass its end in the second round. The "|"
    // in the middle would show bytes out of order.
    for (int round = 0; round < 3; ++round) {
        const std::string bytes(300, static_cast<char>('a' + round));
        arrive(bytes.substr(0, 150) + "|" + bytes.substr(150));
        // Asking for 0 bytes returns nothing and takes nothing out, or the comparison below would
        // fail.
        EXPECT_EQ(driver().async_receive(0), "");
        std::string got = driver().async_receive(200);
        got += driver().async_receive(200);
        EXPECT_EQ(got, bytes.substr(0, 150) + "|" + bytes.substr(150));
        EXPECT_FALSE(driver().slot_record(1).overflow);
    }
}

// The two limits are apart so that RTS doesn't flicker with each byte. At 448 bytes it is still
// up, and byte 449 drops it. It rises again only once no more than 32 are left.
TEST_F(AsyncPortTest, RtsDropsAbove448AndRisesAt32) {
    hardware::Uart& uart = place(4);
    driver().async_open(Com1, 4);
    driver().async_set_flow("CTS");
    arrive(std::string(448, 'r'));
    EXPECT_TRUE(uart.modem_control() & u::mcr::Rts);
    arrive("r");
    EXPECT_FALSE(uart.modem_control() & u::mcr::Rts);
    EXPECT_TRUE(driver().slot_record(1).rx_stopped);
    // 449 - 33 taken leaves 33, one too many. The single byte taken next leaves 32 and raises RTS.
    driver().async_receive(449 - 33);
    EXPECT_FALSE(uart.modem_control() & u::mcr::Rts);
    driver().async_receive(1);
    EXPECT_TRUE(uart.modem_control() & u::mcr::Rts);
    EXPECT_FALSE(driver().slot_record(1).rx_stopped);
}

// The same limits as for RTS, with XOFF (13h) and XON (11h) sent to the caller in place of the
// signal. received() hands over what came since the last call, so the second text holds XON alone.
// 449 - 32 taken leaves exactly 32.
TEST_F(AsyncPortTest, XoffSentAbove448AndXonAt32) {
    place(4);
    driver().async_open(Com1, 4);
    driver().async_set_flow("X");
    arrive(std::string(448, 'x'));
    EXPECT_EQ(line.received(), "");
    arrive("x");
    EXPECT_EQ(line.received(), "\x13");
    driver().async_receive(449 - 32);
    EXPECT_EQ(line.received(), "\x11");
}

struct PauseCase {
    const char* name;
    const char* wakes;  // what the caller sends ten ticks into the wait, or nothing
    err error;
    const char* stored;  // what the ring buffer holds afterwards
};

// XOFF from the caller pauses sending. XON ends the pause and is not stored, while another byte
// ends it too but is kept as data. With neither, the send gives up with Timeout.
TEST_F(AsyncPortTest, XoffPausesTheSendUntilXonOrAnotherByte) {
    place(4);
    const PauseCase cases[] = {
        {"XON", "\x11", err::None, ""},
        {"other byte", "Z", err::None, "Z"},
        {"nothing", nullptr, err::Timeout, ""},
    };
    driver().async_open(Com1, 4);
    driver().async_set_flow("X");
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        arrive("\x13");
        EXPECT_TRUE(driver().slot_record(1).tx_paused);
        EXPECT_EQ(driver().async_pending(), 0);  // XOFF is not stored
        const std::uint16_t start = clock.now;
        // The hook runs within the send's wait, the only moment at which something can arrive in
        // the middle of a call. The cast keeps the difference right when the tick count wraps:
        // from 65530 to 4 is -65526 as an int, and 10 in 16 bits.
        clock.on_tick = [&](std::uint16_t now) {
            if (c.wakes && static_cast<std::uint16_t>(now - start) == 10) line.send(c.wakes);
        };
        driver().async_send("ok");
        // The hook refers to locals of this round, so it must be gone before they are.
        clock.on_tick = nullptr;
        EXPECT_EQ(driver().last_error(), c.error);
        const std::uint16_t waited = clock.now - start;
        if (c.error == err::None) {
            EXPECT_EQ(line.received(), "ok");
            // Less than 10 would mean that the send didn't wait for the byte; the upper limit
            // shows that it went on soon after.
            EXPECT_GE(waited, 10);
            EXPECT_LT(waited, 90);
        } else {
            EXPECT_EQ(line.received(), "");
            EXPECT_GE(waited, AsyncPort::DefaultTimeoutTicks);
            // XON lifts the pause that outlived the timeout. No byte had gone out, so the repeated
            // send starts at the first one and "ok" arrives once.
            arrive("\x11");
            driver().async_send("ok");  // resumes the text where it stopped
            EXPECT_EQ(line.received(), "ok");
        }
        EXPECT_EQ(driver().async_pending(), static_cast<int>(std::string(c.stored).size()));
        if (driver().async_pending()) {
            EXPECT_EQ(driver().async_receive(10), c.stored);
        }
    }
}

TEST_F(AsyncPortTest, TimedOutSendResumesAtItsFifthByte) {
    place(4, UartKind::Ns16550A, false);
    // CTS falls after four bytes, so the send stops in the middle of its text and times out.
    scripted->cts_drops_after = 4;
    driver().async_open(Com1, 4);
    driver().async_set_flow("CTS");
    driver().async_send("ABCDEFGH");
    EXPECT_EQ(driver().last_error(), err::Timeout);
    EXPECT_EQ(scripted->from_port, "ABCD");
    // The position counts from 1 and names the next byte to send: after "ABCD" it is 5.
    EXPECT_EQ(driver().resume_position(), 5);
    scripted->cts = true;
    scripted->cts_drops_after = -1;
    // The position applies to whatever text comes next, so "0123456789" goes out from its fifth
    // byte as "456789". A caller that wants to resume has to pass the same text again. A completed
    // send sets the position back to 1.
    driver().async_send("0123456789");
    EXPECT_EQ(driver().last_error(), err::None);
    EXPECT_EQ(scripted->from_port, "ABCD456789");
    EXPECT_EQ(driver().resume_position(), 1);
}

// Position 5 lies beyond the three bytes of "xyz". The text is then sent whole, and not skipped or
// read past its end.
TEST_F(AsyncPortTest, TextShorterThanTheResumePositionStartsAtItsFirstByte) {
    place(4, UartKind::Ns16550A, false);
    scripted->cts_drops_after = 4;
    driver().async_open(Com1, 4);
    driver().async_set_flow("R");
    driver().async_send("ABCDEFGH");
    ASSERT_EQ(driver().resume_position(), 5);
    scripted->cts = true;
    scripted->cts_drops_after = -1;
    driver().async_send("xyz");
    EXPECT_EQ(scripted->from_port, "ABCDxyz");
}

TEST_F(AsyncPortTest, InterruptsDisabledHoldTheHandlerOff) {
    place(4);
    driver().async_open(Com1, 4);
    // The bytes arrive while the handler can't run, so the driver counts none. They are delayed,
    // not lost: enabling interrupts brings in all five without another poll by the test.
    hw.disable_interrupts();
    arrive("later");
    EXPECT_EQ(driver().async_pending(), 0);
    hw.enable_interrupts();
    EXPECT_EQ(driver().async_pending(), 5);
}

TEST_F(AsyncPortTest, CarrierAndDtr) {
    hardware::Uart& uart = place(4);
    driver().async_open(Com1, 4);
    // Carrier is reported as -1 for present and 0 for absent. async_set_dtr takes the same form: 0
    // drops the signal and -1 raises it.
    EXPECT_EQ(driver().async_carrier(), -1);
    driver().async_set_dtr(0);
    EXPECT_FALSE(uart.modem_control() & u::mcr::Dtr);
    driver().async_set_dtr(-1);
    EXPECT_TRUE(uart.modem_control() & u::mcr::Dtr);
    line.hang_up();
    driver().async_send("bye");
    EXPECT_EQ(driver().async_carrier(), 0);
}

struct TypeCase {
    UartKind kind;
    int type;
    err fifo_error;
};

TEST_F(AsyncPortTest, UartTypeOfEachChipAndTheFifo) {
    // Types count up from the 8250 to the 16550A. Only the last one may use its FIFO; the plain
    // 16550 has one too, but it is known not to work reliably, so it is refused like the chips
    // without any.
    const TypeCase cases[] = {
        {UartKind::Ins8250, 0, err::Invalid},
        {UartKind::Ns16450, 1, err::Invalid},
        {UartKind::Ns16550, 2, err::Invalid},
        {UartKind::Ns16550A, 3, err::None},
    };
    std::uint16_t base = 0x200;
    int irq = 3;
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        place(irq, c.kind, false, base);
        EXPECT_EQ(driver().async_uart_type(base), c.type);
        EXPECT_EQ(hw.in(base + u::Iir) & 0xC0, 0);  // the FIFO is left off
        driver().async_select(1);
        driver().async_open(base, irq);
        driver().async_enable_fifo(8);
        EXPECT_EQ(driver().last_error(), c.fifo_error);
        if (c.fifo_error == err::None) {
            // The top two bits of the interrupt identification register are both set while a
            // working FIFO is on.
            EXPECT_EQ(hw.in(base + u::Iir) & 0xC0, 0xC0);
        }
        driver().async_close();
        // Each chip gets its own address and IRQ, as those of the earlier rounds stay on the bus.
        base += 0x10;
        ++irq;
    }
}

// Answers every port like memory: what was written reads back, FFh before.
class Latches : public hardware::IoDevice {
public:
    // The low three bits choose one of eight bytes, so ports 300h to 307h map to value[0] to
    // value[7]. Such a device passes a scratch register test, which only writes a byte and reads
    // it back, so the type check needs further evidence to tell it from a UART.
    std::uint8_t read_port(std::uint16_t port) override { return value[port & 7]; }
    void write_port(std::uint16_t port, std::uint8_t v) override { value[port & 7] = v; }
    std::uint8_t value[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

TEST_F(AsyncPortTest, SomethingElseAtTheAddressIsNotAUart) {
    Latches latches;
    hw.bus().attach(0x300, 0x307, latches);
    EXPECT_EQ(driver().async_uart_type(0x300), -1);
    EXPECT_EQ(latches.value[7], 0xFF);  // the scratch byte was put back
    // The device is a local of the test and the bus belongs to the fixture, which lives longer, so
    // it has to be taken off before it is destroyed.
    hw.bus().detach(latches);
}

TEST_F(AsyncPortTest, FifoTriggerLevels) {
    place(4);
    driver().async_open(Com1, 4);
    driver().async_set_flow("N");
    // For level 8, seven bytes give only the character timeout, and the eighth turns it into
    // received data. At level 1 nothing is sent before the trigger, so the first check is skipped.
    for (const auto& [level, trigger] : {std::pair{1, 1}, {4, 4}, {8, 8}, {14, 14}}) {
        SCOPED_TRACE(level);
        driver().async_enable_fifo(level);
        // Keeps the handler from emptying the FIFO, so that the test can read the interrupt's
        // cause itself.
        hw.disable_interrupts();
        line.send(std::string(trigger - 1, '.'));
        hw.poll();
        const std::uint8_t below = hw.in(Com1 + u::Iir);
        line.send(".");
        hw.poll();
        const std::uint8_t at = hw.in(Com1 + u::Iir);
        hw.enable_interrupts();
        if (trigger > 1) {
            EXPECT_EQ(below & 0x0F, u::iir::CharacterTimeout);
        }
        EXPECT_EQ(at & 0x0F, u::iir::ReceivedData);
        // Empties the buffer before the next level is tried.
        driver().async_receive(100);
    }
}

class RestoreTest : public AsyncPortTest, public ::testing::WithParamInterface<bool> {};

// Opening changes the UART's registers, the master mask and the vector, and each way of ending
// must bring back what was there before. The values set up here differ from those the open port
// uses, so a register that was left alone or reset to a default would show.
TEST_P(RestoreTest, RegistersMaskAndVectorComeBack) {
    const bool masked_before = GetParam();
    place(4);
    hw.out(Com1 + u::Ier, 0x00);
    hw.out(Com1 + u::Lcr, 0x1B);
    hw.out(Com1 + u::Mcr, u::mcr::Dtr | u::mcr::Out2);
    // The two masks differ only in bit 4, the one for IRQ 4. With A8h the line was open before,
    // and the driver must not mask it on leaving.
    const std::uint8_t mask = masked_before ? 0xB8 : 0xA8;
    hw.out(pic::MasterMask, mask);
    int old_handler_calls = 0;
    const hardware::InterruptVector previous = hardware::make_vector([&] { ++old_handler_calls; });
    hw.set_vector(0x0C, previous);

    // The order counts: destroying the driver comes last, since driver() would otherwise build a
    // new one and the number of hooks would no longer be 1. Each round also shows that the slot
    // can be opened again after the one before.
    for (const char* how : {"close", "termination", "end of driver"}) {
        SCOPED_TRACE(how);
        driver().async_open(Com1, 4);
        ASSERT_EQ(driver().last_error(), err::None);
        EXPECT_NE(hw.vector(0x0C), previous);
        // 0Bh is DTR, RTS and OUT2, one bit more than was set before the open. The 01h below
        // enables the received data interrupt alone.
        EXPECT_EQ(hw.in(Com1 + u::Mcr), 0x0B);
        EXPECT_EQ(hw.in(Com1 + u::Ier), 0x01);
        EXPECT_EQ(hw.in(pic::MasterMask)&0x10, 0);
        if (std::string(how) == "close") {
            driver().async_close();
        } else if (std::string(how) == "termination") {
            ASSERT_EQ(exit_hooks.size(), 1u);  // hooked once, whatever the number of opens
            exit_hooks.front()();
        } else {
            port.reset();
            exit_hooks.front()();  // a hook left behind does no harm
        }
        EXPECT_EQ(hw.vector(0x0C), previous);
        EXPECT_EQ(hw.in(Com1 + u::Ier), 0x00);
        EXPECT_EQ(hw.in(Com1 + u::Lcr), 0x1B);
        EXPECT_EQ(hw.in(Com1 + u::Mcr), u::mcr::Dtr | u::mcr::Out2);
        EXPECT_EQ(hw.in(pic::MasterMask), mask);
    }
    EXPECT_EQ(old_handler_calls, 0);  // the previous handler is never chained
}

// Runs the test twice, with IRQ 4 open and with it masked beforehand.
INSTANTIATE_TEST_SUITE_P(MaskedOrOpen, RestoreTest, ::testing::Bool());

}  // namespace
