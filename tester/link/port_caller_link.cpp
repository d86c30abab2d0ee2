/*
 * Carries the caller link over either the FOSSIL driver or the direct UART driver, chosen at
 * opening. Later calls follow driver_ and go to the FOSSIL port number, one below the COM number,
 * or to UART slot 1. Sending needs both an active link and carrier.
 */
#include "tester/link/port_caller_link.h"

namespace tester {

namespace {
constexpr int FifoTriggerBytes = 8;
}

bool default_uart(int port, int& base, int& irq) {
    struct Place {
        int base;
        int irq;
    };
    static constexpr Place places[4] = {{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}};
    if (port < 1 || port > 4) return false;
    base = places[port - 1].base;
    irq = places[port - 1].irq;
    return true;
}

void PortCallerLink::open_caller_link(const caller::CallerLinkSettings& settings) {
    port_ = settings.port;
    driver_ = settings.driver;
    if (port_ == 0) return;
    if (driver_ == caller::LinkDriver::Fossil) {
        const int fossil_port = port_ - 1;
        if (!fossil_.fossil_initialise(fossil_port)) {
            // Changing driver_ keeps later carrier checks off interrupt 14h; active_ is not set
            // here, so this opening enables no sending.
            fossil_refused_ = true;
            driver_ = caller::LinkDriver::Uart;
            return;
        }
        active_ = true;
        fossil_.fossil_set_flow(fossil_port);
        fossil_.fossil_set_line(fossil_port, fossil_rate_code(speed_value(settings.baud_text)));
        fossil_.fossil_raise_dtr(fossil_port);
        return;
    }
    int base = settings.uart_base;
    int irq = settings.uart_irq;
    // One missing value replaces both: port 2 with base 0x3E8 and IRQ 0 becomes 0x2F8 and IRQ 3.
    // Ports outside 1 to 4 keep the configured pair.
    if (irq == 0 || base == 0) {
        if (!default_uart(port_, base, irq)) {
            base = settings.uart_base;
            irq = settings.uart_irq;
        }
    }
    async_.async_select(1);
    async_.async_open(base, irq);  // a slot that did not open reports no carrier
    // These need the open slot, and opening resets the flow mode, so they come after it.
    async_.async_set_flow("CTS");
    async_.async_set_dtr(-1);
    async_.async_enable_fifo(FifoTriggerBytes);
    active_ = true;
}

bool PortCallerLink::caller_carrier() {
    if (driver_ == caller::LinkDriver::Fossil) return fossil_.fossil_carrier(port_ - 1);
    return async_.async_carrier() != 0;
}

void PortCallerLink::send_to_caller(std::string_view text) {
    if (!active_ || !caller_carrier()) return;
    if (driver_ == caller::LinkDriver::Fossil) {
        fossil_.fossil_send(port_ - 1, text);
    } else {
        async_.async_send(text);
    }
}

std::string PortCallerLink::read_from_caller() {
    if (!active_) return {};
    if (driver_ == caller::LinkDriver::Fossil) return fossil_.fossil_read(port_ - 1);
    // A slot that failed to open reports 0 here, so the result is empty.
    const int waiting = async_.async_pending();
    return waiting > 0 ? async_.async_receive(waiting) : std::string();
}

void PortCallerLink::close_caller_link() {
    if (!active_) return;
    if (driver_ == caller::LinkDriver::Fossil) {
        fossil_.fossil_deinitialise(port_ - 1);
    } else {
        async_.async_select(1);
        async_.async_close();
    }
}

}  // namespace tester
