/*
 * Ties the port bus, interrupt controllers and UARTs together and runs the program's interrupt
 * handlers. Port accesses and enabling interrupts end in poll(), which pumps the UARTs, copies
 * their interrupt lines to the controllers and then delivers what is due. Handlers run inside that
 * call and may themselves access ports, so delivery can nest.
 */
#include "platform/hardware/hardware.h"

#include "platform/hardware/com_ports.h"

namespace hardware {

namespace {
constexpr int MostNested = 8;        // interrupts taken inside handlers that enabled them
constexpr int MostPerDelivery = 64;  // a line that never goes quiet cannot hold the program
}  // namespace

// Each call creates a new object, so copies of one vector compare equal, but two vectors made from
// the same function do not.
InterruptVector make_vector(InterruptHandler handler) {
    return std::make_shared<const InterruptHandler>(std::move(handler));
}

Hardware::Hardware() {
    controllers_.attach_to(bus_);
}

Hardware::~Hardware() {
    // The bus holds plain pointers to the UARTs, so they are taken off it before they are
    // destroyed.
    for (auto& uart : uarts_) bus_.detach(*uart);
}

std::vector<std::string> Hardware::map_com_ports(
    const std::map<std::string, std::string>& environment) {
    std::vector<std::string> problems;
    for (int com = 1; com <= 4; ++com) {
        const auto found = environment.find("DOS_COM" + std::to_string(com));
        if (found == environment.end() || found->second.empty()) continue;
        ComPortSetting setting;
        std::string problem;
        // A bad setting is reported and skipped; the other ports are still mapped.
        if (!parse_com_setting(com, found->second, setting, problem)) {
            problems.push_back(problem);
            continue;
        }
        add_uart(com, UartKind::Ns16550A, setting.base, setting.irq, [address = setting.address] {
            std::string ignored;  // an endpoint that cannot be opened is a line without carrier
            return host::open_serial_endpoint(address, ignored);
        });
    }
    return problems;
}

Uart& Hardware::add_uart(int com, UartKind kind, std::uint16_t base, int irq,
                         Uart::EndpointOpener opener) {
    // Held by pointer so that a UART's address stays valid for the bus and com_ports_ when the
    // vector grows.
    uarts_.push_back(std::make_unique<Uart>(kind, base, irq, std::move(opener)));
    Uart& uart = *uarts_.back();
    bus_.attach(base, base + 7, uart);
    if (com >= 1 && com <= 4) com_ports_[com] = &uart;
    return uart;
}

Uart* Hardware::com_port(int com) {
    return com >= 1 && com <= 4 ? com_ports_[com] : nullptr;
}

std::uint8_t Hardware::in(std::uint16_t port) {
    // The value is fetched before polling, so a handler run by poll() cannot change what this read
    // returns.
    const std::uint8_t value = bus_.in(port);
    poll();
    return value;
}

void Hardware::out(std::uint16_t port, std::uint8_t value) {
    bus_.out(port, value);
    poll();
}

void Hardware::enable_interrupts() {
    interrupts_enabled_ = true;
    poll();
}

void Hardware::poll() {
    // A call that arrives while the UARTs are being pumped returns at once. The flag is cleared
    // before deliver() so that port accesses made by handlers poll again.
    if (polling_) return;
    polling_ = true;
    for (auto& uart : uarts_) uart->pump();
    update_lines();
    polling_ = false;
    deliver();
}

// Lines shared by two UARTs (COM1 and COM3 on IRQ 4) are held while either drives them.
void Hardware::update_lines() {
    // The levels are gathered from every UART before any line is set; otherwise an idle COM3 would
    // drop the request that COM1 holds.
    std::array<bool, 16> level{};
    for (auto& uart : uarts_) {
        if (uart->irq() >= 0 && uart->irq() < 16 && uart->interrupt_line())
            level[uart->irq()] = true;
    }
    for (auto& uart : uarts_) {
        if (uart->irq() >= 0 && uart->irq() < 16)
            controllers_.set_line(uart->irq(), level[uart->irq()]);
    }
}

void Hardware::deliver() {
    if (nesting_ >= MostNested) return;
    for (int taken = 0; taken < MostPerDelivery && interrupts_enabled_; ++taken) {
        // Refreshed each round, because the last handler may have quieted its device or caused a
        // new request.
        update_lines();
        const int number = controllers_.acknowledge();
        if (number < 0) return;
        // The copy keeps the handler alive if it replaces its own vector while running.
        const InterruptVector handler = vectors_[number];
        // The CPU clears the flag on entry; the handler's IRET sets it again.
        interrupts_enabled_ = false;
        ++nesting_;
        if (handler && *handler) {
            (*handler)();
        } else {
            // A slave interrupt is in service on both chips, so both need the end of interrupt.
            if (number >= 0x70) bus_.out(pic::SlaveCommand, pic::EndOfInterrupt);
            bus_.out(pic::MasterCommand, pic::EndOfInterrupt);
        }
        --nesting_;
        interrupts_enabled_ = true;
    }
}

}  // namespace hardware
