/*
 * Answers INT 14h calls by polling the UART registers and keeping a software input and output
 * queue per port. A call names its port in DX and its function in AH; the port's queues, overrun
 * flag and flow setting last from one call to the next. Bytes cross between queues and UART only
 * in service(), so functions that report, send or receive run it first, and waiting ones repeat it
 * with short sleeps. A port must be initialised before its other functions respond.
 */
#include "platform/bios/fossil.h"

#include <chrono>
#include <thread>

#include "platform/hardware/hardware.h"
#include "platform/hardware/uart_registers.h"

namespace bios {

namespace {
namespace u = hardware::uart;
// Rates of the set-line code's top three bits.
constexpr int RateBps[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
constexpr int ClockBps = 115200;
}  // namespace

Fossil::Fossil(hardware::Hardware& hardware, bool loaded) : hardware_(hardware), loaded_(loaded) {}

// DX counts ports from 0 while com_port counts from 1, so DX 0 finds COM1. The base is copied
// again on each lookup, and null means no UART is there.
Fossil::Port* Fossil::port_for(std::uint16_t dx) {
    hardware::Uart* uart = hardware_.com_port(dx + 1);
    if (!uart) return nullptr;
    Port& port = ports_[dx];
    port.base = uart->base();
    return &port;
}

// Moves bytes between the driver's buffers and the UART, as its interrupt code would.
void Fossil::service(Port& port) {
    hardware_.poll();
    while (hardware_.in(port.base + u::Lsr) & u::lsr::DataReady) {
        const std::uint8_t byte = hardware_.in(port.base + u::Data);
        // With the queue full, the byte has still been read from the UART, which lets the loop
        // end; the newest byte is lost and the queued ones stay.
        if (static_cast<int>(port.input.size()) < fossil::InputBufferBytes) {
            port.input.push_back(byte);
        } else {
            port.overrun = true;
        }
    }
    // One byte goes out per empty holding register. With CTS flow on, a low CTS leaves the rest
    // queued for a later call.
    while (!port.output.empty() &&
           (hardware_.in(port.base + u::Lsr) & u::lsr::TransmitHoldingEmpty) &&
           (!port.cts_flow || (hardware_.in(port.base + u::Msr) & u::msr::Cts))) {
        hardware_.out(port.base + u::Data, port.output.front());
        port.output.pop_front();
    }
}

bool Fossil::carrier(Port& port) {
    return hardware_.in(port.base + u::Msr) & u::msr::Carrier;
}

std::uint16_t Fossil::status(Port& port) {
    service(port);
    std::uint8_t line = 0;
    if (!port.input.empty()) line |= fossil::InputWaiting;
    if (port.overrun) line |= fossil::InputOverrun;
    if (static_cast<int>(port.output.size()) < fossil::OutputBufferBytes)
        line |= fossil::OutputRoom;
    // An empty queue is not enough: the UART must also have shifted out its last byte.
    if (port.output.empty() && (hardware_.in(port.base + u::Lsr) & u::lsr::TransmitterEmpty)) {
        line |= fossil::OutputEmpty;
    }
    const std::uint8_t modem = fossil::AlwaysSet | (carrier(port) ? fossil::CarrierDetect : 0);
    return static_cast<std::uint16_t>((line << 8) | modem);
}

// Code 43h, for example, has top bits 2, so 300 bps: 115200 / 300 = 384 = 0180h, written as low
// 80h and high 01h, with format 03h.
void Fossil::set_line(Port& port, std::uint8_t code) {
    const int divisor = ClockBps / RateBps[code >> 5];
    const std::uint8_t format = code & 0x1F;  // word length, stop bits, parity as in LCR
    hardware_.out(port.base + u::Lcr, u::lcr::Dlab);
    hardware_.out(port.base + u::DivisorLow, divisor & 0xFF);
    hardware_.out(port.base + u::DivisorHigh, divisor >> 8);
    // The format has bit 7 clear, so this write also ends divisor access; until then the data and
    // interrupt-enable addresses reach the divisor.
    hardware_.out(port.base + u::Lcr, format);
}

void Fossil::wait_a_moment() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Fossil::interrupt_14h(Int14Registers& r) {
    if (!loaded_) return;
    Port* found = port_for(r.dx);
    if (!found) return;
    Port& port = *found;
    // Returning here leaves the registers as the caller set them, as for an unloaded driver or a
    // missing port.
    if (!port.active && r.ah() != fossil::Initialise) return;

    switch (r.ah()) {
        case fossil::Initialise:
            port.active = true;
            port.input.clear();
            port.output.clear();
            port.overrun = false;
            hardware_.out(port.base + u::Ier, 0);  // polled: the driver raises no interrupt
            hardware_.out(port.base + u::Mcr,
                          (hardware_.in(port.base + u::Mcr) | u::mcr::Dtr | u::mcr::Rts));
            r.ax = fossil::Signature;
            r.bx = static_cast<std::uint16_t>((fossil::Revision << 8) | fossil::HighestFunction);
            return;
        case fossil::Deinitialise:
            service(port);
            port.active = false;
            return;
        case fossil::SetLine:
            set_line(port, r.al());
            r.ax = status(port);
            return;
        case fossil::Status:
            r.ax = status(port);
            return;
        case fossil::Dtr: {
            const std::uint8_t mcr = hardware_.in(port.base + u::Mcr);
            hardware_.out(port.base + u::Mcr, r.al() ? (mcr | u::mcr::Dtr) : (mcr & ~u::mcr::Dtr));
            return;
        }
        case fossil::FlowControl:
            port.cts_flow = r.al() & fossil::FlowCtsRts;
            return;
        case fossil::TransmitNoWait:
            service(port);
            if (static_cast<int>(port.output.size()) >= fossil::OutputBufferBytes) {
                r.ax = 0;
                return;
            }
            port.output.push_back(r.al());
            // A second pass lets the new byte leave at once if the UART is ready.
            service(port);
            r.ax = 1;
            return;
        case fossil::TransmitWait: {
            const std::uint8_t byte = r.al();
            service(port);
            while (static_cast<int>(port.output.size()) >= fossil::OutputBufferBytes) {
                // Carrier matters only while the queue is full; with room, the byte is accepted
                // even without it.
                if (!carrier(port)) {
                    r.ax = status(port) | (fossil::TimedOut << 8);
                    return;
                }
                wait_a_moment();
                service(port);
            }
            port.output.push_back(byte);
            r.ax = status(port);
            return;
        }
        case fossil::FlushOutput:
            // Returns once the output has left, or when it never can: the carrier is gone.
            for (service(port); !(status(port) >> 8 & fossil::OutputEmpty) && carrier(port);
                 service(port)) {
                wait_a_moment();
            }
            return;
        case fossil::PurgeOutput:
            port.output.clear();
            return;
        case fossil::PurgeInput:
            // Fetches what the UART already holds, so that those bytes are discarded too.
            service(port);
            port.input.clear();
            port.overrun = false;
            return;
        case fossil::Peek:
            service(port);
            // The byte stays queued for a later ReceiveWait.
            r.ax = port.input.empty() ? fossil::NothingWaiting : port.input.front();
            return;
        case fossil::ReceiveWait:
            service(port);
            while (port.input.empty()) {
                // Checked only on an empty queue, so bytes received before the carrier dropped are
                // still delivered.
                if (!carrier(port)) {
                    r.ax = fossil::TimedOut << 8;
                    return;
                }
                wait_a_moment();
                service(port);
            }
            r.ax = port.input.front();
            port.input.pop_front();
            return;
        default:
            return;
    }
}

}  // namespace bios
