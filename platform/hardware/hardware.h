#pragma once
// The PC's hardware as programs see it: the I/O port bus with the interrupt controllers and
// the COM ports' UARTs, the interrupt vector table, and the CPU's interrupt flag. Interrupts
// are delivered on the program's own thread, whenever it calls into the platform (a port
// access, enabling interrupts, any poll), and only while the flag is set.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hardware/interrupt_controllers.h"
#include "platform/hardware/io_bus.h"
#include "platform/hardware/uart.h"

namespace hardware {

// An interrupt vector holds the program's handler; an empty vector is the BIOS's own, which
// just ends the interrupt. Vectors compare equal when they hold the same installed handler.
using InterruptHandler = std::function<void()>;
using InterruptVector = std::shared_ptr<const InterruptHandler>;
InterruptVector make_vector(InterruptHandler handler);

class Hardware {
public:
    Hardware();
    ~Hardware();
    Hardware(const Hardware&) = delete;
    Hardware& operator=(const Hardware&) = delete;

    // Places a 16550A for every DOS_COMn set in `environment`; returns what could not be used.
    std::vector<std::string> map_com_ports(const std::map<std::string, std::string>& environment);
    // Places a UART for COM `com` (0 for none) on the bus.
    Uart& add_uart(int com, UartKind kind, std::uint16_t base, int irq,
                   Uart::EndpointOpener opener);
    // The UART of COM `com` (1-4), or nullptr when that port is not mapped.
    Uart* com_port(int com);

    IoBus& bus() { return bus_; }
    InterruptControllers& controllers() { return controllers_; }

    // Port accesses, each a platform entry.
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);

    InterruptVector vector(int number) const { return vectors_[number & 0xFF]; }
    void set_vector(int number, InterruptVector vector) {
        vectors_[number & 0xFF] = std::move(vector);
    }

    // CLI and STI. Enabling delivers what is pending.
    void disable_interrupts() { interrupts_enabled_ = false; }
    void enable_interrupts();
    bool interrupts_enabled() const { return interrupts_enabled_; }

    // Moves serial data between the endpoints and the UARTs, then delivers pending interrupts.
    void poll();
    // Some serial port is there to be polled.
    bool has_serial_ports() const { return !uarts_.empty(); }

private:
    void update_lines();
    void deliver();

    IoBus bus_;
    InterruptControllers controllers_;
    std::vector<std::unique_ptr<Uart>> uarts_;
    std::array<Uart*, 5> com_ports_{};
    std::array<InterruptVector, 256> vectors_{};
    bool interrupts_enabled_ = true;
    int nesting_ = 0;
    bool polling_ = false;
};

// Holds interrupts off for a scope and puts the flag back as it was (PUSHF, CLI ... POPF).
class InterruptsDisabled {
public:
    explicit InterruptsDisabled(Hardware& hardware)
        : hardware_(hardware), was_enabled_(hardware.interrupts_enabled()) {
        hardware_.disable_interrupts();
    }
    ~InterruptsDisabled() {
        if (was_enabled_) hardware_.enable_interrupts();
    }
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;

private:
    Hardware& hardware_;
    bool was_enabled_;
};

}  // namespace hardware
