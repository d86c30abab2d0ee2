#pragma once
// The caller link over the node's serial port, through the direct UART driver (slot 1 of
// async_port) or the FOSSIL driver, as the configuration's driver line chooses.

#include <string>
#include <string_view>

#include "common/tester_config.h"
#include "tester/link/async_port.h"
#include "tester/link/fossil_port.h"

namespace tester {

struct PortLinkSettings {
    cfg::DriverKind driver = cfg::DriverKind::Uart;
    int port = 0;           // 1 = COM1 ...; 0 = no port
    std::string baud_text;  // the speed field of pcboard.sys
    int uart_base = 0;      // 0: the default for `port`
    int uart_irq = 0;       // 0: the default for `port`
};

class PortCallerLink {
public:
    explicit PortCallerLink(LinkPlatform platform) : async_(platform), fossil_(platform) {}

    bool active() const { return active_; }
    cfg::DriverKind driver() const { return driver_; }
    // True when the FOSSIL driver was chosen and did not answer: the run is a local one.
    bool fossil_refused() const { return fossil_refused_; }

    void open_caller_link(const PortLinkSettings& settings);
    void send_to_caller(std::string_view text);
    bool caller_carrier();
    std::string read_from_caller();
    void close_caller_link();

    // The direct driver, for tests that look at its slot.
    AsyncPort& async_port() { return async_; }

private:
    AsyncPort async_;
    FossilPort fossil_;
    bool active_ = false;
    bool fossil_refused_ = false;
    cfg::DriverKind driver_ = cfg::DriverKind::Uart;
    int port_ = 0;
};

// COM1 3F8h IRQ 4, COM2 2F8h IRQ 3, COM3 3E8h IRQ 4, COM4 2E8h IRQ 3; false for other ports.
bool default_uart(int port, int& base, int& irq);

}  // namespace tester
